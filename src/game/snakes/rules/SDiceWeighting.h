#pragma once
// The weighted dice of games on the device.
//
// Every draw takes a uniformly random entry among all but the LAST entry of
// one of two lists. While a seat's pawn is on the board (and not finished) it
// always draws from the low list (a six 1 time in 10) and the draw is not
// counted. Otherwise (pawn waiting, or no seat) the draw is counted: after
// three counted draws in a row without a six the six-rich list is used (a six
// 4 times in 9), until a six resets the count.
#include <array>
#include <string>

#include "game/rules/DiceStatistics.h"
#include "game/rules/Random.h"

namespace pellino::snakes {

using pellino::rules::DiceInfoData;
using pellino::rules::RandomFn;

class SDiceWeighting {
public:
    static constexpr std::array<int, 11> LowList{1, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5};
    static constexpr std::array<int, 10> SixRichList{6, 1, 4, 6, 5, 6, 6, 2, 3, 6};
    static constexpr int SixRichAfter = 3;

    // Updates `info` and returns 1..6.
    static int GetDiceValue(DiceInfoData& info, bool pawnInPlay, const RandomFn& random);
};

}  // namespace pellino::snakes
