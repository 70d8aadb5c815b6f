#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/Store.h"

namespace pellino::server {

using StringMap = std::vector<std::pair<std::string, std::string>>;  // keeps insertion order

// What a join asks for (from the room options of the request). Out-of-range numbers are
// clamped, so a client cannot make a room that never expires or holds a crowd.
struct RoomRequest {
    std::string LobbyName;
    std::string RoomName;  // empty: any (random join) or generated
    std::string Plugin;
    bool IsPublic = true;
    int MaxPlayers = 4;
    int PlayerTtl = 120;
    int EmptyRoomTtl = 360;
    StringMap CustomProperties;
    StringMap PlayerProperties;
};

struct Member {
    UserKey User = 0;
    std::string ConnectionId;
    StringMap Properties;
    bool Connected = true;
    std::int64_t LostAt = 0;
};

struct Room {
    std::string Id;
    std::string Name;
    std::string LobbyId;
    std::string LobbyName;
    std::string Plugin;
    bool IsPublic = true;
    int MaxPlayers = 4;
    int PlayerTtl = 120;
    int EmptyRoomTtl = 360;
    StringMap CustomProperties;
    std::vector<Member> Members;
    std::int64_t CreatedAt = 0;
    std::int64_t EmptySince = 0;  // 0 while someone is connected
    bool Closed = false;          // its game has started (or ended): members may re-join, nobody new enters

    bool Full() const { return Closed || static_cast<int>(Members.size()) >= MaxPlayers; }
    const Member* FindMember(UserKey user) const;
    int ConnectedCount() const;
};

struct JoinResult {
    const Room* Joined = nullptr;  // nothing: refused with Message
    std::string Message;
    bool Created = false;
    // The room the user was in before, when the join moved them out of it.
    std::optional<std::string> LeftRoomId;
};

// A user who left a room (by request, by timing out, or because the room was closed).
struct Departure {
    UserKey User = 0;
    std::string RoomId;
    std::string LobbyId;
};

// Lobbies by name and their rooms, in memory. A user is in at most one room; a member whose
// connection is lost keeps the seat for the room's PlayerTtl seconds (re-join possible), and a
// room in which nobody is connected closes after its EmptyRoomTtl. Times are seconds from an
// injected clock, so expiry is tested without waiting.
class RoomManager {
public:
    explicit RoomManager(std::function<std::string()> newId);

    // The lobby's id (made on first use).
    std::string LobbyId(const std::string& lobbyName);

    JoinResult JoinOrCreate(UserKey user, const std::string& connection, const RoomRequest& request, std::int64_t now);
    JoinResult JoinRandom(UserKey user, const std::string& connection, const RoomRequest& request, std::int64_t now);
    // By ids when given, otherwise by lobby and room name (a private table's code).
    JoinResult JoinKnown(UserKey user, const std::string& connection, const std::string& lobbyId, const std::string& roomId,
                         const RoomRequest& request, std::int64_t now);
    // Only for a member of the room (a seat kept since the connection was lost, or a second device).
    JoinResult ReJoin(UserKey user, const std::string& connection, const std::string& lobbyId, const std::string& roomId,
                      std::int64_t now);
    // Moves the user to another open room of the same lobby (a new one when none is open).
    JoinResult Switch(UserKey user, const std::string& connection, std::int64_t now);
    // Nothing when the user is not a member of that room.
    std::optional<Departure> Leave(UserKey user, const std::string& lobbyId, const std::string& roomId, std::int64_t now);

    // The connection's seats are kept for PlayerTtl from now.
    void ConnectionLost(const std::string& connection, std::int64_t now);
    // Removes timed-out members and closes expired rooms; returns who left.
    std::vector<Departure> Expire(std::int64_t now);

    // No new members for the room from now on (its game started); members keep their seats.
    void Close(const std::string& roomId);

    const Room* Find(const std::string& roomId) const;
    const Room* RoomOf(UserKey user) const;
    // Connection ids of the connected members.
    std::vector<std::string> Connections(const std::string& roomId) const;
    // Members of rooms whose lobby name contains the mode's word (CLASSIC, QUICK, TWOGOTI).
    int PlayersInMode(const std::string& mode) const;
    // Members in open rooms of a lobby (the players waiting at that bet).
    int Waiting(const std::string& lobbyName) const;
    std::size_t RoomCount() const { return rooms_.size(); }

private:
    Room* FindMutable(const std::string& roomId);
    Room& Create(const RoomRequest& request, std::int64_t now);
    JoinResult Enter(Room& room, UserKey user, const std::string& connection, const StringMap& properties, std::int64_t now,
                     bool created);
    std::optional<std::string> RemoveFromOtherRooms(UserKey user, const std::string& exceptRoom, std::int64_t now);
    void Touch(Room& room, std::int64_t now);

    std::function<std::string()> newId_;
    std::map<std::string, std::string> lobbies_;  // name -> id
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::vector<std::string> order_;  // room ids, oldest first
};

}  // namespace pellino::server
