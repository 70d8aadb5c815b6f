#pragma once

// The weighted dice of games on the device, and the three-sixes rule.
//
// Once per turn, before the player rolls, the number is drawn for the player:
//  1. The player's statistics record (found by user id or made new) counts one more turn.
//  2. With a seat: share = open * 100 / (4 - won) (whole numbers; 0 when all four are won), where open
//     counts pawns on the path and not won.
//  3. A pawn out (share != 0): six rate = sixes * 100 / turns (whole numbers, compared as floats):
//     0 -> list B, <= 5 -> C, <= 15 -> D, above -> E. No pawn out (or no seat): "counting" mode, list A
//     after 3 or more non-six draws in a row, else list B.
//  4. An index is drawn from 0 to length - 2: the last entry of a list is never drawn.
//  5. A six counts a six and resets the non-six run; another number extends the run only in counting mode.
// Three sixes in a row end the turn without a move.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/rules/DiceStatistics.h"
#include "game/rules/Random.h"

namespace pellino::ludo::rules {

using pellino::rules::DiceInfoData;
using pellino::rules::RandomFn;
using pellino::rules::SeededRandom;

enum class DiceList { A, B, C, D, E };

// Entries of a list, in order (the last one is never drawn).
std::span<const int> DiceListEntries(DiceList list);

// The list for a player whose TurnCount already counts this turn.
DiceList ChooseDiceList(const DiceInfoData& info, bool pawnOut);

// Pawns of the player's seat as the draw sees them.
struct SeatPawnSummary {
    int Open = 0;  // on the path (position >= 0) and not won
    int Won = 0;
};

// The statistics of every player of one game and the draw itself.
class DiceStatistics : public pellino::rules::DiceStatistics {
public:
    // Draws the number of the player's next roll and updates the player's statistics. `seat` is
    // nullopt when the player has no seat.
    int GetDiceValue(const std::string& userId, std::optional<SeatPawnSummary> seat, const RandomFn& random);
};

}  // namespace pellino::ludo::rules
