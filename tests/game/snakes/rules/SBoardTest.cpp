/*
 * Checks the 100-cell path and how ApplyLevel writes a level onto it. Level data counts cells from
 * 1 while the path counts from 0, so both ends of a slide come out one lower than in the table.
 * Each ApplyLevel must also wipe the marks of the level before, even when the new level is
 * refused.
 */
#include "game/snakes/rules/SBoard.h"

#include <gtest/gtest.h>

#include <cmath>


namespace pellino::snakes {
namespace {

TEST(SBoard, PathIsIndexedFromZeroAndEndsInTheWinBox) {
    SBoard b;
    ASSERT_EQ(b.Path().size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(b.Path()[i].Id, i);
        EXPECT_EQ(b.Path()[i].Type, i == 99 ? SCellType::WinBox : SCellType::None) << i;
    }
    EXPECT_EQ(SBoard::TotalPosition, 99);
}

TEST(SBoard, ApplyingALevelMarksHeadsAndFeetAsIndexes) {
    SBoard b;
    const int heads[] = {10, 10, 10, 13, 10, 10, 7};
    const int feet[] = {10, 10, 10, 10, 10, 10, 7};
    for (int level = 0; level < 7; ++level) {
        ASSERT_TRUE(b.ApplyLevel(level));
        // Marked cells are counted, so two heads on one cell would count once and miss the
        // expected total.
        int h = 0, f = 0;
        for (const SPathCell& c : b.Path()) {
            EXPECT_FALSE(c.IsSnake && c.IsLadder) << c.Id;
            h += c.IsSnake;
            f += c.IsLadder;
            if (c.IsSnake || c.IsLadder) {
                EXPECT_EQ(c.FromPos, c.Id);
            }
        }
        EXPECT_EQ(h, heads[level]);
        EXPECT_EQ(f, feet[level]);
        // The win cell must not send a pawn back down.
        EXPECT_FALSE(b.Cell(99).IsSnake);
    }
    b.ApplyLevel(0);
    // Cell 22 -> 2 and cell 10 -> 61 (6 jumps) as 0-based indexes.
    EXPECT_EQ(b.SlideAt(21).Kind, SSlideKind::Snake);
    EXPECT_EQ(b.SlideAt(21).ToPos, 1);
    EXPECT_EQ(b.SlideAt(21).SnakeIndex, 0);
    EXPECT_EQ(b.SlideAt(9).Kind, SSlideKind::Ladder);
    EXPECT_EQ(b.SlideAt(9).ToPos, 60);
    EXPECT_EQ(b.SlideAt(9).LadderJump, 6);
    EXPECT_EQ(b.SlideAt(0).Kind, SSlideKind::None);
    // Indexes just outside the path, -1 and 100, give None rather than failing.
    EXPECT_EQ(b.SlideAt(-1).Kind, SSlideKind::None);
    EXPECT_EQ(b.SlideAt(100).Kind, SSlideKind::None);
}

TEST(SBoard, ANewLevelClearsTheOldOne) {
    SBoard b;
    b.ApplyLevel(6);
    b.ApplyLevel(0);
    // Level 6 has a ladder on cell 9 (index 8) and a snake on 54 (index 53); level 0 has neither.
    EXPECT_FALSE(b.Cell(8).IsLadder);
    EXPECT_FALSE(b.Cell(53).IsSnake);
    EXPECT_EQ(b.Cell(53).ToPos, -1);
    // Level 7 does not exist: the call returns false, yet the board must end up empty, not still
    // showing level 0.
    EXPECT_FALSE(b.ApplyLevel(7));
    for (const SPathCell& c : b.Path()) {
        EXPECT_FALSE(c.IsSnake || c.IsLadder);
        EXPECT_EQ(c.LadderJump, 0);
    }
}

TEST(SBoard, CellsAlternateColoursFromCellOne) {
    EXPECT_TRUE(SBoard::IsOddColorCell(0));    // number 1
    EXPECT_FALSE(SBoard::IsOddColorCell(1));   // number 2
    EXPECT_FALSE(SBoard::IsOddColorCell(99));  // number 100
}

}  // namespace
}  // namespace pellino::snakes
