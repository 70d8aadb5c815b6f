// Where the board is drawn: cell centres, vertical spreading, home spots and slots.
#include "game/ludo/LudoBoardGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace pellino::ludo {
namespace {

using G = LudoBoardGeometry;
using rules::CellType;
using rules::Vec2;
const rules::LudoBoardLayout& L() { return rules::LudoBoardLayout::Classic(); }

TEST(LudoBoardGeometry, CellsSitOnTheGridInsideTheBoard) {
    for (const auto& c : L().Cells()) {
        const Vec2 p = G::CellPosition(c);
        // Column 7 and row 7 meet at the board centre, so column 0 lies at -3.36.
        EXPECT_NEAR(p.X, (c.Col - 7) * 0.48f, 1e-5);
        EXPECT_NEAR(p.Y, (c.Row - 7) * 0.48f, 1e-5);
        // 3.6 is half the board: 7.5 cells of 0.48.
        EXPECT_LE(std::abs(p.X), 3.6f);
        EXPECT_LE(std::abs(p.Y), 3.6f);
    }
}

TEST(LudoBoardGeometry, VerticalArmsSpreadVerticallyAndNoCellUsesTheFixedBand) {
    for (const auto& c : L().Cells()) {
        // The fixed band ignores a cell's own place, so pawns on a flagged cell would be drawn
        // away from it.
        EXPECT_FALSE(G::IsSecondAdjusted(c));
        // Win boxes take their direction from their area, not their column, and have a test of
        // their own below.
        if (c.Type == CellType::WinBox) continue;
        const bool verticalArm = c.Col >= 6 && c.Col <= 8;
        EXPECT_EQ(G::IsVertical(c), verticalArm) << "cell " << c.Id;
    }
}

TEST(LudoBoardGeometry, HomeSpotsLieInTheirHomeAreaAndSlotsOutsideTheBoard) {
    // These signs fix the order of the areas: 0 at negative x and positive y, 1 at negative both,
    // 2 at positive x and negative y, 3 at positive both.
    const float signX[4] = {-1, -1, 1, 1};
    const float signY[4] = {1, -1, -1, 1};
    for (int area = 0; area < 4; ++area) {
        std::set<std::pair<float, float>> unique;
        for (const Vec2& s : G::HomeSpots(area)) {
            // Multiplying by the sign checks side and distance at once: an x of -2 in area 0
            // becomes 2 and passes, while +2 becomes -2 and fails.
            EXPECT_GT(s.X * signX[area], 1.0f);
            EXPECT_GT(s.Y * signY[area], 1.0f);
            EXPECT_LT(std::abs(s.X), 3.6f);
            unique.insert({s.X, s.Y});
        }
        // The set merges equal points, so four entries mean that no two pawns share a home spot.
        EXPECT_EQ(unique.size(), 4u);
        const Vec2 slot = G::SlotAnchor(area);
        EXPECT_GT(std::abs(slot.Y), 3.6f);
        EXPECT_GT(slot.X * signX[area], 0.0f);
    }
}

TEST(LudoBoardGeometry, WinBoxesOfTheLeftAndRightAreasAreTall) {
    for (int area = 0; area < 4; ++area) {
        const auto& win = *L().Cell(L().CellIdAt(area, rules::TotalPosition));
        // Areas 1 and 3 expect a tall box, areas 0 and 2 a wide one.
        EXPECT_EQ(G::IsVertical(win), area % 2 == 1) << area;
    }
}

}  // namespace
}  // namespace pellino::ludo
