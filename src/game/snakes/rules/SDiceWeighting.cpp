/*
 * Draws one weighted dice value and updates the seat's counters, which decide the list used for
 * later draws.
 */
#include "game/snakes/rules/SDiceWeighting.h"

namespace pellino::snakes {

int SDiceWeighting::GetDiceValue(DiceInfoData& info, bool pawnInPlay, const RandomFn& random) {
    ++info.TurnCount;
    const bool counted = !pawnInPlay;
    int value = 0;
    if (counted && info.LastNon6Turn >= SixRichAfter)
        value = SixRichList[static_cast<std::size_t>(random(0, static_cast<int>(SixRichList.size()) - 1))];
    else
        value = LowList[static_cast<std::size_t>(random(0, static_cast<int>(LowList.size()) - 1))];
    // A six clears the streak even when the pawn is in play, although other in-play draws leave it
    // unchanged.
    if (value == 6) {
        ++info.SixCount;
        info.LastNon6Turn = 0;
    } else if (counted) {
        ++info.LastNon6Turn;
    }
    return value;
}

}  // namespace pellino::snakes
