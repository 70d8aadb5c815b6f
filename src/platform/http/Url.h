#pragma once
// Absolute addresses (http, https, ws, wss) and the percent-encoding that
// query strings and form bodies use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellino::platform::http {

using Fields = std::vector<std::pair<std::string, std::string>>;

// An absolute address split into what a request needs.
struct Url {
    std::string scheme;  // lower case: "http", "https", "ws" or "wss"
    std::string host;    // without brackets for IPv6, lower case
    std::uint16_t port = 0;
    std::string target = "/";  // path and query as sent on the request line

    bool Secure() const { return scheme == "https" || scheme == "wss"; }
    bool WebSocket() const { return scheme == "ws" || scheme == "wss"; }
    // Path without the query.
    std::string Path() const;
    // "host" or "host:port" when the port is not the scheme's default.
    std::string HostHeader() const;
    std::string ToString() const;
    // The same address with another scheme (http <-> ws, https <-> wss).
    Url WithScheme(std::string newScheme) const;
    // Resolves a Location header against this address (absolute, "//host/..", "/path" or relative).
    std::optional<Url> Resolve(std::string_view reference) const;

    // Nothing for text that is not an absolute address of the four schemes.
    static std::optional<Url> Parse(std::string_view text);
};

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes %XX of its UTF-8 bytes.
std::string PercentEncode(std::string_view text);
// Nothing when a % is not followed by two hex digits. plusIsSpace for form bodies.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// name=value&... with every name and value percent-encoded.
std::string FormEncode(const Fields& fields);
// Splits a query string or an urlencoded body; nothing when an escape is malformed.
std::optional<Fields> ParseQuery(std::string_view query);

}  // namespace pellino::platform::http
