/*
 * Checks who plays next and how the final table is ranked. During a turn TurnFlags gathers the
 * reasons for an extra turn: a six that could move, a capture, a pawn reaching the win box.
 * DecideSamePlayer then turns them into one answer and clears up for the next roll.
 * BuildResultRows comes into play at the end, giving unranked seats the last rank before sorting.
 */
#include "game/ludo/rules/TurnRules.h"

#include <gtest/gtest.h>

#include "game/ludo/rules/RankRules.h"

namespace pellino::ludo::rules {
namespace {

TEST(TurnFlags, ExtraTurnRules) {
    struct Case {
        const char* name;
        bool six, bite, winBox;
        int sixCount;
        bool finished;
        bool same;
    } cases[] = {
        {"six", true, false, false, 1, false, true},
        {"capture", false, true, false, 0, false, true},
        {"win box", false, false, true, 0, false, true},
        {"capture with a six is one extra turn", true, true, false, 1, false, true},
        {"plain move", false, false, false, 0, false, false},
        {"finished player", false, true, true, 0, true, false},
        {"three sixes", true, false, false, 3, false, false},
    };
    for (const auto& c : cases) {
        TurnFlags f{c.six, c.bite, c.winBox, c.sixCount};
        EXPECT_EQ(f.DecideSamePlayer(c.finished), c.same) << c.name;
        // The decision uses up the capture and win box flags whatever the answer, so neither can
        // earn a second extra turn.
        EXPECT_FALSE(f.IsPlayerBite) << c.name;
        EXPECT_FALSE(f.IsPlayerPawnInWinBox) << c.name;
        // The count of sixes lives on only while the same player goes on; the next player must
        // start from 0.
        EXPECT_EQ(f.Player6Count, c.same ? c.sixCount : 0) << c.name;
    }
}

TEST(TurnFlags, RollsCountSixesAndANonSixClearsEverything) {
    TurnFlags f;
    EXPECT_FALSE(f.OnDiceRolled(6));
    f.OnMovesSearched(6, true);
    EXPECT_TRUE(f.IsPlayerGet6);
    EXPECT_FALSE(f.OnDiceRolled(6));
    // The count goes 1, 2, 3 over these calls, and true on the third means the turn is lost.
    EXPECT_TRUE(f.OnDiceRolled(6));
    // Start with everything set, so that the 4 has something to clear.
    f = TurnFlags{true, true, true, 2};
    EXPECT_FALSE(f.OnDiceRolled(4));
    EXPECT_EQ(f.Player6Count, 0);
    EXPECT_FALSE(f.IsPlayerGet6 || f.IsPlayerBite || f.IsPlayerPawnInWinBox);
    f.OnMovesSearched(6, false);  // a six with nothing to move gives no extra turn
    EXPECT_FALSE(f.IsPlayerGet6);
}

TEST(RankRules, UnrankedSeatTakesMaxPlayerAndRowsSortByRank) {
    const std::vector<RankedSeat> seats = {{"d", "D", 3, 1}, {"a", "A", 0, 0}, {"b", "B", 1, 3}, {"c", "C", 2, 2}};
    const auto rows = BuildResultRows(seats, 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].UserId, "d");
    EXPECT_EQ(rows[1].UserId, "c");
    EXPECT_EQ(rows[2].UserId, "b");
    EXPECT_EQ(rows[3].UserId, "a");
    EXPECT_EQ(rows[3].Rank, 4);
    // Equal ranks (two unranked seats) keep seat order.
    const auto tied = BuildResultRows(std::vector<RankedSeat>{{"z", "", 2, 0}, {"y", "", 0, 0}, {"x", "", 1, 1}}, 2);
    // Both unranked seats get rank 2. The input lists z first, but y sits at seat 0 and z at seat
    // 2, so the seat number decides and not the list order.
    EXPECT_EQ(tied[0].UserId, "x");
    EXPECT_EQ(tied[1].UserId, "y");
    EXPECT_EQ(tied[2].UserId, "z");
}

}  // namespace
}  // namespace pellino::ludo::rules
