#pragma once
// GameObserver: what a game reports as it happens, for whole-game simulations, traces and tests.
// A turn source calls it at the moment each outcome is decided (the same calls whether a screen
// animates the game or nothing does); every method has an empty default.
// Ludo positions are path indices of the mover's colour (-1 = home); Snakes and Ladders positions are
// 0-based cell indexes (-1 = waiting in the start area) and each seat has one pawn, number 0.
#include <string>
#include <vector>

#include "app/Enums.h"
#include "game/ui/GameUiRecords.h"

namespace pellino::table {

struct SeatInfo {
    int Pos = 0;
    std::string UserId;
    std::string Name;
    bool IsBot = false;
    app::PinColor Color = app::PinColor::red;
};

struct GameObserver {
    virtual ~GameObserver() = default;
    // The players were applied and the start countdown begins.
    virtual void OnGameStart(const std::vector<SeatInfo>& /*seats*/) {}
    // A turn is handed to the seat at `pos`; `dice` is the number fixed for its roll.
    virtual void OnTurn(int /*pos*/, int /*dice*/) {}
    // The seat's roll has finished.
    virtual void OnRoll(int /*pos*/, int /*dice*/) {}
    // A pawn moves: from = -1 for an opening; to = where it lands.
    virtual void OnMove(int /*pos*/, int /*pawn*/, int /*from*/, int /*to*/) {}
    // The mover at `pos` captured pawn `pawn` of the seat at `victimPos`; `at` is the captured pawn's
    // index on its own colour's path (where it stood). Never called in Snakes and Ladders.
    virtual void OnCapture(int /*pos*/, int /*victimPos*/, int /*pawn*/, int /*at*/) {}
    // After a move that ended on a snake head or a ladder foot: kind is "snake" (from = head,
    // to = tail) or "ladder" (from = foot, to = top). Snakes and Ladders only.
    virtual void OnSlide(int /*pos*/, int /*from*/, int /*to*/, const std::string& /*kind*/) {}
    // The seat finished with this rank.
    virtual void OnRank(int /*pos*/, int /*rank*/) {}
    // The game is over; the result rows.
    virtual void OnGameEnd(const std::vector<gameui::LWinningDataModel>& /*results*/) {}
};

}  // namespace pellino::table
