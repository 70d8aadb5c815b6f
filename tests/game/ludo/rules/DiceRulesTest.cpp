/*
 * Checks which weighted dice list a roll is drawn from and how a player's running statistics steer
 * that choice. The tests replace the random source with a scripted one, seed or build up a
 * player's counts, roll, and then read back the range the draw asked for to learn which list was
 * used. Turn count, six count and the run of non-sixes carry over between rolls of the same
 * DiceStatistics, so the order of rolls matters within a test.
 */
#include "game/ludo/rules/DiceRules.h"

#include <gtest/gtest.h>

#include <map>

namespace pellino::ludo::rules {
namespace {

// Returns a fixed index and records the range the draw asked for.
struct ScriptedRandom {
    int index = 0;
    std::vector<std::pair<int, int>> calls;
    // The returned function captures `this`, so it must not be called after the ScriptedRandom is
    // gone.
    RandomFn Fn() {
        return [this](int lo, int hi) {
            calls.emplace_back(lo, hi);
            return index;
        };
    }
};

// Identifies the list behind a recorded draw. The draw's exclusive upper bound is the list length
// minus one, and the five lengths (12, 10, 8, 7, 11) all differ, so a bound of 9 can only mean B.
// Two lists of equal length would make this lookup ambiguous.
DiceList ListOfRange(int hiExclusive) {
    for (DiceList l : {DiceList::A, DiceList::B, DiceList::C, DiceList::D, DiceList::E})
        if (static_cast<int>(DiceListEntries(l).size()) - 1 == hiExclusive) return l;
    ADD_FAILURE() << "no list of length " << hiExclusive + 1;
    return DiceList::A;
}

TEST(DiceLists, EntriesAreTheFiveWeightedLists) {
    EXPECT_EQ(std::vector<int>(DiceListEntries(DiceList::A).begin(), DiceListEntries(DiceList::A).end()),
              (std::vector<int>{6, 6, 4, 6, 5, 6, 6, 1, 6, 2, 3, 6}));
    EXPECT_EQ(DiceListEntries(DiceList::B).size(), 10u);
    EXPECT_EQ(DiceListEntries(DiceList::C).size(), 8u);
    EXPECT_EQ(DiceListEntries(DiceList::D).size(), 7u);
    EXPECT_EQ(DiceListEntries(DiceList::E).size(), 11u);
}

TEST(DiceLists, SixRateThresholds) {
    struct Case {
        // The choice follows turns per six: 20/1 = 20 gives C, 20/3 = 6.67 gives D and 25/4 = 6.25
        // gives E. With no six yet there is no rate, and B is used.
        int turns, sixes;
        DiceList expected;
    } cases[] = {{5, 0, DiceList::B},  {20, 1, DiceList::C}, {21, 1, DiceList::C}, {19, 1, DiceList::C},
                 {20, 3, DiceList::D}, {10, 1, DiceList::D}, {25, 4, DiceList::E}, {6, 1, DiceList::E},
                 {100, 15, DiceList::D}, {100, 16, DiceList::E}};
    for (const auto& c : cases)
        EXPECT_EQ(ChooseDiceList(DiceInfoData{"u", c.turns, c.sixes, 7}, true), c.expected) << c.turns << "/" << c.sixes;
    // With no pawn out the run of non-sixes decides instead: 2 still gives B, 3 switches to A.
    EXPECT_EQ(ChooseDiceList(DiceInfoData{"u", 5, 0, 2}, false), DiceList::B);
    EXPECT_EQ(ChooseDiceList(DiceInfoData{"u", 5, 0, 3}, false), DiceList::A);
}

TEST(DiceStatistics, NoPawnOutUsesBUntilThreeNonSixesThenAUntilASix) {
    DiceStatistics stats;
    ScriptedRandom rnd;
    const SeatPawnSummary allHome{0, 0};
    rnd.index = 1;  // B[1] = 4, A[1] = 6
    // The list is picked before the roll extends the run, so the third roll sees a run of 2 and
    // still uses B.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stats.GetDiceValue("u", allHome, rnd.Fn()), 4);
        EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::B);
        EXPECT_EQ(stats.Find("u")->LastNon6Turn, i + 1);
    }
    rnd.index = 2;  // A[2] = 4: still A while no six comes
    EXPECT_EQ(stats.GetDiceValue("u", allHome, rnd.Fn()), 4);
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::A);
    rnd.index = 0;  // A[0] = 6 resets the run
    EXPECT_EQ(stats.GetDiceValue("u", allHome, rnd.Fn()), 6);
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::A);
    EXPECT_EQ(stats.Find("u")->LastNon6Turn, 0);
    EXPECT_EQ(stats.Find("u")->SixCount, 1);
    EXPECT_EQ(stats.Find("u")->TurnCount, 5);
    rnd.index = 1;
    stats.GetDiceValue("u", allHome, rnd.Fn());
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::B);
    for (const auto& [lo, hi] : rnd.calls) EXPECT_EQ(lo, 0);
}

TEST(DiceStatistics, APawnOutIgnoresTheNonSixRun) {
    DiceStatistics stats;
    stats.Set(DiceInfoData{"u", 10, 0, 9});
    ScriptedRandom rnd;
    rnd.index = 1;
    EXPECT_EQ(stats.GetDiceValue("u", SeatPawnSummary{1, 0}, rnd.Fn()), 4);
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::B);
    // The 4 just rolled is not a six, yet the run stays at 9 because a pawn is out.
    EXPECT_EQ(stats.Find("u")->LastNon6Turn, 9);
    EXPECT_EQ(stats.Find("u")->TurnCount, 11);
}

TEST(DiceStatistics, RateIsTakenAfterCountingThisTurn) {
    struct Case {
        int turnsBefore, sixes;
        DiceList expected;
    } cases[] = {{19, 1, DiceList::C}, {19, 3, DiceList::D}, {24, 4, DiceList::E}};
    // 19 turns with 3 sixes is judged as 20/3, the same rate as in the threshold table.
    for (const auto& c : cases) {
        DiceStatistics stats;
        stats.Set(DiceInfoData{"u", c.turnsBefore, c.sixes, 0});
        ScriptedRandom rnd;
        stats.GetDiceValue("u", SeatPawnSummary{2, 1}, rnd.Fn());
        EXPECT_EQ(ListOfRange(rnd.calls.back().second), c.expected) << c.turnsBefore << "/" << c.sixes;
    }
}

TEST(DiceStatistics, NoSeatOrAllWonCountsAsNoPawnOut) {
    DiceStatistics stats;
    // The run of 3 selects A for a missing seat; "v", with four pawns won and a run of 0, gets B.
    stats.Set(DiceInfoData{"u", 10, 5, 3});
    ScriptedRandom rnd;
    stats.GetDiceValue("u", std::nullopt, rnd.Fn());
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::A);
    stats.Set(DiceInfoData{"v", 10, 5, 0});
    stats.GetDiceValue("v", SeatPawnSummary{0, 4}, rnd.Fn());
    EXPECT_EQ(ListOfRange(rnd.calls.back().second), DiceList::B);
}

TEST(DiceStatistics, TheLastEntryOfAListIsNeverDrawn) {
    // List D ends in its only 3: every index the draw can ask for gives something else.
    std::map<int, int> seen;
    // D has seven entries, so the draw range is 0 to 5. Fresh statistics on each pass keep the
    // rate at 10/1.
    for (int index = 0; index < 6; ++index) {
        DiceStatistics stats;
        stats.Set(DiceInfoData{"u", 9, 1, 0});  // rate 10 -> D
        ScriptedRandom rnd;
        rnd.index = index;
        ++seen[stats.GetDiceValue("u", SeatPawnSummary{1, 0}, rnd.Fn())];
        EXPECT_EQ(rnd.calls.back(), (std::pair<int, int>{0, 6}));
    }
    EXPECT_EQ(seen.count(3), 0u);
    EXPECT_EQ(seen[6], 2);
}

}  // namespace
}  // namespace pellino::ludo::rules
