/*
 * Checks who moves next: the order runs by position, wraps round, and passes over players marked
 * as won or absent.
 */
#include "game/rules/TurnOrder.h"

#include <gtest/gtest.h>

namespace pellino::rules {
namespace {

TEST(TurnOrder, CyclesInAscendingPositionAndSkipsFinishedPlayers) {
    TurnOrder order({{"c", 2}, {"a", 0}});
    std::vector<int> seen;
    std::optional<int> last;
    for (int i = 0; i < 4; ++i) {
        last = order.Next(last)->Pos;
        seen.push_back(*last);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 0, 2}));

    TurnOrder four({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    EXPECT_EQ(four.Next(std::nullopt)->Pos, 0);
    four.Find(1)->IsWin = true;
    four.Find(3)->IsAbsent = true;
    EXPECT_EQ(four.Next(0)->Pos, 2);
    EXPECT_EQ(four.Next(2)->Pos, 0);
    four.Find(0)->IsWin = true;
    four.Find(2)->IsWin = true;
    // Position 3 is absent and the rest have won, so there is no next player and the result is
    // empty.
    EXPECT_FALSE(four.Next(0));
}

}  // namespace
}  // namespace pellino::rules
