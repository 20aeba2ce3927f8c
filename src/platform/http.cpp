/*
 * Holds the parts of HTTP fetching that do not depend on a network library: a body sink in memory,
 * the end of a request, a client that fails each request, and the check of which URLs may be
 * fetched. A request ends in Finish, which stores the error, tells the sink of a failure and only
 * then publishes done_. Whoever sees done() return true can therefore read the error and the
 * sink's final state.
 */
#include "platform/http.h"

#include <algorithm>
#include <cctype>

namespace bramble::platform {

bool MemoryBodySink::Write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_);
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return true;
}

void MemoryBodySink::Aborted() {
    std::lock_guard lock(m_);
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::vector<std::uint8_t> MemoryBodySink::Take() {
    std::lock_guard lock(m_);
    // The move leaves bytes_ empty, so a second call returns no bytes.
    return std::move(bytes_);
}

std::optional<std::int64_t> HttpRequest::contentLength() const {
    std::lock_guard lock(m_);
    return contentLength_;
}

void HttpRequest::SetContentLength(std::int64_t length) {
    std::lock_guard lock(m_);
    contentLength_ = length;
}

void HttpRequest::Finish(std::string error) {
    {
        std::lock_guard lock(m_);
        error_ = std::move(error);
    }
    if (!error_.empty()) sink_->Aborted();
    // Pairs with the acquire load in done(). error() takes no lock and relies on this order.
    done_.store(true, std::memory_order_release);
}

std::shared_ptr<HttpRequest> OfflineHttpClient::Get(const HttpRequestOptions& options,
                                                    std::shared_ptr<HttpBodySink> sink) {
    auto request = std::make_shared<HttpRequest>(std::move(sink));
    std::string why = UrlAllowed(options.url);
    // The error is never empty, so the sink is told Aborted, and the request is already done when
    // the caller gets it.
    request->Finish(why.empty() ? "no network in this run" : why);
    return request;
}

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The host of an authority ("user@host:port", "[v6]:port"), lower-cased.
std::string HostOf(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        // The brackets stay, as IsLoopback compares with "[::1]". Without a ']' the host is empty,
        // which UrlAllowed refuses.
        return close == std::string_view::npos ? std::string() : Lower(authority.substr(0, close + 1));
    }
    return Lower(authority.substr(0, authority.find(':')));
}

bool IsLoopback(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t i = 0;
    // With <= a host ending in a dot gets one more round, whose empty part refuses "127.0.0.1.".
    while (i <= host.size()) {
        const std::size_t dot = std::min(host.find('.', i), host.size());
        const std::string_view part(host.data() + i, dot - i);
        // Tested from left to right, so stoi sees one to three digits and cannot throw.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

}  // namespace

std::string UrlAllowed(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return "not an address: " + std::string(url);
    const std::string scheme = Lower(url.substr(0, scheme_end));
    std::string_view rest = url.substr(scheme_end + 3);
    const std::string host = HostOf(rest.substr(0, rest.find_first_of("/?#")));
    if (host.empty()) return "no host in " + std::string(url);
    if (scheme == "https") return {};
    if (scheme == "http") {
        if (IsLoopback(host)) return {};
        return "plain HTTP is only used with this machine (" + host + "): use https";
    }
    return "unsupported scheme " + scheme;
}

}  // namespace bramble::platform
