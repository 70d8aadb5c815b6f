/*
 * Checks which pawns a roll may move, whether the move needs asking, and where it leads. The table
 * passes the list from MovablePawns straight into IsSingleChoice, as a turn would use the two
 * together. Positions run from -1 at home over 0, the first path cell, to 56 in the win box.
 */
#include "game/ludo/rules/MoveRules.h"

#include <gtest/gtest.h>

namespace pellino::ludo::rules {
namespace {

std::array<PawnState, 4> Seat(int a, int b, int c, int d) {
    std::array<PawnState, 4> s{};
    const int pos[4] = {a, b, c, d};
    // The won flag follows from the position, so a case sets it just by placing a pawn on 56.
    for (int i = 0; i < 4; ++i) s[i] = PawnState{i, pos[i], pos[i] == TotalPosition};
    return s;
}

TEST(MoveRules, MovablePawnsTable) {
    struct Case {
        const char* name;
        std::array<PawnState, 4> seat;
        int roll;
        std::vector<int> movable;
        bool single;
    } cases[] = {
        {"six, all home: all four, no shortcut", Seat(-1, -1, -1, -1), 6, {0, 1, 2, 3}, false},
        {"non-six, all home: nothing", Seat(-1, -1, -1, -1), 5, {}, false},
        {"six, one home and three won", Seat(56, -1, 56, 56), 6, {1}, true},
        {"exact count into the win box", Seat(53, -1, -1, -1), 3, {0}, true},
        {"too far for the win box", Seat(53, -1, -1, -1), 4, {}, false},
        {"54 with 2 enters", Seat(54, -1, -1, -1), 2, {0}, true},
        {"54 with 3 cannot", Seat(54, -1, -1, -1), 3, {}, false},
        {"a block moves without asking", Seat(10, 10, -1, -1), 3, {0, 1}, true},
        {"block plus home pawn on a six asks", Seat(10, 10, -1, 56), 6, {0, 1, 2}, false},
        {"two cells ask", Seat(10, 12, -1, -1), 3, {0, 1}, false},
        {"six opens and moves", Seat(5, -1, 51, 56), 6, {0, 1}, false},
    };
    for (const auto& c : cases) {
        const auto movable = MovablePawns(c.seat, c.roll);
        EXPECT_EQ(movable, c.movable) << c.name;
        // One choice is not the same as one pawn: two pawns on 10 with a 3 list {0, 1} and still
        // count as single. A home pawn that the six can open makes it a real choice again.
        EXPECT_EQ(IsSingleChoice(c.seat, movable), c.single) << c.name;
    }
}

TEST(MoveRules, StepsAndTargets) {
    EXPECT_EQ(StepsOfMove(10, 4), (std::vector<int>{11, 12, 13, 14}));
    // Leaving home is one step onto cell 0, not six steps.
    EXPECT_EQ(StepsOfMove(-1, 6), (std::vector<int>{0}));
    EXPECT_EQ(TargetPosition(-1, 6), 0);
    EXPECT_EQ(TargetPosition(54, 2), 56);
    EXPECT_FALSE(IsPawnMovable(PawnState{0, 56, true}, 1));
    // 3 plus 7 would still fit on the path, so the refusal comes from 7 not being a dice number.
    EXPECT_FALSE(IsPawnMovable(PawnState{0, 3, false}, 7));
}

}  // namespace
}  // namespace pellino::ludo::rules
