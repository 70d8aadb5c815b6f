/*
 * Builds the string maps that ask the server to create, join, rejoin or leave a room, and the
 * options that go with a join. A caller first gets RoomOptions from ForTable or ForKnownRoom, then
 * passes them to one of the join builders, which stores them as JSON text. Nothing is sent or
 * checked here, and null strings go into the map as they are.
 */
#include "net/wire/RoomRequests.h"

#include <string>

#include "net/wire/NetworkConstent.h"

namespace pellino::net {

namespace {
using NC = NetworkConstent;

std::string MethodDigits(Methods m) {
    return std::to_string(app::EnumValue(m));
}
std::string Key(std::string_view k) {
    return std::string(k);
}

StringMap PlayerProperties(const app::UserProfileModel& profile, const app::HudDataModel& hud) {
    // The profile is copied so that the Pin can be cleared before the text is made; the caller's
    // profile keeps its own.
    app::UserProfileModel shared = profile;
    shared.Pin.reset();
    return StringMap{{"profile", app::ToJson(shared, app::JsonMode::Engine)},
                     {"HudData", app::ToJson(hud, app::JsonMode::Engine)}};
}
}  // namespace

StringMap RoomRequests::JoinOrCreateRoom(const NullableString& lobby, const NullableString& roomName,
                                         const NullableString& plugin, const RoomOptions& options, bool isPublicRoom) {
    // Every value must be a string, so the flag becomes "True" or "False" and the options become a
    // JSON text. The table and profile inside them are JSON texts already, so the receiver has to
    // parse twice.
    return StringMap{{Key(NC::Lobby), lobby},
                     {Key(NC::RoomName), roomName},
                     {Key(NC::PluginName), plugin},
                     {Key(NC::IsPublicRoom), std::string(isPublicRoom ? "True" : "False")},
                     {Key(NC::RoomOption), app::ToJson(options)},
                     {Key(NC::Method), MethodDigits(Methods::JoinOrCreateRoom)}};
}

StringMap RoomRequests::JoinRandomRoom(const NullableString& lobby, const NullableString& plugin,
                                       const RoomOptions& options, bool isPublicRoom) {
    // Takes over all keys of JoinOrCreateRoom, with a null room name. Method then has to be
    // overwritten, from "1" to "2", or the request would ask for the other operation. A key added
    // there also appears here.
    auto map = JoinOrCreateRoom(lobby, std::nullopt, plugin, options, isPublicRoom);
    map.Set(NC::Method, MethodDigits(Methods::JoinRandomRoom));
    return map;
}

StringMap RoomRequests::JoinRoom(const NullableString& lobby, const NullableString& roomName,
                                 const NullableString& lobbyId, const NullableString& roomId,
                                 const NullableString& plugin, const RoomOptions& options) {
    // Names the room by its name and by both ids, and has no IsPublicRoom key.
    return StringMap{{Key(NC::Lobby), lobby},
                     {Key(NC::RoomName), roomName},
                     {Key(NC::LobbyId), lobbyId},
                     {Key(NC::RoomId), roomId},
                     {Key(NC::PluginName), plugin},
                     {Key(NC::RoomOption), app::ToJson(options)},
                     {Key(NC::Method), MethodDigits(Methods::JoinRoom)}};
}

StringMap RoomRequests::ReJoinRoom(const NullableString& lobbyId, const NullableString& roomId) {
    // Carries no options: the two ids and the Method "4" are the whole request.
    return StringMap{
        {Key(NC::LobbyId), lobbyId}, {Key(NC::RoomId), roomId}, {Key(NC::Method), MethodDigits(Methods::ReJoinRoom)}};
}

StringMap RoomRequests::LeaveRoom(const NullableString& lobbyId, const NullableString& roomId) {
    // The only request map here without a Method key.
    return StringMap{{Key(NC::LobbyId), lobbyId}, {Key(NC::RoomId), roomId}};
}

RoomOptions RoomRequests::ForTable(const app::TableInfoModel& table, const app::UserProfileModel& profile,
                                   const app::HudDataModel& hud) {
    RoomOptions o;
    o.MaxPlayers = table.MaxPlayer;
    o.PlayerTtl = table.PlayerTTL;
    o.EmptyRoomTtl = table.RoomTTL;
    // Properties of the table itself go here, while those of the joining player go into
    // PlayerProperties.
    o.CustomRoomProperties = StringMap{{"TableInfo", app::ToJson(table, app::JsonMode::Engine)}};
    o.PlayerProperties = PlayerProperties(profile, hud);
    return o;
}

RoomOptions RoomRequests::ForKnownRoom(const app::UserProfileModel& profile, const app::HudDataModel& hud) {
    // The three limits stay 0 and CustomRoomProperties stays without a value, as no table is
    // given; only the player's properties are filled in.
    RoomOptions o;
    o.PlayerProperties = PlayerProperties(profile, hud);
    return o;
}

}  // namespace pellino::net
