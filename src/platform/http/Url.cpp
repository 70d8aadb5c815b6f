/*
 * Splits absolute http, https, ws and wss addresses into their parts, joins them again, and
 * converts between name/value fields and percent-encoded text. Parse does the checking; the other
 * Url methods build on the parts it has split and lower-cased. Resolve goes back through Parse for
 * a reference that brings its own host, and otherwise copies the current address and replaces the
 * target. FormEncode and ParseQuery work pair by pair on top of PercentEncode and PercentDecode.
 */
#include "platform/http/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pellino::platform::http {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::uint16_t DefaultPort(const std::string& scheme) {
    return (scheme == "https" || scheme == "wss") ? 443 : 80;
}

// Gives -1 for anything that is not a hex digit, so that PercentDecode can reject the escape; 'B'
// and 'b' both give 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Url::Path() const {
    auto q = target.find('?');
    return q == std::string::npos ? target : target.substr(0, q);
}

std::string Url::HostHeader() const {
    // Parse strips the brackets from an IPv6 host, so a colon in the host means they must go back
    // on: "::1" with port 8080 becomes "[::1]:8080".
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != DefaultPort(scheme)) h += ":" + std::to_string(port);
    return h;
}

std::string Url::ToString() const { return scheme + "://" + HostHeader() + target; }

Url Url::WithScheme(std::string newScheme) const {
    Url u = *this;
    // Must be worked out before the scheme changes. Port 80 on http then becomes 443 on https,
    // while an explicit 8080 stays.
    bool defaultPort = port == DefaultPort(scheme);
    u.scheme = std::move(newScheme);
    if (defaultPort) u.port = DefaultPort(u.scheme);
    return u;
}

std::optional<Url> Url::Resolve(std::string_view ref) const {
    if (ref.empty()) return std::nullopt;
    if (auto colon = ref.find("://"); colon != std::string_view::npos && colon < ref.find('/')) return Parse(ref);
    if (ref.size() >= 2 && ref[0] == '/' && ref[1] == '/') return Parse(scheme + ":" + std::string(ref));
    Url u = *this;
    if (ref[0] == '/') {
        u.target = std::string(ref);
    } else if (ref[0] == '?') {
        u.target = Path() + std::string(ref);
    } else {
        std::string path = Path();
        // Keeps the path up to and including its last slash: "c" against "/a/b?x=1" gives "/a/c".
        u.target = path.substr(0, path.rfind('/') + 1) + std::string(ref);
    }
    return u;
}

std::optional<Url> Url::Parse(std::string_view text) {
    auto sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    Url u;
    u.scheme = Lower(text.substr(0, sep));
    if (u.scheme != "http" && u.scheme != "https" && u.scheme != "ws" && u.scheme != "wss") return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    auto end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no credentials in addresses
    std::string_view hostPart = authority;
    std::string_view portPart;
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // For "[::1]:8080" the host is "::1" and what follows the bracket is ":8080"; anything but
        // a colon there is refused.
        hostPart = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            portPart = after.substr(1);
        }
    } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
    }
    if (hostPart.empty()) return std::nullopt;
    for (char c : hostPart) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '\\') return std::nullopt;
    }
    u.host = Lower(hostPart);
    if (portPart.empty()) {
        u.port = DefaultPort(u.scheme);
    } else {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(portPart.data(), portPart.data() + portPart.size(), value);
        // The end pointer must reach the end of the text, otherwise "80x" would pass as 80. A
        // number too large for the type comes back as an error code.
        if (ec != std::errc() || p != portPart.data() + portPart.size() || value == 0 || value > 65535) {
            return std::nullopt;
        }
        u.port = static_cast<std::uint16_t>(value);
    }
    if (auto hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    if (tail.empty()) {
        u.target = "/";
    } else if (tail[0] == '?') {
        u.target = "/" + std::string(tail);
    } else {
        u.target = std::string(tail);
    }
    // The target goes onto the request line, where a space or line break would end it early. The
    // cast keeps bytes from 0x80 up from comparing as negative and being refused.
    for (char c : u.target) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    }
    return u;
}

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
            c == '(' || c == ')') {
            out += char(c);
        } else {
            out += '%';
            // High four bits first: '/' is 0x2F, so 2 and 15 give "%2F".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: in "%4" the index 2 equals the size, so the
            // escape is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%41" gives 4 * 16 + 1 = 65, 'A'. The result is not looked at again, so "%2B" stays
            // a plus even when plusIsSpace is set.
            out += char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string FormEncode(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += PercentEncode(name);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

std::optional<Fields> ParseQuery(std::string_view query) {
    Fields out;
    if (!query.empty() && query[0] == '?') query.remove_prefix(1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        // Decoding comes after the splitting, so "%26" and "%3D" can stand inside a name or value.
        // Only the first '=' splits: "a=b=c" gives the value "b=c", and a bare "a" gives an empty
        // one.
        auto name = PercentDecode(pair.substr(0, eq), true);
        auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
        if (!name || !value) return std::nullopt;
        out.emplace_back(std::move(*name), std::move(*value));
    }
    return out;
}

}  // namespace pellino::platform::http
