/*
 * Tracks which user each open connection speaks for. A connection resolves to a key, its session
 * if it has one and otherwise its own id, and the user is bound to that key, so connections
 * sharing a session share one login. Session bindings are also written to the store under a digest
 * of the session id, and lookups fall back to it. Opened has to come before Bind, which ignores
 * unknown connections.
 */
#include "rpc/Sessions.h"

#include "store/PinHash.h"

namespace pellino::server {

void Sessions::Opened(const std::string& connection, const std::string& session, const std::string& address) {
    auto& c = connections_[connection];
    c.Session = session;
    c.Address = address;
}

void Sessions::Closed(const std::string& connection) {
    auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    // Only a binding tied to the connection itself ends here; a session's binding stays, so a
    // reconnect with the same session finds its user again.
    if (it->second.Session.empty()) bindings_.erase("conn:" + connection);
    connections_.erase(it);
}

std::string Sessions::KeyOf(const std::string& connection) const {
    auto it = connections_.find(connection);
    if (it == connections_.end()) return {};
    return it->second.Session.empty() ? "conn:" + connection : "session:" + it->second.Session;
}

std::optional<UserKey> Sessions::Lookup(const std::string& key) const {
    auto it = bindings_.find(key);
    if (it != bindings_.end()) return it->second;
    // Connection keys exist in memory only, so a miss is final for them.
    if (!store_ || key.rfind("session:", 0) != 0) return std::nullopt;
    // substr(8) drops the "session:" prefix: "session:abc" is looked up by the digest of "abc".
    // The cutoff is the oldest time accepted, now less maxAge_.
    auto user = store_->SessionUser(PinHash::FastDigest(key.substr(8)), clock_() - maxAge_);
    if (user) bindings_[key] = *user;
    return user;
}

std::optional<UserKey> Sessions::UserOf(const std::string& connection) const {
    std::string key = KeyOf(connection);
    if (key.empty()) return std::nullopt;
    return Lookup(key);
}

std::optional<UserKey> Sessions::UserOfSession(const std::string& session) const {
    if (session.empty()) return std::nullopt;
    return Lookup("session:" + session);
}

std::string Sessions::AddressOf(const std::string& connection) const {
    auto it = connections_.find(connection);
    return it == connections_.end() ? std::string() : it->second.Address;
}

void Sessions::Bind(const std::string& connection, UserKey user) {
    std::string key = KeyOf(connection);
    if (key.empty()) return;
    auto it = bindings_.find(key);
    // A session that changes user is no longer announced as the old one anywhere.
    if (it != bindings_.end() && it->second != user)
        for (auto& [id, c] : connections_)
            if (KeyOf(id) == key) c.Announced = false;
    bindings_[key] = user;
    if (store_ && key.rfind("session:", 0) == 0) store_->BindSession(PinHash::FastDigest(key.substr(8)), user, clock_());
}

void Sessions::Unbind(UserKey user) {
    // Both copies must go, since a stored row left behind would be loaded again by the next
    // Lookup.
    if (store_) store_->DeleteSessions(user);
    for (auto it = bindings_.begin(); it != bindings_.end();) it = it->second == user ? bindings_.erase(it) : std::next(it);
}

std::vector<std::string> Sessions::ConnectionsOf(UserKey user) const {
    std::vector<std::string> out;
    for (const auto& [id, c] : connections_) {
        auto bound = Lookup(KeyOf(id));
        if (bound && *bound == user) out.push_back(id);
    }
    return out;
}

void Sessions::SetAnnounced(const std::string& connection, bool announced) {
    auto it = connections_.find(connection);
    if (it != connections_.end()) it->second.Announced = announced;
}

bool Sessions::Announced(const std::string& connection) const {
    auto it = connections_.find(connection);
    return it != connections_.end() && it->second.Announced;
}

}  // namespace pellino::server
