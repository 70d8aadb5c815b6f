/*
 * Tracks what earns an extra turn, expecting the roll first, then the pawn search, then the move's
 * flags, then the decision.
 */
#include "game/ludo/rules/TurnRules.h"

#include <algorithm>

namespace pellino::ludo::rules {

bool TurnFlags::OnDiceRolled(int dice) {
    if (dice == 6) {
        ++Player6Count;
    } else {
        Player6Count = 0;
        IsPlayerGet6 = IsPlayerBite = IsPlayerPawnInWinBox = false;
    }
    return Player6Count >= Player6MaxLimit;
}

void TurnFlags::OnMovesSearched(int dice, bool anyMovable) {
    IsPlayerGet6 = dice == 6 && anyMovable;
    // A capture must be recorded after this call, or it is wiped and earns no extra turn.
    IsPlayerBite = false;
}

bool TurnFlags::DecideSamePlayer(bool currentPlayerFinished) {
    if ((IsPlayerGet6 || IsPlayerBite || IsPlayerPawnInWinBox) && !currentPlayerFinished &&
        Player6Count < Player6MaxLimit) {
        IsPlayerPawnInWinBox = false;
        IsPlayerBite = false;
        return true;
    }
    Reset();
    return false;
}

}  // namespace pellino::ludo::rules
