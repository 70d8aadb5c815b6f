#pragma once
// Records and small enumerations of the Ludo game screen: the turn, roll and move records (also the
// payloads of the online game events), seat positions, ranks, the screen-slot enumerations and the
// pin colours of the dice panels.
#include <string>
#include <tuple>

#include "app/Enums.h"
#include "app/models/Serialization.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::table {

using gameui::LWinningDataModel;

// Screen slot of a player's panels (slot k is paired with home area k).
enum class PositionIndex : int { _0 = 0, _1 = 1, _2 = 2, _3 = 3 };
// Side the dice-number panel's children align to.
enum class NumbersAlign : int { RIGHT = 0, LEFT = 1 };
// Side a seat's chat bubbles open to.
enum class ChatPanel : int { RIGHT = 0, LEFT = 1 };

// The pin colours as HTML colours (the same values ApplicationManager::GetColor returns).
struct BoardColor {
    static constexpr std::string_view RED = "#BC1419";
    static constexpr std::string_view GREEN = "#039543";
    static constexpr std::string_view YELLOW = "#F4D000";
    static constexpr std::string_view BLUE = "#0F95E4";
};

// A finished roll.
struct DiceRollData {
    std::string UserId;
    int Pos = 0;
    int DiceNumber = 0;
    static constexpr auto Fields() {
        using T = DiceRollData;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, DiceNumber));
    }
};

// One record of the turn order; online also the turn event.
struct LTurnModel {
    std::string UserId;
    int Pos = 0;
    int TableActionTime = 0;  // whole turn time in seconds
    int ActionTime = 0;       // remaining seconds
    bool IsWin = false;       // the player has finished
    int DiceNumber = 0;       // the number the dice will show
    bool SetTimer = false;    // online: this event starts the turn and its timer
    static constexpr auto Fields() {
        using T = LTurnModel;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Pos), PELLINO_FIELD(T, TableActionTime),
                               PELLINO_FIELD(T, ActionTime), PELLINO_FIELD(T, IsWin), PELLINO_FIELD(T, DiceNumber),
                               PELLINO_FIELD(T, SetTimer));
    }
};

// A chosen move.
struct PawnClickData {
    std::string UserId;
    int Index = 0;  // pawn id
    int DiceNumber = 0;
    int FromPos = 0;
    int ToPos = 0;  // target path index (online)
    static constexpr auto Fields() {
        using T = PawnClickData;
        return std::make_tuple(PELLINO_FIELD(T, UserId), PELLINO_FIELD(T, Index), PELLINO_FIELD(T, DiceNumber),
                               PELLINO_FIELD(T, FromPos), PELLINO_FIELD(T, ToPos));
    }
};

struct PlayerPositionModel {
    int Pos = 0;
    static constexpr auto Fields() { return std::make_tuple(PELLINO_FIELD(PlayerPositionModel, Pos)); }
};

struct PlayerRankModel {
    std::string UserId;
    int Rank = 0;  // 0 = no rank
    static constexpr auto Fields() {
        return std::make_tuple(PELLINO_FIELD(PlayerRankModel, UserId), PELLINO_FIELD(PlayerRankModel, Rank));
    }
};

// A seat being vacated.
struct PlayerInfoModel {
    std::string UserId;
    int Pos = -1;
    static constexpr auto Fields() {
        return std::make_tuple(PELLINO_FIELD(PlayerInfoModel, UserId), PELLINO_FIELD(PlayerInfoModel, Pos));
    }
};

// An in-game message: MsgType "Flash" is a toast, anything else the waiting toast.
struct MsgModel {
    std::string MsgType;
    std::string Msg;
    static constexpr auto Fields() {
        return std::make_tuple(PELLINO_FIELD(MsgModel, MsgType), PELLINO_FIELD(MsgModel, Msg));
    }
};

}  // namespace pellino::table
