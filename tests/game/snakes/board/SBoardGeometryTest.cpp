/*
 * Checks the map from a 0-based cell index to its centre, measured from the middle of a 7.2-wide
 * board of 0.72 cells.
 */
#include "game/snakes/board/SBoardGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellino::snakes {
namespace {

TEST(SBoardGeometry, BoustrophedonFromBottomLeftWithYDown) {
    const float h = 3.24f;  // 4.5 cells from the centre
    struct Case { int Number; float X; float Y; };
    // Cell 55 is index 54: row 5 counting from 0 at the bottom, which runs right to left, so its
    // fifth cell is column 5. X = (5 - 4.5) * 0.72 = 0.36 and Y = (4.5 - 5) * 0.72 = -0.36.
    const Case cases[] = {{1, -h, h}, {10, h, h}, {11, h, h - 0.72f}, {20, -h, h - 0.72f},
                          {21, -h, h - 1.44f}, {91, h, -h}, {100, -h, -h}, {55, 0.36f, -0.36f}, {45, -0.36f, 0.36f}};
    for (const Case& c : cases) {
        const SPoint p = SBoardGeometry::CellCenter(c.Number - 1);
        EXPECT_NEAR(p.X, c.X, 1e-5) << c.Number;
        EXPECT_NEAR(p.Y, c.Y, 1e-5) << c.Number;
    }
    EXPECT_FLOAT_EQ(SBoardGeometry::BoardSize, 7.2f);
    // Consecutive cells are always neighbours.
    for (int i = 0; i + 1 < 100; ++i) {
        const SPoint a = SBoardGeometry::CellCenter(i), b = SBoardGeometry::CellCenter(i + 1);
        EXPECT_NEAR(std::hypot(a.X - b.X, a.Y - b.Y), 0.72f, 1e-5) << i;
    }
}

}  // namespace
}  // namespace pellino::snakes
