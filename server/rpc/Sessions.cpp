#include "rpc/Sessions.h"

namespace pellino::server {

void Sessions::Opened(const std::string& connection, const std::string& session, const std::string& address) {
    auto& c = connections_[connection];
    c.Session = session;
    c.Address = address;
}

void Sessions::Closed(const std::string& connection) {
    auto it = connections_.find(connection);
    if (it == connections_.end()) return;
    if (it->second.Session.empty()) bindings_.erase("conn:" + connection);
    connections_.erase(it);
}

std::string Sessions::KeyOf(const std::string& connection) const {
    auto it = connections_.find(connection);
    if (it == connections_.end()) return {};
    return it->second.Session.empty() ? "conn:" + connection : "session:" + it->second.Session;
}

std::optional<UserKey> Sessions::UserOf(const std::string& connection) const {
    std::string key = KeyOf(connection);
    if (key.empty()) return std::nullopt;
    auto it = bindings_.find(key);
    if (it == bindings_.end()) return std::nullopt;
    return it->second;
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
}

void Sessions::Unbind(UserKey user) {
    for (auto it = bindings_.begin(); it != bindings_.end();) it = it->second == user ? bindings_.erase(it) : std::next(it);
}

std::vector<std::string> Sessions::ConnectionsOf(UserKey user) const {
    std::vector<std::string> out;
    for (const auto& [id, c] : connections_) {
        auto it = bindings_.find(KeyOf(id));
        if (it != bindings_.end() && it->second == user) out.push_back(id);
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
