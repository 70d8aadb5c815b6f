/*
 * Keeps the cookies that servers set and picks the ones to send back with a request. Store parses
 * one Set-Cookie value, checks it against the address it came from and replaces or deletes the
 * matching entry; HeaderFor filters the same list by host, path and scheme. Export and Import
 * carry the list to and from JSON text. They share cookies_, where expires is in seconds since
 * 1970 and 0 means no expiry date, so an expired cookie needs a nonzero time. Nothing here locks
 * the list.
 */
#include "platform/http/CookieJar.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

namespace pellino::platform::http {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool IsIpAddress(const std::string& host) {
    if (host.find(':') != std::string::npos) return true;
    // A rough test: digits and dots alone are enough, so "1.2" counts too. It only has to keep
    // numeric hosts out of suffix matching.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit((unsigned char)c) || c == '.'; });
}

// "Wdy, DD Mon YYYY HH:MM:SS GMT" (and the dashed variant); 0 when unreadable.
std::int64_t ParseHttpDate(std::string_view text) {
    static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string s = Lower(text);
    std::replace(s.begin(), s.end(), '-', ' ');
    auto comma = s.find(',');
    if (comma != std::string::npos) s = s.substr(comma + 1);
    int day = 0, year = 0, hh = 0, mm = 0, ss = 0;
    char mon[4] = {};
    // The clean-up above turns "Wed, 09-Jun-27 10:18:14 GMT" into " 09 jun 27 10:18:14 gmt", which
    // fills all six fields. The zone is not read.
    if (std::sscanf(s.c_str(), " %d %3s %d %d:%d:%d", &day, mon, &year, &hh, &mm, &ss) != 6) return 0;
    int month = -1;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(mon, months[i], 3) == 0) month = i;
    }
    if (month < 0) return 0;
    // Two-digit years split at 70: 27 becomes 2027 and 94 becomes 1994.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month;
    tm.tm_mday = day;
    tm.tm_hour = hh;
    tm.tm_min = mm;
    tm.tm_sec = ss;
    // timegm reads the fields as UTC; mktime would shift the result by the local time zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

bool DomainMatch(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.' && !IsIpAddress(host);
}

bool PathMatch(const std::string& requestPath, const std::string& cookiePath) {
    if (requestPath == cookiePath) return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    // A prefix must end at a path boundary: /doc covers /doc/a but not /docs. back() needs a
    // non-empty cookie path, which DefaultPath, the Path attribute check and Import all ensure.
    return cookiePath.back() == '/' || (requestPath.size() > cookiePath.size() && requestPath[cookiePath.size()] == '/');
}

std::string DefaultPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return "/";
    auto last = path.rfind('/');
    // Cuts at the last slash: /a/b gives /a, while /a gives "/".
    return last == 0 ? "/" : path.substr(0, last);
}

}  // namespace

std::int64_t CookieJar::Now() const {
    return nowForTest_ ? nowForTest_ : static_cast<std::int64_t>(std::time(nullptr));
}

// Can be called from the const readers because cookies_ is changed even there. Any pointer into
// the list is invalid afterwards.
void CookieJar::DropExpired() const {
    auto now = Now();
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [now](const Cookie& c) { return c.expires != 0 && c.expires <= now; }),
                   cookies_.end());
}

void CookieJar::Store(const Url& from, std::string_view header) {
    auto semi = header.find(';');
    std::string_view pair = Trim(header.substr(0, semi));
    auto eq = pair.find('=');
    // Without a name there is nothing to store: "abc" and "=abc" are both ignored.
    if (eq == std::string_view::npos || eq == 0) return;
    Cookie c;
    c.name = std::string(Trim(pair.substr(0, eq)));
    c.value = std::string(Trim(pair.substr(eq + 1)));
    if (c.value.size() >= 2 && c.value.front() == '"' && c.value.back() == '"') c.value = c.value.substr(1, c.value.size() - 2);
    c.domain = from.host;
    c.path = DefaultPath(from.Path());
    bool hasMaxAge = false;
    std::int64_t maxAgeExpiry = 0;
    std::string_view attrs = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    while (!attrs.empty()) {
        auto next = attrs.find(';');
        std::string_view attr = Trim(attrs.substr(0, next));
        // attrs moves on before the attribute is handled, so a continue below skips just this
        // attribute and cannot loop forever.
        attrs = next == std::string_view::npos ? std::string_view() : attrs.substr(next + 1);
        auto aeq = attr.find('=');
        std::string key = Lower(Trim(attr.substr(0, aeq)));
        std::string_view val = aeq == std::string_view::npos ? std::string_view() : Trim(attr.substr(aeq + 1));
        if (key == "domain") {
            std::string d = Lower(val);
            while (!d.empty() && d.front() == '.') d.erase(0, 1);
            if (d.empty()) continue;
            if (!DomainMatch(from.host, d)) return;  // a cookie for someone else's domain
            // DomainMatch lets "com" through for shop.com, so it is stopped here. A single-label
            // host such as localhost may still name itself.
            if (d != from.host && d.find('.') == std::string::npos) return;  // a bare top-level domain
            c.domain = d;
            c.hostOnly = d == from.host;
        } else if (key == "path") {
            if (!val.empty() && val[0] == '/') c.path = std::string(val);
        } else if (key == "secure") {
            c.secure = true;
        } else if (key == "httponly") {
            c.httpOnly = true;
        } else if (key == "max-age") {
            long long secs = 0;
            auto [p, ec] = std::from_chars(val.data(), val.data() + val.size(), secs);
            if (ec != std::errc() || p != val.data() + val.size()) continue;
            hasMaxAge = true;
            maxAgeExpiry = secs <= 0 ? 1 : Now() + secs;  // 1: already expired
        } else if (key == "expires" && !hasMaxAge) {
            if (auto t = ParseHttpDate(val)) c.expires = t <= 0 ? 1 : t;
        }
    }
    // Max-Age beats Expires in whichever order they came. It is applied after the loop, so an
    // Expires read earlier is overwritten.
    if (hasMaxAge) c.expires = maxAgeExpiry;
    // A Secure cookie set over plain http would let a network attacker plant it.
    if (c.secure && !from.Secure()) return;
    // Name, domain and path together identify a cookie. The old entry goes before the expiry test
    // below, so Max-Age=0, stored as expires 1, removes it and adds nothing.
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& o) {
                                      return o.name == c.name && o.domain == c.domain && o.path == c.path;
                                  }),
                   cookies_.end());
    if (c.expires != 0 && c.expires <= Now()) return;  // a deletion
    cookies_.push_back(std::move(c));
}

std::string CookieJar::HeaderFor(const Url& to) const {
    // Must come before the pointers are gathered, since erasing from cookies_ would leave them
    // dangling.
    DropExpired();
    std::string path = to.Path();
    std::vector<const Cookie*> matching;
    for (const auto& c : cookies_) {
        bool hostOk = c.hostOnly ? to.host == c.domain : DomainMatch(to.host, c.domain);
        if (!hostOk || !PathMatch(path, c.path) || (c.secure && !to.Secure())) continue;
        matching.push_back(&c);
    }
    // Longer paths first, as browsers send them.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
    std::string out;
    for (const auto* c : matching) {
        if (!out.empty()) out += "; ";
        out += c->name + "=" + c->value;
    }
    return out;
}

std::string CookieJar::Export() const {
    // Cookies without an expiry date stay in the list and are exported too, with expires 0.
    DropExpired();
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& c : cookies_) {
        arr.push_back({{"name", c.name},     {"value", c.value},   {"domain", c.domain},     {"hostOnly", c.hostOnly},
                       {"path", c.path},     {"secure", c.secure}, {"httpOnly", c.httpOnly}, {"expires", c.expires}});
    }
    return nlohmann::json{{"cookies", arr}}.dump();
}

bool CookieJar::Import(std::string_view text) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the next test.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("cookies") || !doc["cookies"].is_array()) return false;
    // Filled apart from cookies_, so one bad entry or a missing field returns false and leaves the
    // present cookies untouched. Success replaces the whole list; nothing is merged.
    std::vector<Cookie> loaded;
    try {
        for (const auto& item : doc["cookies"]) {
            Cookie c;
            c.name = item.at("name").get<std::string>();
            c.value = item.at("value").get<std::string>();
            c.domain = item.at("domain").get<std::string>();
            c.hostOnly = item.at("hostOnly").get<bool>();
            c.path = item.at("path").get<std::string>();
            c.secure = item.at("secure").get<bool>();
            c.httpOnly = item.at("httpOnly").get<bool>();
            c.expires = item.at("expires").get<std::int64_t>();
            if (c.name.empty() || c.domain.empty() || c.path.empty() || c.path[0] != '/') return false;
            loaded.push_back(std::move(c));
        }
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    cookies_ = std::move(loaded);
    // The saved text may be old, so cookies that ran out since the export are removed at once.
    DropExpired();
    return true;
}

}  // namespace pellino::platform::http
