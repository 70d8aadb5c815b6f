/*
 * Checks the built-in table of snakes and ladders, whose From and To are cell numbers from 1 to
 * 100. One test compares the counts per level, one applies structural rules to every entry, one
 * spot-checks single entries and the last tries level numbers inside and outside the table. Edited
 * entries have to keep to the structural rules, and a changed count also needs the arrays here
 * updated.
 */
#include "game/snakes/rules/SLevelTable.h"

#include <gtest/gtest.h>

#include <set>

namespace pellino::snakes {
namespace {

TEST(SLevelTable, HasSevenLevelsInOrderWithTheirCounts) {
    const auto& levels = SLevelTable::LevelsInfo();
    ASSERT_EQ(levels.size(), 7u);
    const int snakes[] = {10, 10, 10, 13, 10, 10, 7};
    const int ladders[] = {10, 10, 10, 10, 10, 10, 7};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].Level, i);
        EXPECT_EQ(static_cast<int>(levels[i].Snakes.size()), snakes[i]);
        EXPECT_EQ(static_cast<int>(levels[i].Ladders.size()), ladders[i]);
    }
}

TEST(SLevelTable, EntriesAreWellFormedAndNeverChain) {
    for (const SLevel& l : SLevelTable::LevelsInfo()) {
        SCOPED_TRACE(l.Level);
        // Collected per level, so the same cell may be used again on another level.
        std::set<int> heads, tails, feet, tops;
        for (size_t i = 0; i < l.Snakes.size(); ++i) {
            const Info& s = l.Snakes[i];
            // Index must equal the position in the list, since the tests fetch entries with
            // at(Index).
            EXPECT_EQ(s.Index, static_cast<int>(i));
            EXPECT_GT(s.From, s.To);
            EXPECT_GE(s.To, 1);
            EXPECT_LT(s.From, 100) << "cell 100 must never be a snake head";
            EXPECT_EQ(s.JumpCount, 0);
            // insert(...).second is false when the cell is already in the set, which marks a
            // duplicate.
            EXPECT_TRUE(heads.insert(s.From).second) << "two snakes on " << s.From;
            tails.insert(s.To);
        }
        for (size_t i = 0; i < l.Ladders.size(); ++i) {
            const Info& a = l.Ladders[i];
            EXPECT_EQ(a.Index, static_cast<int>(i));
            EXPECT_LT(a.From, a.To);
            EXPECT_GT(a.From, 1);
            // A ladder may reach cell 100, while a snake head may not stand there.
            EXPECT_LE(a.To, 100);
            EXPECT_GE(a.JumpCount, 1);
            EXPECT_TRUE(feet.insert(a.From).second) << "two ladders on " << a.From;
            tops.insert(a.To);
        }
        // For example, level 6 has a snake head on 99, so no ladder of that level may end on 99;
        // level 1 can have its ladder from 80 to 99 because no head stands there.
        for (int h : heads) {
            EXPECT_FALSE(feet.count(h)) << h << " is both a snake head and a ladder foot";
            EXPECT_FALSE(tops.count(h)) << "the ladder to " << h << " ends on a snake head";
        }
        for (int t : tails) EXPECT_FALSE(feet.count(t)) << "the snake to " << t << " ends on a ladder foot";
    }
}

TEST(SLevelTable, KnownEntries) {
    struct Case { int Level; bool Snake; int Index; int From; int To; int Jump; };
    const Case cases[] = {
        {0, true, 0, 22, 2, 0},     {0, false, 1, 10, 61, 6},  {0, true, 9, 98, 63, 0},
        {1, false, 8, 80, 99, 2},   {2, true, 9, 99, 78, 0},   {3, true, 12, 99, 83, 0},
        {3, false, 3, 40, 81, 4},   {4, false, 3, 31, 86, 5},  {5, true, 3, 62, 60, 0},
        {6, true, 6, 99, 2, 0},     {6, false, 3, 9, 92, 7},   {6, false, 6, 67, 94, 2},
    };
    for (const Case& c : cases) {
        const SLevel* l = SLevelTable::GetLevelInfo(c.Level);
        ASSERT_NE(l, nullptr);
        // Snakes and ladders are numbered separately, so the flag picks the list that Index refers
        // to.
        const Info& e = c.Snake ? l->Snakes.at(c.Index) : l->Ladders.at(c.Index);
        EXPECT_EQ(e.Index, c.Index);
        EXPECT_EQ(e.From, c.From) << c.Level << (c.Snake ? " snake " : " ladder ") << c.Index;
        EXPECT_EQ(e.To, c.To);
        EXPECT_EQ(e.JumpCount, c.Jump);
    }
}

TEST(SLevelTable, OnlyLevelsZeroToSixExist) {
    for (int l = 0; l < 7; ++l) EXPECT_NE(SLevelTable::GetLevelInfo(l), nullptr);
    for (int l : {-1, 7, 100}) EXPECT_EQ(SLevelTable::GetLevelInfo(l), nullptr);
}

}  // namespace
}  // namespace pellino::snakes
