#pragma once

// The HTTP client on libcurl: one thread runs every transfer through a multi handle; requests are
// handed over and finished through their shared state, so the main thread never waits on the
// network.

#include <memory>

#include "platform/http.h"

namespace bramble {

class CurlHttpClient final : public platform::HttpClient {
public:
    CurlHttpClient();
    // Aborts every running transfer and joins the thread.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    std::shared_ptr<platform::HttpRequest> Get(const platform::HttpRequestOptions& options,
                                               std::shared_ptr<platform::HttpBodySink> sink) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bramble
