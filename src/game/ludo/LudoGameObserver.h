#pragma once
// LudoGameObserver: what a Ludo game on the device reports as it happens, for whole-game simulations,
// traces and tests. The controller calls it from its own operations at the moment each thing happens;
// every method has an empty default. Positions are path indices of the mover's colour (-1 = home).
#include <string>
#include <vector>

#include "app/Enums.h"
#include "game/ludo/LudoModels.h"

namespace pellino::ludo {

struct LudoSeatInfo {
    int Pos = 0;
    std::string UserId;
    std::string Name;
    bool IsBot = false;
    app::PinColor Color = app::PinColor::red;
};

struct LudoGameObserver {
    virtual ~LudoGameObserver() = default;
    // The players were applied and the start countdown begins.
    virtual void OnGameStart(const std::vector<LudoSeatInfo>& /*seats*/) {}
    // A turn is handed to the seat at `pos`; `dice` is the number fixed for its roll.
    virtual void OnTurn(int /*pos*/, int /*dice*/) {}
    // The seat's roll has finished.
    virtual void OnRoll(int /*pos*/, int /*dice*/) {}
    // A pawn starts a move: from = -1 for an opening; to = the path index it will land on.
    virtual void OnMove(int /*pos*/, int /*pawn*/, int /*from*/, int /*to*/) {}
    // The mover at `pos` captured pawn `pawn` of the seat at `victimPos`; `at` is the captured pawn's
    // index on its own colour's path (where it stood).
    virtual void OnCapture(int /*pos*/, int /*victimPos*/, int /*pawn*/, int /*at*/) {}
    // The seat finished with this rank.
    virtual void OnRank(int /*pos*/, int /*rank*/) {}
    // The game is over; the result rows as the result dialog shows them.
    virtual void OnGameEnd(const std::vector<LWinningDataModel>& /*results*/) {}
};

}  // namespace pellino::ludo
