#pragma once

// When the same player goes again (the turn rotation itself is game/rules/TurnOrder).
//
// The same player goes again after a 6 that moved a pawn, a capture or a pawn entering the win box,
// unless that move finished the player or the player has rolled three sixes in a row; a non-six roll
// clears the six count and the flags, and passing the turn clears them too.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"
#include "game/rules/TurnOrder.h"

namespace pellino::ludo::rules {

using pellino::rules::TurnOrder;
using pellino::rules::TurnRecord;

// The per-turn flags of the current player.
struct TurnFlags {
    bool IsPlayerGet6 = false;
    bool IsPlayerBite = false;
    bool IsPlayerPawnInWinBox = false;
    int Player6Count = 0;

    // A roll has finished. Returns true when it is the third six in a row: the turn passes, nothing moves.
    bool OnDiceRolled(int dice);
    // The movable pawns were searched for the roll (before a move is chosen).
    void OnMovesSearched(int dice, bool anyMovable);
    // Decides the next turn: true = the same player again (bite and win-box flags are then cleared);
    // false = the next player (everything is cleared).
    bool DecideSamePlayer(bool currentPlayerFinished);
    void Reset() { *this = TurnFlags{}; }
};

}  // namespace pellino::ludo::rules
