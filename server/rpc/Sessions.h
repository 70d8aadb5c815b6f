#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/Store.h"

namespace pellino::server {

// Which user each connection speaks for. A connection carries the session credential the
// transport issued (a cookie on negotiate); a successful login or registration on a
// connection binds its session to the user, so the client's later connections with the same
// cookie speak for that user too. Nothing else binds a user: an announcement or a call naming
// another user id is refused by the callers of UserOf.
class Sessions {
public:
    // Without a store, bindings live as long as the process; with one, a session's binding is
    // kept (as a digest of the credential) for maxAge seconds and survives restarts.
    Sessions() = default;
    Sessions(Store& store, std::function<std::int64_t()> clock, std::int64_t maxAge = 30 * 86400)
        : store_(&store), clock_(std::move(clock)), maxAge_(maxAge) {}

    void Opened(const std::string& connection, const std::string& session, const std::string& address);
    void Closed(const std::string& connection);
    bool IsOpen(const std::string& connection) const { return connections_.count(connection) > 0; }

    std::optional<UserKey> UserOf(const std::string& connection) const;
    // The user a session credential (the cookie of a web request) is bound to.
    std::optional<UserKey> UserOfSession(const std::string& session) const;
    std::string AddressOf(const std::string& connection) const;
    // Binds the connection's session (or the connection alone when it has none) to the user.
    void Bind(const std::string& connection, UserKey user);
    // Forgets every binding of the user (account disabled).
    void Unbind(UserKey user);
    // Open connections that speak for the user.
    std::vector<std::string> ConnectionsOf(UserKey user) const;

    void SetAnnounced(const std::string& connection, bool announced);
    bool Announced(const std::string& connection) const;

private:
    struct Connection {
        std::string Session;
        std::string Address;
        bool Announced = false;
    };
    std::string KeyOf(const std::string& connection) const;
    std::optional<UserKey> Lookup(const std::string& key) const;
    Store* store_ = nullptr;
    std::function<std::int64_t()> clock_;
    std::int64_t maxAge_ = 0;
    std::map<std::string, Connection> connections_;
    mutable std::map<std::string, UserKey> bindings_;  // session (or "conn:" + id) -> user
};

}  // namespace pellino::server
