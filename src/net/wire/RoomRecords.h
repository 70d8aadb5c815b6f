#pragma once

#include <optional>

#include "app/models/Serialization.h"
#include "net/wire/NetEnums.h"

namespace pellino::net {

using app::NullableString;
using app::RawJson;
using app::StringMap;

// The envelope of every server call, call reply and game event. Client messages carry the
// active room's ids (null outside a room), a null Message and a false Status.
struct BaseDataModel {
    RequestType Type = RequestType::RPC;
    NullableString RoomId;
    NullableString LobbyId;
    NullableString Method;  // call name, or an event's code in decimal digits
    NullableString Message;
    RawJson Data;
    bool Status = false;
    int ActionCode = 0;

    static constexpr auto Fields() {
        using T = BaseDataModel;
        return std::make_tuple(PELLINO_FIELD(T, Type), PELLINO_FIELD(T, RoomId), PELLINO_FIELD(T, LobbyId),
                               PELLINO_FIELD(T, Method), PELLINO_FIELD(T, Message), PELLINO_FIELD(T, Data),
                               PELLINO_FIELD(T, Status), PELLINO_FIELD(T, ActionCode));
    }
};

// A message to everybody in the room (chat, emoji).
struct BroadcastDataModel {
    NullableString RoomId;
    NullableString LobbyId;
    NullableString Method;
    RawJson Data;

    static constexpr auto Fields() {
        using T = BroadcastDataModel;
        return std::make_tuple(PELLINO_FIELD(T, RoomId), PELLINO_FIELD(T, LobbyId), PELLINO_FIELD(T, Method),
                               PELLINO_FIELD(T, Data));
    }
};

// The user announcement sent after every login and reconnection.
struct Actor {
    NullableString UserId;
    NullableString IpAddress;  // the device's public address
    double Lat = 0;
    double Long = 0;
    NullableString DeviceId;

    static constexpr auto Fields() {
        using T = Actor;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, IpAddress), PELLINO_FIELD(T, Lat),
                               PELLINO_FIELD(T, Long), PELLINO_FIELD(T, DeviceId));
    }
};

// The reply to a user announcement.
struct LobbyInfo {
    NullableString Msg;
    NullableString LobbyId;

    static constexpr auto Fields() {
        using T = LobbyInfo;
        return std::make_tuple(PELLINO_FIELD(T, Msg), PELLINO_FIELD(T, LobbyId));
    }
};

// The reply to room operations, and the client's record of the room it is in.
struct RoomInfo {
    NullableString Msg;
    NullableString LobbyId;
    NullableString RoomId;

    static constexpr auto Fields() {
        using T = RoomInfo;
        return std::make_tuple(PELLINO_FIELD(T, Msg), PELLINO_FIELD(T, LobbyId), PELLINO_FIELD(T, RoomId));
    }
};

// Options sent with a room join. The map values "TableInfo", "profile" and "HudData" are JSON
// texts of the engine form (enum numbers, null strings as "").
struct RoomOptions {
    int MaxPlayers = 0;
    int PlayerTtl = 0;
    int EmptyRoomTtl = 0;
    std::optional<StringMap> CustomRoomProperties;
    std::optional<StringMap> PlayerProperties;

    static constexpr auto Fields() {
        using T = RoomOptions;
        return std::make_tuple(PELLINO_FIELD(T, MaxPlayers), PELLINO_FIELD(T, PlayerTtl),
                               PELLINO_FIELD(T, EmptyRoomTtl), PELLINO_FIELD(T, CustomRoomProperties),
                               PELLINO_FIELD(T, PlayerProperties));
    }
};

}  // namespace pellino::net
