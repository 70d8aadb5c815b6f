/*
 * Draws a player's next dice number from one of five weighted lists and keeps the counters that
 * steer later draws. GetDiceValue counts the turn first, lets ChooseDiceList pick a list from that
 * record and from whether a pawn is out, then books the result for the next draw.
 */
#include "game/ludo/rules/DiceRules.h"

#include <algorithm>
#include <array>

namespace pellino::ludo::rules {

namespace {

// With the last entry left out, sixes make up 6 of 11 entries here, 4 of 9 in B, 2 of 7 in C, 2 of
// 6 in D and 1 of 10 in E.
constexpr std::array<int, 12> ListA = {6, 6, 4, 6, 5, 6, 6, 1, 6, 2, 3, 6};
constexpr std::array<int, 10> ListB = {6, 4, 6, 5, 6, 1, 6, 2, 3, 6};
constexpr std::array<int, 8> ListC = {1, 6, 2, 4, 6, 5, 3, 6};
constexpr std::array<int, 7> ListD = {2, 6, 5, 1, 4, 6, 3};
constexpr std::array<int, 11> ListE = {1, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5};

}  // namespace

std::span<const int> DiceListEntries(DiceList list) {
    switch (list) {
        case DiceList::A: return ListA;
        case DiceList::B: return ListB;
        case DiceList::C: return ListC;
        case DiceList::D: return ListD;
        case DiceList::E: return ListE;
    }
    return ListB;
}

DiceList ChooseDiceList(const DiceInfoData& info, bool pawnOut) {
    if (!pawnOut) return info.LastNon6Turn >= 3 ? DiceList::A : DiceList::B;
    // 3 sixes in 20 turns give 15 and list D; 4 give 20 and list E.
    const int rate = info.TurnCount > 0 ? info.SixCount * 100 / info.TurnCount : 0;
    const auto r = static_cast<float>(rate);
    if (r == 0.0f) return DiceList::B;
    if (r <= 5.0f) return DiceList::C;
    if (r <= 15.0f) return DiceList::D;
    return DiceList::E;
}

int DiceStatistics::GetDiceValue(const std::string& userId, std::optional<SeatPawnSummary> seat,
                                 const RandomFn& random) {
    DiceInfoData& info = For(userId);
    ++info.TurnCount;

    int share = 0;
    if (seat) {
        const int left = 4 - seat->Won;
        share = left > 0 ? seat->Open * 100 / left : 0;
    }
    const bool counting = !(seat && share != 0);
    const auto entries = DiceListEntries(ChooseDiceList(info, !counting));
    const int index = random(0, static_cast<int>(entries.size()) - 1);
    const int result = entries[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(entries.size()) - 2))];

    if (result == 6) {
        ++info.SixCount;
        info.LastNon6Turn = 0;
    } else if (counting) {
        ++info.LastNon6Turn;
    }
    return result;
}

}  // namespace pellino::ludo::rules
