/*
 * Filters a seat's pawns by the roll, decides whether what remains is a real choice, and lists the
 * cells a pawn walks over; nothing is stored, so ids from the search are passed on to the choice
 * test.
 */
#include "game/ludo/rules/MoveRules.h"

#include <algorithm>

namespace pellino::ludo::rules {

bool IsPawnMovable(const PawnState& pawn, int roll) {
    if (pawn.IsWin || roll < 1 || roll > 6) return false;
    if (pawn.Position == HomePosition) return roll == OpeningRoll;
    // A pawn at 52 has 4 cells left, so 1 to 4 move it and 5 does not.
    return pawn.Position >= 0 && TotalPosition - pawn.Position >= roll;
}

std::vector<int> MovablePawns(std::span<const PawnState> pawns, int roll) {
    std::vector<int> ids;
    ids.reserve(pawns.size());
    for (const auto& p : pawns)
        if (IsPawnMovable(p, roll)) ids.push_back(p.Id);
    return ids;
}

bool IsSingleChoice(std::span<const PawnState> pawns, std::span<const int> movableIds) {
    if (movableIds.size() == 1) return true;
    if (movableIds.empty()) return false;
    auto positionOf = [&](int id) {
        for (const auto& p : pawns)
            if (p.Id == id) return p.Position;
        return HomePosition;
    };
    int onPath = 0;
    const int first = positionOf(movableIds.front());
    bool sameCell = true;
    for (int id : movableIds) {
        const int pos = positionOf(id);
        if (pos != HomePosition) ++onPath;
        if (pos != first) sameCell = false;
    }
    // Pawns all at home share a position but leave onPath at 0, so a 6 with several of them is no
    // single choice.
    return onPath > 1 && sameCell;
}

std::vector<int> StepsOfMove(int from, int roll) {
    if (from == HomePosition) return {0};
    std::vector<int> steps;
    steps.reserve(static_cast<std::size_t>(roll > 0 ? roll : 0));
    for (int i = from + 1; i <= std::min(from + roll, TotalPosition); ++i) steps.push_back(i);
    return steps;
}

}  // namespace pellino::ludo::rules
