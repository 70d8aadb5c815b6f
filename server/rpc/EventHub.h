#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "games/TableManager.h"
#include "rooms/RoomManager.h"
#include "rpc/RpcService.h"
#include "rpc/Sessions.h"
#include "store/Store.h"

namespace pellino::server {

// Where the hub's messages to clients go: a method of hub "Event" and the plain JSON text of
// its one argument (the binding to the SignalR server encrypts it).
class Outbound {
public:
    virtual ~Outbound() = default;
    virtual void Send(const std::string& connection, const std::string& method, const std::string& json) = 0;
};

// The hub "Event" as this server answers it: user announcements, room joins and leaves,
// server calls and game events ("OnRequestEvent") and room broadcasts. Takes the decrypted
// JSON text of each argument; a message that does not parse is logged and dropped. Every
// message acts for the user bound to its connection (Sessions), never for a user it names.
class EventHub {
public:
    EventHub(Store& store, RoomManager& rooms, Sessions& sessions, RpcService& rpc, Outbound& out,
             std::function<std::int64_t()> clock);

    void Connected(const std::string& connection, const std::string& session, const std::string& address);
    void Disconnected(const std::string& connection);

    void ConnectUser(const std::string& connection, const std::string& text);
    void OnRequestEvent(const std::string& connection, const std::string& text);
    // Chat and emoji of a room: relayed to its members only, with the sender set to the
    // connection's user; a chat text is cut to the configured length; an emoji is charged to
    // the sender (refused, with a message, without the chips); anything else is dropped.
    void PublicBroadcast(const std::string& connection, const std::string& text);
    void JoinRoom(const std::string& connection, const std::string& text);
    void ReJoinRoom(const std::string& connection, const std::string& text);
    void LeaveRoom(const std::string& connection, const std::string& text);

    // The rooms' game tables: joins, leaves, game events and the clock are handed to them, and
    // their events go out to the members' connections. Without it game events are dropped.
    void SetTables(games::TableManager* tables);
    // Sends a table's event to the user's connection in that room (the envelope of a game event).
    void SendGameEvent(UserKey user, const std::string& roomId, const std::string& lobbyId, int code, const Json& data);

    // Expires lost seats and empty rooms (call about once a second).
    void Tick();
    // Switches the account off, tells its connections ("n_logout") and forgets its sessions.
    void DisableAccount(UserKey user, const std::string& message);
    // Sends a server-initiated call reply (Type RPC) to every connection of the user.
    void SendToUser(UserKey user, const std::string& method, bool status, const std::string& message, const Json& data);

private:
    void SendRoomInfo(const std::string& connection, const std::string& method, const std::string& msg, const std::string& lobbyId,
                      const std::string& roomId);
    void Joined(const std::string& connection, UserKey user, const JoinResult& result);
    void Departed(const Departure& d);
    // The user bound to the connection (by a login on its session), if any.
    std::optional<UserKey> LoggedIn(const std::string& connection);

    Store& store_;
    RoomManager& rooms_;
    Sessions& sessions_;
    RpcService& rpc_;
    Outbound& out_;
    std::function<std::int64_t()> clock_;
    games::TableManager* tables_ = nullptr;
};

}  // namespace pellino::server
