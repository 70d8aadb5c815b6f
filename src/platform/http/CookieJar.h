#pragma once
// Cookies the servers set, kept the way a browser keeps them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Url.h"

namespace pellino::platform::http {

// Per host (Domain attribute honoured for the host's own parent domains), per
// path, Secure ones only over https/wss, expired ones dropped. Ports do not
// separate cookies, as in browsers. Export/Import carry every cookie, session
// cookies included, so the caller can seal them at rest.
class CookieJar {
public:
    struct Cookie {
        std::string name;
        std::string value;
        std::string domain;  // lower case, no leading dot
        bool hostOnly = true;
        std::string path = "/";
        bool secure = false;
        bool httpOnly = false;
        std::int64_t expires = 0;  // Unix seconds; 0 = session cookie
    };

    // Stores one Set-Cookie header value received in a reply from `from`.
    // Malformed headers and cookies for other domains are ignored.
    void Store(const Url& from, std::string_view setCookie);
    // The Cookie header value for a request to `to` (empty when none applies).
    std::string HeaderFor(const Url& to) const;

    // JSON text with every unexpired cookie.
    std::string Export() const;
    // Replaces the jar's contents; false (jar unchanged) when the text is not an export.
    bool Import(std::string_view text);

    void Clear() { cookies_.clear(); }
    std::size_t Size() const { return cookies_.size(); }
    const std::vector<Cookie>& All() const { return cookies_; }

    // Test seam: the clock in Unix seconds.
    void SetNowForTest(std::int64_t now) { nowForTest_ = now; }

private:
    std::int64_t Now() const;
    void DropExpired() const;

    mutable std::vector<Cookie> cookies_;
    std::int64_t nowForTest_ = 0;
};

}  // namespace pellino::platform::http
