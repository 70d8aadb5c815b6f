#pragma once

#include <string_view>

#include "app/models/HudDataModel.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "net/wire/RoomRecords.h"

namespace pellino::net {

// The bodies of the room operations, keys in the order the server reads them. All values are
// strings; the room options travel as their JSON text.
struct RoomRequests {
    // A named room, created when it does not exist ("Method" "1").
    static StringMap JoinOrCreateRoom(const NullableString& lobby, const NullableString& roomName,
                                      const NullableString& plugin, const RoomOptions& options, bool isPublicRoom);
    // Any room of a lobby, made when none is open ("roomName" null, "Method" "2").
    static StringMap JoinRandomRoom(const NullableString& lobby, const NullableString& plugin,
                                    const RoomOptions& options, bool isPublicRoom);
    // A known room by its ids ("Method" "3").
    static StringMap JoinRoom(const NullableString& lobby, const NullableString& roomName,
                              const NullableString& lobbyId, const NullableString& roomId, const NullableString& plugin,
                              const RoomOptions& options);
    // Back into a room after a reconnection ("Method" "4").
    static StringMap ReJoinRoom(const NullableString& lobbyId, const NullableString& roomId);
    static StringMap LeaveRoom(const NullableString& lobbyId, const NullableString& roomId);

    // Options of a matchmaking or named join: the table's limits, the table record and the
    // player's profile and panel statistics, each in the engine form. The profile travels
    // without its PIN: room members have no use for it.
    static RoomOptions ForTable(const app::TableInfoModel& table, const app::UserProfileModel& profile,
                                const app::HudDataModel& hud);
    // Options of a join of a known room: only the player properties.
    static RoomOptions ForKnownRoom(const app::UserProfileModel& profile, const app::HudDataModel& hud);
};

}  // namespace pellino::net
