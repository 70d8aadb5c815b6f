#pragma once
// The payloads of a room table's events and broadcasts as the client decodes them (member names are
// the JSON names; members a record does not have are ignored, missing ones keep their defaults).
// The turn, roll, move, seat and message records are in TableModels.h; the seat record is
// app::LPlayerData and a result row gameui::LWinningDataModel.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/Enums.h"
#include "app/models/LPlayerData.h"
#include "app/models/Serialization.h"

namespace pellino::table {

// The ten emoji a player can throw at another seat (frames under "Emoji/<name>_emoji").
enum class Emoji : int { Like = 0, Kiss = 1, Angry = 2, Claping = 3, Cry = 4, Music = 5, Smile = 6, Oops = 7, Smoking = 8, Tea = 9 };

}  // namespace pellino::table

namespace pellino::app {
PELLINO_ENUM_TRAITS(::pellino::table::Emoji, PELLINO_M(Like), PELLINO_M(Kiss), PELLINO_M(Angry), PELLINO_M(Claping),
                    PELLINO_M(Cry), PELLINO_M(Music), PELLINO_M(Smile), PELLINO_M(Oops), PELLINO_M(Smoking),
                    PELLINO_M(Tea));
}  // namespace pellino::app

namespace pellino::table {

// How many turns a seat has missed.
struct TurnSkipDataModel {
    std::string UserId;
    int Pos = 0;
    int TurnSkiped = 0;
    static constexpr auto Fields() {
        using T = TurnSkipDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, TurnSkiped));
    }
};

// The pawn-selection countdown of a seat after its roll (IsJoiner: sent to a user who just came back).
struct PawnSelectenTimeDataModel {
    std::string UserId;
    int Pos = 0;
    int TableActionTime = 0;
    int ActionTime = 0;
    int DiceNumber = 0;
    bool IsJoiner = false;
    static constexpr auto Fields() {
        using T = PawnSelectenTimeDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, TableActionTime),
                               PELLINO_FIELD(T, ActionTime), PELLINO_FIELD(T, DiceNumber), PELLINO_FIELD(T, IsJoiner));
    }
};

// The pawns of one seat (board synchronisation).
struct SyncGameDataModel {
    std::string UserId;
    int Pos = 0;
    std::vector<app::LPawnDataModel> PawnData;
    static constexpr auto Fields() {
        using T = SyncGameDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, PawnData));
    }
};

// Even/odd uses left, the user's new chip balance and whether buying is still allowed.
struct EvenOddDataModel {
    std::string UserId;
    int EOCount = 0;
    std::int64_t Coins = 0;
    bool IsCanBuyEO = false;
    static constexpr auto Fields() {
        using T = EvenOddDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, EOCount), PELLINO_FIELD(T, Coins),
                               PELLINO_FIELD(T, IsCanBuyEO));
    }
};

// A seat's ready state.
struct ReadyDataModel {
    std::string UserId;
    bool IsReady = false;
    static constexpr auto Fields() {
        using T = ReadyDataModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, IsReady));
    }
};

// The server's id of this game.
struct HandIdDataModel {
    std::string HandId;
    static constexpr auto Fields() { return std::make_tuple(PELLINO_FIELD(HandIdDataModel, HandId)); }
};

// A private table's join code and the seconds left to wait for players (also a public table's wait).
struct PrivateGameDataModel {
    std::string RoomCode;
    int ActionTime = 0;
    static constexpr auto Fields() {
        using T = PrivateGameDataModel;
        return std::make_tuple(PELLINO_FIELD(T, RoomCode), PELLINO_FIELD(T, ActionTime));
    }
};

// A chat message ("ChatMessage" broadcast).
struct ChatModel {
    std::string UserId;
    std::string Message;
    static constexpr auto Fields() {
        using T = ChatModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Message));
    }
};

// An emoji thrown from one seat to another ("SendEmoji" broadcast).
struct EmojiDataModel {
    std::string FromUserId;
    std::string ToUserId;
    int ToUserPosition = 0;
    Emoji emojiType = Emoji::Like;
    static constexpr auto Fields() {
        using T = EmojiDataModel;
        return std::make_tuple(PELLINO_FIELD(T, FromUserId), PELLINO_FIELD(T, ToUserId),
                               PELLINO_FIELD(T, ToUserPosition), PELLINO_FIELD(T, emojiType));
    }
};

}  // namespace pellino::table
