/*
 * Checks how pawns sharing a board cell are kept, sorted and spread sideways. Add and Remove
 * identify a pawn by user id plus pawn number; Layout takes the cell's X, sorts the stored list
 * and returns one slot per pawn with its X and scale. Because Layout reorders the list, Pawns()
 * can read differently before and after it.
 */
#include "game/snakes/board/SCellStack.h"

#include <gtest/gtest.h>

namespace pellino::snakes {
namespace {

TEST(SCellStack, ALonePawnStandsOnTheCentreAtFullSize) {
    SCellStack c;
    c.Add("u1", 0);
    const auto slots = c.Layout(1.08f);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_TRUE(slots[0].MovesToCellCentre);
    EXPECT_FLOAT_EQ(slots[0].X, 1.08f);
    EXPECT_FLOAT_EQ(slots[0].Scale, 1.0f);
}

TEST(SCellStack, SharedCellsFanOutTowardsTheCentreLine) {
    struct Case { float X; int Count; std::vector<float> Offsets; float Scale; };
    // For n pawns the scale fits 1.5 / n and the gap 0.43 / (n + 1): three pawns give 0.5 and
    // 0.1075. The first slot lies on the side away from the centre line, hence the flipped signs
    // at -1.08.
    const Case cases[] = {
        {1.08f, 2, {0.0717f, -0.0717f}, 0.75f},
        {-1.08f, 2, {-0.0717f, 0.0717f}, 0.75f},
        {0.0f, 2, {0.0717f, -0.0717f}, 0.75f},  // x == 0 counts as positive
        {1.08f, 3, {0.1075f, 0.0f, -0.1075f}, 0.5f},
        {1.08f, 4, {0.129f, 0.043f, -0.043f, -0.129f}, 0.375f},
    };
    for (const Case& c : cases) {
        SCellStack s;
        for (int k = 0; k < c.Count; ++k) s.Add("u" + std::to_string(k), 0);
        const auto slots = s.Layout(c.X);
        ASSERT_EQ(static_cast<int>(slots.size()), c.Count);
        for (int k = 0; k < c.Count; ++k) {
            EXPECT_NEAR(slots[k].X - c.X, c.Offsets[k], 1e-4) << "x " << c.X << " n " << c.Count << " k " << k;
            EXPECT_FLOAT_EQ(slots[k].Scale, c.Scale);
            EXPECT_FALSE(slots[k].MovesToCellCentre);
        }
    }
}

TEST(SCellStack, ReaddingAPawnDoesNotDuplicateIt) {
    SCellStack c;
    c.Add("a", 0);
    c.Add("b", 0);
    c.Add("a", 0);
    ASSERT_EQ(c.Count(), 2);
    // The second Add moved the pawn behind b instead of leaving it in front.
    EXPECT_EQ(c.Pawns()[1].UserId, "a");
    EXPECT_EQ(c.Pawns()[1].SortIndexOnCell, 2);
    c.Add("a", 1);  // another pawn number of the same user is a different pawn
    EXPECT_EQ(c.Count(), 3);
    EXPECT_TRUE(c.Remove("b", 0));
    EXPECT_FALSE(c.Remove("b", 0));
    EXPECT_EQ(c.Count(), 2);
}

TEST(SCellStack, LayoutOrdersByUserIdThenArrival) {
    SCellStack c;
    c.Add("b", 0);
    c.Add("B", 0);  // ordinal order: upper case before lower case
    c.Add("a", 1);
    c.Add("a", 0);
    // Expected order is B, a/1, a/0, b: equal ids keep their arrival order, so pawn 1 stays ahead
    // of pawn 0.
    const auto slots = c.Layout(1.0f);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].UserId, "B");
    EXPECT_EQ(slots[1].UserId, "a");
    EXPECT_EQ(slots[1].PawnId, 1);
    EXPECT_EQ(slots[2].PawnId, 0);
    EXPECT_EQ(slots[3].UserId, "b");
    EXPECT_EQ(c.Pawns()[0].UserId, "B");  // the list itself is reordered
}

}  // namespace
}  // namespace pellino::snakes
