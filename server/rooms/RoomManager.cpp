/*
 * Keeps the server's tables in memory and decides who sits where: players enter by name, at
 * random, by id or by switching, and leave on request or when their time runs out. The join calls
 * first pick or create a room, then pass through Enter, which gives up the user's seats elsewhere
 * before seating them. Rooms are owned by a map, while a separate list of ids fixes the search
 * order, oldest first. A lost connection only marks a member as absent; Expire has to be called
 * regularly to free seats and delete empty rooms.
 */
#include "rooms/RoomManager.h"

#include <algorithm>

namespace pellino::server {

namespace {
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }
}  // namespace

// The pointer leads into the Members vector, so it must not be kept across a join or a removal.
const Member* Room::FindMember(UserKey user) const {
    for (const auto& m : Members)
        if (m.User == user) return &m;
    return nullptr;
}

int Room::ConnectedCount() const {
    return static_cast<int>(std::count_if(Members.begin(), Members.end(), [](const Member& m) { return m.Connected; }));
}

RoomManager::RoomManager(std::function<std::string()> newId) : newId_(std::move(newId)) {}

// Hands out one id per lobby name, made on first use. Expire leaves this table alone, so a lobby
// keeps its id after its last room is gone.
std::string RoomManager::LobbyId(const std::string& lobbyName) {
    auto it = lobbies_.find(lobbyName);
    if (it == lobbies_.end()) it = lobbies_.emplace(lobbyName, newId_()).first;
    return it->second;
}

Room* RoomManager::FindMutable(const std::string& roomId) {
    auto it = rooms_.find(roomId);
    return it == rooms_.end() ? nullptr : it->second.get();
}

// Sets only the flag; the members stay seated and the room remains listed until Expire removes it.
void RoomManager::Close(const std::string& roomId) {
    if (Room* room = FindMutable(roomId)) room->Closed = true;
}

const Room* RoomManager::Find(const std::string& roomId) const {
    auto it = rooms_.find(roomId);
    return it == rooms_.end() ? nullptr : it->second.get();
}

const Room* RoomManager::RoomOf(UserKey user) const {
    for (const auto& id : order_) {
        const Room* r = Find(id);
        if (r && r->FindMember(user)) return r;
    }
    return nullptr;
}

Room& RoomManager::Create(const RoomRequest& request, std::int64_t now) {
    auto room = std::make_unique<Room>();
    room->Id = newId_();
    // Generated names are long, so a resumed game is never mistaken for a private table
    // (whose code has at most 10 digits).
    room->Name = request.RoomName;
    if (room->Name.empty()) {
        room->Name = "ROOM_" + newId_();
        // Pads short ids to 11 characters, one more than the longest private code: an id of "abc"
        // gives "ROOM_abc", which becomes "ROOM_abc000".
        if (room->Name.size() < 11) room->Name.resize(11, '0');
    }
    room->LobbyName = request.LobbyName;
    room->LobbyId = LobbyId(request.LobbyName);
    room->Plugin = request.Plugin;
    room->IsPublic = request.IsPublic;
    // Out-of-range requests are adjusted, not refused: 0 players becomes 1, 12 becomes 8, and a
    // negative time to live becomes 0.
    room->MaxPlayers = Clamp(request.MaxPlayers, 1, 8);
    room->PlayerTtl = Clamp(request.PlayerTtl, 0, 3600);
    room->EmptyRoomTtl = Clamp(request.EmptyRoomTtl, 0, 3600);
    room->CustomProperties = request.CustomProperties;
    room->CreatedAt = now;
    // A new room counts as empty from birth until Enter seats somebody and Touch clears the mark.
    room->EmptySince = now;
    // The reference stays valid after the move below, because moving the unique_ptr transfers
    // ownership without relocating the Room.
    Room& ref = *room;
    order_.push_back(room->Id);
    rooms_.emplace(room->Id, std::move(room));
    return ref;
}

// Keeps a user in at most one room. It erases members but never rooms, so a Room reference held by
// the caller survives.
std::optional<std::string> RoomManager::RemoveFromOtherRooms(UserKey user, const std::string& exceptRoom, std::int64_t now) {
    std::optional<std::string> left;
    for (const auto& id : order_) {
        if (id == exceptRoom) continue;
        Room* r = FindMutable(id);
        if (!r) continue;
        auto it = std::find_if(r->Members.begin(), r->Members.end(), [user](const Member& m) { return m.User == user; });
        if (it != r->Members.end()) {
            r->Members.erase(it);
            Touch(*r, now);
            left = id;
        }
    }
    return left;
}

// Must follow every change to members or their connections. EmptySince is 0 while somebody is
// connected; otherwise it holds the time the last connection went, and repeated calls don't
// restart that period.
void RoomManager::Touch(Room& room, std::int64_t now) {
    if (room.ConnectedCount() == 0) {
        if (room.EmptySince == 0) room.EmptySince = now;
    } else {
        room.EmptySince = 0;
    }
}

// Does not check capacity, so callers must do that first. A returning member keeps the existing
// seat and gets the new connection.
JoinResult RoomManager::Enter(Room& room, UserKey user, const std::string& connection, const StringMap& properties,
                              std::int64_t now, bool created) {
    JoinResult result;
    result.LeftRoomId = RemoveFromOtherRooms(user, room.Id, now);
    auto it = std::find_if(room.Members.begin(), room.Members.end(), [user](const Member& m) { return m.User == user; });
    if (it == room.Members.end()) {
        room.Members.push_back({user, connection, properties, true, 0});
    } else {
        it->ConnectionId = connection;
        it->Connected = true;
        it->LostAt = 0;
        // Empty properties mean "keep the old ones"; ReJoin relies on this by passing none.
        if (!properties.empty()) it->Properties = properties;
    }
    Touch(room, now);
    result.Joined = &room;
    result.Created = created;
    return result;
}

JoinResult RoomManager::JoinOrCreate(UserKey user, const std::string& connection, const RoomRequest& request, std::int64_t now) {
    if (request.LobbyName.empty()) return {nullptr, "Lobby name missing", false, {}};
    if (request.RoomName.empty()) return {nullptr, "Room name missing", false, {}};
    std::string lobbyId = LobbyId(request.LobbyName);
    for (const auto& id : order_) {
        Room* r = FindMutable(id);
        if (r && r->LobbyId == lobbyId && r->Name == request.RoomName) {
            // A full room still admits someone who already holds a seat there, since re-entering
            // takes no extra place.
            if (r->Full() && !r->FindMember(user)) return {nullptr, "Room is full", false, {}};
            return Enter(*r, user, connection, request.PlayerProperties, now, false);
        }
    }
    return Enter(Create(request, now), user, connection, request.PlayerProperties, now, true);
}

JoinResult RoomManager::JoinRandom(UserKey user, const std::string& connection, const RoomRequest& request, std::int64_t now) {
    if (request.LobbyName.empty()) return {nullptr, "Lobby name missing", false, {}};
    std::string lobbyId = LobbyId(request.LobbyName);
    for (const auto& id : order_) {
        Room* r = FindMutable(id);
        // Rooms where everyone has dropped are passed over, so a random player is not seated among
        // absent members only.
        if (r && r->LobbyId == lobbyId && r->IsPublic && r->Plugin == request.Plugin && !r->Full() && r->ConnectedCount() > 0)
            return Enter(*r, user, connection, request.PlayerProperties, now, false);
    }
    RoomRequest fresh = request;
    // Clearing the name makes Create generate one, and the public flag lets later random joins
    // find this room.
    fresh.RoomName.clear();
    fresh.IsPublic = true;
    return Enter(Create(fresh, now), user, connection, request.PlayerProperties, now, true);
}

JoinResult RoomManager::JoinKnown(UserKey user, const std::string& connection, const std::string& lobbyId,
                                  const std::string& roomId, const RoomRequest& request, std::int64_t now) {
    Room* room = nullptr;
    // A room id takes precedence over a name, and an empty lobby id skips the lobby check.
    if (!roomId.empty()) {
        room = FindMutable(roomId);
        if (room && !lobbyId.empty() && room->LobbyId != lobbyId) room = nullptr;
    } else if (!request.RoomName.empty()) {
        // Looks the lobby up directly instead of through LobbyId, so a failed search doesn't
        // register a new lobby.
        auto lobby = lobbies_.find(request.LobbyName);
        for (const auto& id : order_) {
            Room* r = FindMutable(id);
            if (lobby != lobbies_.end() && r && r->LobbyId == lobby->second && r->Name == request.RoomName) room = r;
        }
    }
    if (!room) return {nullptr, "Room not found", false, {}};
    if (room->Full() && !room->FindMember(user)) return {nullptr, "Room is full", false, {}};
    return Enter(*room, user, connection, request.PlayerProperties, now, false);
}

// Works for a dropped member until Expire removes the seat. No capacity check is needed because
// that seat is still counted.
JoinResult RoomManager::ReJoin(UserKey user, const std::string& connection, const std::string& lobbyId, const std::string& roomId,
                               std::int64_t now) {
    Room* room = FindMutable(roomId);
    if (!room || (!lobbyId.empty() && room->LobbyId != lobbyId)) return {nullptr, "Room not found", false, {}};
    if (!room->FindMember(user)) return {nullptr, "You are not a member of this room", false, {}};
    return Enter(*room, user, connection, {}, now, false);
}

JoinResult RoomManager::Switch(UserKey user, const std::string& connection, std::int64_t now) {
    const Room* current = RoomOf(user);
    if (!current) return {nullptr, "You are not in a room", false, {}};
    RoomRequest request;
    request.LobbyName = current->LobbyName;
    request.Plugin = current->Plugin;
    request.IsPublic = true;
    request.MaxPlayers = current->MaxPlayers;
    request.PlayerTtl = current->PlayerTtl;
    request.EmptyRoomTtl = current->EmptyRoomTtl;
    request.CustomProperties = current->CustomProperties;
    // Copied before Enter erases the old seat, so the properties travel with the player.
    // FindMember can't return null here, as RoomOf has just found this user in the room.
    request.PlayerProperties = current->FindMember(user)->Properties;
    std::string currentId = current->Id;
    for (const auto& id : order_) {
        Room* r = FindMutable(id);
        // Same choice as JoinRandom, but the current room is excluded; if nothing fits, a new room
        // with the same settings is opened.
        if (r && id != currentId && r->LobbyId == current->LobbyId && r->IsPublic && r->Plugin == request.Plugin && !r->Full() &&
            r->ConnectedCount() > 0)
            return Enter(*r, user, connection, request.PlayerProperties, now, false);
    }
    return Enter(Create(request, now), user, connection, request.PlayerProperties, now, true);
}

// Frees the seat at once, without waiting for PlayerTtl. Returns nothing if the room is unknown,
// the lobby differs or the user isn't a member.
std::optional<Departure> RoomManager::Leave(UserKey user, const std::string& lobbyId, const std::string& roomId, std::int64_t now) {
    Room* room = FindMutable(roomId);
    if (!room || (!lobbyId.empty() && room->LobbyId != lobbyId)) return std::nullopt;
    auto it = std::find_if(room->Members.begin(), room->Members.end(), [user](const Member& m) { return m.User == user; });
    if (it == room->Members.end()) return std::nullopt;
    room->Members.erase(it);
    Touch(*room, now);
    return Departure{user, room->Id, room->LobbyId};
}

void RoomManager::ConnectionLost(const std::string& connection, std::int64_t now) {
    for (const auto& id : order_) {
        Room* r = FindMutable(id);
        if (!r) continue;
        for (auto& m : r->Members)
            if (m.ConnectionId == connection && m.Connected) {
                m.Connected = false;
                m.LostAt = now;
            }
        Touch(*r, now);
    }
}

std::vector<Departure> RoomManager::Expire(std::int64_t now) {
    std::vector<Departure> gone;
    std::vector<std::string> keep;
    for (const auto& id : order_) {
        Room* r = FindMutable(id);
        if (!r) continue;
        auto& ms = r->Members;
        for (auto it = ms.begin(); it != ms.end();) {
            // With PlayerTtl 60 and a loss at 1000, the seat is freed by the first call at 1060 or
            // later.
            if (!it->Connected && now - it->LostAt >= r->PlayerTtl) {
                gone.push_back({it->User, r->Id, r->LobbyId});
                it = ms.erase(it);
            } else {
                ++it;
            }
        }
        Touch(*r, now);
        // The room's own limit can run out before its members' limits: with EmptyRoomTtl 30 it
        // goes at 1030, and those still seated are reported as departures too.
        if (r->ConnectedCount() == 0 && now - r->EmptySince >= r->EmptyRoomTtl) {
            for (const auto& m : ms) gone.push_back({m.User, r->Id, r->LobbyId});
            rooms_.erase(id);
        } else {
            keep.push_back(id);
        }
    }
    // The list is replaced only after the loop, because id refers to its elements throughout.
    order_ = std::move(keep);
    return gone;
}

// Absent members are skipped because their entries still hold the old connection id. An unknown
// room gives an empty list.
std::vector<std::string> RoomManager::Connections(const std::string& roomId) const {
    std::vector<std::string> out;
    if (const Room* r = Find(roomId))
        for (const auto& m : r->Members)
            if (m.Connected) out.push_back(m.ConnectionId);
    return out;
}

int RoomManager::PlayersInMode(const std::string& mode) const {
    int n = 0;
    for (const auto& [id, r] : rooms_) {
        // The added underscores make the mode match whole parts of the lobby name: "100" is found
        // in "CLASSIC_100", but "10" is not.
        std::string name = "_" + r->LobbyName + "_";
        if (name.find("_" + mode + "_") != std::string::npos) n += static_cast<int>(r->Members.size());
    }
    return n;
}

// Counts members of rooms in this lobby that still have space, including those temporarily
// disconnected.
int RoomManager::Waiting(const std::string& lobbyName) const {
    int n = 0;
    for (const auto& [id, r] : rooms_)
        if (r->LobbyName == lobbyName && !r->Full()) n += static_cast<int>(r->Members.size());
    return n;
}

}  // namespace pellino::server
