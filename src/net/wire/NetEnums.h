#pragma once

#include "app/Enums.h"

namespace pellino::net {

// Kind of an envelope: a server call (and its reply) or a numbered game event.
enum class RequestType : int { RPC = 0, EVENT = 1 };
// What the network watch reports when the device's reachability changes.
enum class InternetState : int { Connect = 0, Disconnect = 1 };
// The room server's hubs; the member name is the hub's name.
enum class Hubs : int { Event = 0 };
// The room operation of a join request, sent as the decimal digits of the value.
enum class Methods : int { JoinOrCreateRoom = 1, JoinRandomRoom = 2, JoinRoom = 3, ReJoinRoom = 4, SwitchRoom = 5 };
// How the game scene enters a room: matchmaking, a known room (sends nothing), or a new named room.
enum class GameJoinMode : int { RandomJoin = 0, Join = 1, CreateAndJoin = 2 };

}  // namespace pellino::net

namespace pellino::app {
PELLINO_ENUM_TRAITS(net::RequestType, PELLINO_M(RPC), PELLINO_M(EVENT));
PELLINO_ENUM_TRAITS(net::InternetState, PELLINO_M(Connect), PELLINO_M(Disconnect));
PELLINO_ENUM_TRAITS(net::Hubs, PELLINO_M(Event));
PELLINO_ENUM_TRAITS(net::Methods, PELLINO_M(JoinOrCreateRoom), PELLINO_M(JoinRandomRoom), PELLINO_M(JoinRoom),
                    PELLINO_M(ReJoinRoom), PELLINO_M(SwitchRoom));
PELLINO_ENUM_TRAITS(net::GameJoinMode, PELLINO_M(RandomJoin), PELLINO_M(Join), PELLINO_M(CreateAndJoin));
}  // namespace pellino::app
