#include "game/snakes/rules/SDiceWeighting.h"

namespace pellino::snakes {

int SDiceWeighting::GetDiceValue(DiceInfoData& info, bool pawnInPlay, SRandom& random) {
    ++info.TurnCount;
    const bool counted = !pawnInPlay;
    int value = 0;
    if (counted && info.LastNon6Turn >= SixRichAfter)
        value = SixRichList[random.NextIndex(static_cast<int>(SixRichList.size()) - 1)];
    else
        value = LowList[random.NextIndex(static_cast<int>(LowList.size()) - 1)];
    if (value == 6) {
        ++info.SixCount;
        info.LastNon6Turn = 0;
    } else if (counted) {
        ++info.LastNon6Turn;
    }
    return value;
}

}  // namespace pellino::snakes
