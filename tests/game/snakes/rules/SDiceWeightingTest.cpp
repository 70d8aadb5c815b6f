#include "game/snakes/rules/SDiceWeighting.h"

#include <gtest/gtest.h>

#include <map>

#include "ScriptedRandom.h"
#include "game/rules/Random.h"

namespace pellino::snakes {
namespace {

using test::ScriptedRandom;

TEST(SDiceWeighting, NeverDrawsTheLastEntryOfAList) {
    ScriptedRandom r({100, 100});
    const auto rf = r.Fn();
    DiceInfoData waiting{"u", 0, 0, 3};
    // Index clamps to count - 1 of the drawable range: the second-last entries.
    EXPECT_EQ(SDiceWeighting::GetDiceValue(waiting, false, rf), 3);  // six-rich list [8]
    DiceInfoData inPlay{"u", 0, 0, 0};
    EXPECT_EQ(SDiceWeighting::GetDiceValue(inPlay, true, rf), 6);  // low list [9]
    EXPECT_EQ(r.lastCounts, (std::vector<int>{9, 10}));
}

TEST(SDiceWeighting, WaitingPawnSwitchesToTheSixRichListAfterThreeCountedMisses) {
    // Index 0 is 1 in the low list and 6 in the six-rich list.
    ScriptedRandom r({0, 0, 0, 0, 0});
    const auto rf = r.Fn();
    DiceInfoData d{"u"};
    const int expected[] = {1, 1, 1, 6, 1};
    const int non6After[] = {1, 2, 3, 0, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(SDiceWeighting::GetDiceValue(d, false, rf), expected[i]) << i;
        EXPECT_EQ(d.LastNon6Turn, non6After[i]) << i;
    }
    EXPECT_EQ(d.TurnCount, 5);
    EXPECT_EQ(d.SixCount, 1);
}

TEST(SDiceWeighting, PawnInPlayAlwaysDrawsLowAndIsNotCounted) {
    ScriptedRandom r({0, 9});
    const auto rf = r.Fn();
    DiceInfoData d{"u", 7, 0, 5};
    EXPECT_EQ(SDiceWeighting::GetDiceValue(d, true, rf), 1);
    EXPECT_EQ(d.LastNon6Turn, 5);
    EXPECT_EQ(SDiceWeighting::GetDiceValue(d, true, rf), 6);
    EXPECT_EQ(d.LastNon6Turn, 0);  // a six resets the count even when not counting
    EXPECT_EQ(d.SixCount, 1);
    EXPECT_EQ(d.TurnCount, 9);
}

TEST(SDiceWeighting, LongRunFrequenciesMatchTheLists) {
    rules::SeededRandom seeded(42);
    const rules::RandomFn rf = seeded.AsFunction();
    std::map<int, int> low, rich;
    const int n = 90000;
    for (int i = 0; i < n; ++i) {
        DiceInfoData a{"a"}, b{"b", 0, 0, 3};
        ++low[SDiceWeighting::GetDiceValue(a, true, rf)];
        ++rich[SDiceWeighting::GetDiceValue(b, false, rf)];
    }
    EXPECT_NEAR(low[6] / double(n), 0.1, 0.01);
    EXPECT_NEAR(low[5] / double(n), 0.1, 0.01);  // only the undrawable last 5 is lost
    EXPECT_NEAR(rich[6] / double(n), 4.0 / 9.0, 0.01);
    EXPECT_NEAR(rich[3] / double(n), 1.0 / 9.0, 0.01);
}

}  // namespace
}  // namespace pellino::snakes
