/*
 * Decides which picture addresses may be fetched and downloads them within limits on size, time
 * and redirects. Refusal checks form, scheme and host in that order, and Getter applies it before
 * the request and again to the address where redirects ended. The getter captures this object, so
 * the fetcher must outlive it and its pending requests.
 */
#include "net/PictureFetcher.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"

namespace pellino::net {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

PictureFetcher::PictureFetcher(platform::http::HttpClient& http, Policy policy)
    : http_(http), policy_(std::move(policy)) {
    // Lowered once here because Refusal compares it with a lowered host.
    policy_.roomServerHost = Lower(policy_.roomServerHost);
}

bool PictureFetcher::IsLocalHost(std::string_view hostView) {
    std::string host = Lower(hostView);
    // inet_pton takes an IPv6 literal without the brackets a URL puts round it, so [::1] becomes
    // ::1.
    if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || host == "localhost" || host.ends_with(".localhost")) return true;
    unsigned char v4[4];
    if (inet_pton(AF_INET, host.c_str(), v4) == 1) {
        // The masks pick ranges inside the second octet. For 172.20.x.x, 20 & 0xF0 is 16, so
        // 172.16 to 172.31 match; for 100.100.x.x, 100 & 0xC0 is 64, so 100.64 to 100.127 match.
        return v4[0] == 0 || v4[0] == 10 || v4[0] == 127 || (v4[0] == 169 && v4[1] == 254) ||
               (v4[0] == 172 && (v4[1] & 0xF0) == 16) || (v4[0] == 192 && v4[1] == 168) ||
               (v4[0] == 100 && (v4[1] & 0xC0) == 64);  // carrier-grade NAT
    }
    unsigned char v6[16];
    if (inet_pton(AF_INET6, host.c_str(), v6) == 1) {
        static constexpr unsigned char kZero[16] = {};
        if (std::memcmp(v6, kZero, 15) == 0 && (v6[15] == 0 || v6[15] == 1)) return true;  // :: and ::1
        // The mask drops the lowest bit, so first bytes fc and fd both match.
        if ((v6[0] & 0xFE) == 0xFC) return true;                                           // fc00::/7
        if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;                          // fe80::/10
        // An IPv4 address mapped into IPv6 is judged as that address.
        static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(v6, kMapped, 12) == 0) {
            char text[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, v6 + 12, text, sizeof text)) return IsLocalHost(text);
        }
        return false;
    }
    return false;
}

std::optional<std::string> PictureFetcher::Refusal(std::string_view text) const {
    auto url = platform::http::Url::Parse(text);
    if (!url) return std::string("not an address");
    if (url->scheme != "https" && !(url->scheme == "http" && policy_.allowPlainHttp))
        return "only https addresses are fetched";
    if (IsLocalHost(url->host) && Lower(url->host) != policy_.roomServerHost)
        return "a local or private host is not fetched";
    return std::nullopt;
}

app::HttpGetter PictureFetcher::Getter() {
    return [this](const std::string& url, std::function<void(app::HttpResult)> done) {
        // A refusal answers inside this call, before the getter returns, so callers must cope with
        // an immediate reply.
        if (auto why = Refusal(url)) return done(app::HttpResult{false, {}, *why + ": " + url});
        platform::http::HttpRequest request;
        request.url = url;
        request.maxBodyBytes = policy_.maxBodyBytes;
        request.timeout = policy_.timeoutSeconds;
        request.maxRedirects = 3;
        http_.Send(std::move(request), [this, done = std::move(done)](platform::http::HttpResponse r) {
            if (!r.Ok()) return done(app::HttpResult{false, {}, r.Describe()});
            // A redirect must not lead to a host that the address itself could not name.
            if (!r.finalUrl.empty())
                if (auto why = Refusal(r.finalUrl)) return done(app::HttpResult{false, {}, *why + ": " + r.finalUrl});
            done(app::HttpResult{true, std::vector<std::uint8_t>(r.body.begin(), r.body.end()), {}});
        });
    };
}

}  // namespace pellino::net
