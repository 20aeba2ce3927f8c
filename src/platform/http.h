#pragma once

// HTTP GET for the asset server: a request runs on the client's own thread and its body goes to
// a sink the caller gives (memory or a file); the main thread polls the request once a frame.
//
// Transport rules every client follows (UrlAllowed): HTTPS with the certificate and host checked,
// or plain HTTP only to a loopback address (tests and a local server); no redirects; a status
// outside 200-299 is an error, never a body.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::platform {

// Where a request's body goes. Called on the client's thread; Write returns false to abort.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // The request failed or was aborted: whatever was written is not a body.
    virtual void Aborted() {}
};

// The body kept in memory.
class MemoryBodySink final : public HttpBodySink {
public:
    bool Write(std::span<const std::uint8_t> bytes) override;
    void Aborted() override;
    // Takes the bytes (once the request is done).
    std::vector<std::uint8_t> Take();

private:
    std::mutex m_;
    std::vector<std::uint8_t> bytes_;
};

struct HttpRequestOptions {
    std::string url;
    // A CA bundle for a private server; empty means the system's.
    std::string caFile;
    // Seconds to connect; a transfer slower than one byte a second for lowSpeedSeconds fails.
    double connectTimeoutSeconds = 15;
    double lowSpeedSeconds = 30;
};

// One request's state, shared by the client's thread and the caller.
class HttpRequest {
public:
    explicit HttpRequest(std::shared_ptr<HttpBodySink> sink) : sink_(std::move(sink)) {}

    bool done() const noexcept { return done_.load(std::memory_order_acquire); }
    // Empty after a successful request; otherwise the client's error text. Valid once done.
    const std::string& error() const noexcept { return error_; }
    long status() const noexcept { return status_.load(std::memory_order_acquire); }
    std::int64_t bytesReceived() const noexcept { return received_.load(std::memory_order_acquire); }
    // The response's "Content-Length" header once seen: its value, 0 when it is not a number.
    std::optional<std::int64_t> contentLength() const;
    // Asks the client to stop; the request then ends with an error.
    void Abort() noexcept { abort_.store(true, std::memory_order_release); }
    bool abortRequested() const noexcept { return abort_.load(std::memory_order_acquire); }

    HttpBodySink& sink() const noexcept { return *sink_; }

    // Called by clients.
    void SetStatus(long status) noexcept { status_.store(status, std::memory_order_release); }
    void SetContentLength(std::int64_t length);
    void AddReceived(std::int64_t n) noexcept { received_.fetch_add(n, std::memory_order_acq_rel); }
    void Finish(std::string error);

private:
    std::shared_ptr<HttpBodySink> sink_;
    std::atomic<bool> done_{false};
    std::atomic<bool> abort_{false};
    std::atomic<long> status_{0};
    std::atomic<std::int64_t> received_{0};
    mutable std::mutex m_;
    std::optional<std::int64_t> contentLength_;
    std::string error_;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a GET; never blocks. A URL that UrlAllowed refuses ends at once with its reason.
    virtual std::shared_ptr<HttpRequest> Get(const HttpRequestOptions& options,
                                             std::shared_ptr<HttpBodySink> sink) = 0;
};

// A client with no network: every request ends at once with an error.
class OfflineHttpClient final : public HttpClient {
public:
    std::shared_ptr<HttpRequest> Get(const HttpRequestOptions& options,
                                     std::shared_ptr<HttpBodySink> sink) override;
};

// Empty when the URL may be fetched; otherwise why not. Allowed: "https://host..." and
// "http://" to 127.0.0.0/8, "localhost" or "[::1]".
std::string UrlAllowed(std::string_view url);

}  // namespace bramble::platform
