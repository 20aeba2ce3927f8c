/*
 * Fetches http and https bodies in the background. Get wraps each accepted request in a Transfer
 * and queues it under a mutex; the worker loop in Run moves it to its own list, where Begin sets
 * it up and libcurl drives it. Callbacks push status, length and body bytes into the shared
 * request as they arrive, and End turns the outcome into one error text, empty on success. The
 * queue and the stop flag are the state both sides touch under the lock; running transfers belong
 * to the worker.
 */
#include "backends/curl/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

namespace bramble {

namespace {

// libcurl keeps raw pointers to this object (callback data, private pointer, error buffer), so it
// must stay at one address until its easy handle is cleaned up. Holding it by unique_ptr lets it
// move between containers without moving itself.
struct Transfer {
    std::shared_ptr<platform::HttpRequest> request;
    platform::HttpRequestOptions options;
    CURL* easy = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::string failure;  // set by the callbacks (a refused status, a sink that stopped)
    bool statusChecked = false;
};

bool Is2xx(long status) { return status >= 200 && status <= 299; }

long StatusOf(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Returning a count other than the one offered makes libcurl stop the transfer with a write error.
// The reason is left in `failure`, which End prefers over libcurl's own text.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The status is checked before the first bytes reach the sink, so the page sent with a 404 is
    // never stored as the file.
    if (!t.statusChecked) {
        t.statusChecked = true;
        const long status = StatusOf(t.easy);
        t.request->SetStatus(status);
        if (!Is2xx(status)) {
            t.failure = "HTTP status " + std::to_string(status);
            return 0;
        }
    }
    if (!t.request->sink().Write({reinterpret_cast<const std::uint8_t*>(data), n})) {
        t.failure = "the body could not be stored";
        return 0;
    }
    t.request->AddReceived(static_cast<std::int64_t>(n));
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        // A status line starts a new response (a "100 Continue" comes before the real one).
        if (line.rfind("HTTP/", 0) == 0) t.request->SetContentLength(-1);
        // Every path returns the full count, since a shorter one would end the transfer.
        return n;
    }
    std::string name(line.substr(0, colon));
    // Header names are case-insensitive, so "Content-Length" and "content-length" must both match.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "content-length") {
        // libcurl passes the line with its ending: " 1234\r\n" is trimmed to "1234", because
        // from_chars accepts no leading space and the check below wants every character used.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
        std::int64_t length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // A value that is not a number counts as 0.
        t.request->SetContentLength(ec == std::errc() && end == value.data() + value.size() ? length : 0);
    }
    return n;
}

// A non-zero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which End
// reports as "aborted".
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    return t.request->abortRequested() ? 1 : 0;
}

}  // namespace

struct CurlHttpClient::Impl {
    std::mutex m;
    std::deque<std::unique_ptr<Transfer>> incoming;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread thread;

    Impl() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        // Started last, as Run uses the multi handle at once.
        thread = std::thread([this] { Run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(m);
            stopping = true;
        }
        // Cuts short a poll that could otherwise hold up the join for as long as a second.
        curl_multi_wakeup(multi);
        // The worker must be gone before the multi handle is freed; on its way out it finishes
        // whatever is left.
        thread.join();
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    // Runs on the worker thread, called from Run with the mutex held.
    void Begin(Transfer& t) {
        CURL* e = curl_easy_init();
        t.easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t.options.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
        // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is not followed: a 301 ends as the error "HTTP status 301".
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        // Certificate and host checks stay as libcurl sets them (on).
        if (!t.options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.options.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(t.options.connectTimeoutSeconds * 1000));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // At least one second, because 0 would switch the stall check off.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(t.options.lowSpeedSeconds)));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        // The progress callback is off by default, and aborting depends on it.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_multi_add_handle(multi, e);
    }

    static void End(Transfer& t, CURLcode code) {
        std::string error;
        const long status = StatusOf(t.easy);
        t.request->SetStatus(status);
        // The most specific reason wins: a callback's refusal also surfaces as a libcurl write
        // error, which says less.
        if (!t.failure.empty()) {
            error = t.failure;
        } else if (code != CURLE_OK) {
            error = t.errbuf[0] != '\0' ? t.errbuf : curl_easy_strerror(code);
            if (code == CURLE_ABORTED_BY_CALLBACK) error = "aborted";
        } else if (!Is2xx(status)) {
            // Reached when a refused status came without a body, so OnBody never ran to check it.
            error = "HTTP status " + std::to_string(status);
        }
        t.request->Finish(std::move(error));
    }

    void Run() {
        std::vector<std::unique_ptr<Transfer>> running;
        for (;;) {
            {
                std::lock_guard lock(m);
                if (stopping) break;
                while (!incoming.empty()) {
                    running.push_back(std::move(incoming.front()));
                    incoming.pop_front();
                    Begin(*running.back());
                }
            }
            int still = 0;
            curl_multi_perform(multi, &still);
            while (CURLMsg* msg = curl_multi_info_read(multi, &still)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                // Read before the handle is removed, since removal invalidates `msg`.
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, msg->easy_handle);
                End(*t, code);
                curl_easy_cleanup(t->easy);
                // Destroys the Transfer, so it comes after End and the cleanup that still use it.
                std::erase_if(running, [t](const auto& p) { return p.get() == t; });
            }
            // Wakes early on socket activity or a wakeup call; the shorter limit while transfers
            // run lets libcurl be driven about ten times a second.
            curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 100, nullptr);
        }
        for (auto& t : running) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->request->Finish("aborted");
        }
        std::lock_guard lock(m);
        // These were queued but never begun, so they have no easy handle to free.
        for (auto& t : incoming) t->request->Finish("aborted");
        incoming.clear();
    }
};

CurlHttpClient::CurlHttpClient() : impl_(std::make_unique<Impl>()) {}
CurlHttpClient::~CurlHttpClient() = default;

std::shared_ptr<platform::HttpRequest> CurlHttpClient::Get(const platform::HttpRequestOptions& options,
                                                           std::shared_ptr<platform::HttpBodySink> sink) {
    auto request = std::make_shared<platform::HttpRequest>(std::move(sink));
    // A refused address never reaches the worker: the caller gets back a request already finished
    // with the reason.
    if (std::string why = platform::UrlAllowed(options.url); !why.empty()) {
        request->Finish(std::move(why));
        return request;
    }
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->options = options;
    {
        std::lock_guard lock(impl_->m);
        impl_->incoming.push_back(std::move(t));
    }
    // A wakeup sent while the worker is not polling makes its next poll return at once, so the new
    // entry is not left waiting.
    curl_multi_wakeup(impl_->multi);
    return request;
}

}  // namespace bramble
