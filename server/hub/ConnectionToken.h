#pragma once
// Signed values the hub hands to clients: connection tokens bound to a
// session, groups tokens, and session cookie values. Signed with
// HMAC-SHA256 under the server's key; verification is constant-time.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::server {

class ConnectionToken {
public:
    explicit ConnectionToken(std::string key);

    // A fresh random 128-bit connection id, formatted as a GUID.
    static std::string NewConnectionId();
    // A fresh random session value (URL-safe, signed).
    std::string NewSession() const;
    bool ValidSession(std::string_view session) const;

    // Token for connectionId bound to session; it contains '+', '/' and '='.
    std::string Protect(const std::string& connectionId, const std::string& session) const;
    struct Claims {
        std::string connectionId;
        std::string sessionHash;  // compare with SessionHash(cookie)
    };
    // Nothing when the token was not made with this key.
    std::optional<Claims> Unprotect(std::string_view token) const;
    std::string SessionHash(std::string_view session) const;

    // Groups token for a connection: its groups, signed.
    std::string ProtectGroups(const std::string& connectionId, const std::vector<std::string>& groups) const;
    std::optional<std::vector<std::string>> UnprotectGroups(const std::string& connectionId,
                                                            std::string_view token) const;

private:
    std::string Mac(std::string_view purpose, std::string_view data) const;
    std::string key_;
};

}  // namespace pellino::server
