/*
 * Checks the geometry of the classic board and the arithmetic that links a colour's path to the
 * shared track. Each of the four areas walks 57 cells: indices 0 to 50 on a 52-cell loop, 51 to 55
 * in its own home column and 56 in its win box. Area k starts 13k cells along the loop, so path
 * index p is track cell (13k + p) % 52. The tests compare that formula, its inverse and the stored
 * cells with one another, so changing one side alone breaks them.
 */
#include "game/ludo/rules/LudoBoardLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace pellino::ludo::rules {
namespace {

const LudoBoardLayout& L() { return LudoBoardLayout::Classic(); }

// Neighbours on the grid; the track turns diagonally around the four inner corners of the centre square.
bool GridAdjacent(const CellInfo& a, const CellInfo& b) {
    // The larger of the two offsets must be 1, which accepts diagonal steps such as (6,9) to (5,8)
    // and rejects a cell paired with itself.
    return std::max(std::abs(a.Col - b.Col), std::abs(a.Row - b.Row)) == 1;
}

TEST(LudoBoardLayout, IdsAreUniqueAndIndexTheirCells) {
    std::set<int> ids;
    std::set<std::pair<int, int>> grid;
    std::set<int> sortKeys;
    for (const auto& c : L().Cells()) {
        ids.insert(c.Id);
        grid.insert({c.Col, c.Row});
        sortKeys.insert(c.SortIndex);
        // Compares addresses: Cell() must return the very element held in Cells(), found by its
        // id.
        ASSERT_EQ(L().Cell(c.Id), &c);
        EXPECT_GE(c.Col, 0);
        EXPECT_LT(c.Col, 15);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(LudoBoardLayout::CellCount));
    EXPECT_EQ(grid.size(), ids.size()) << "two cells share a grid square";
    EXPECT_EQ(sortKeys.size(), ids.size());
    // Ids just outside either end give a null pointer instead of a cell.
    EXPECT_EQ(L().Cell(-1), nullptr);
    EXPECT_EQ(L().Cell(LudoBoardLayout::CellCount), nullptr);
}

TEST(LudoBoardLayout, AreaZeroPathMatchesTheClassicBoard) {
    auto at = [](int p) { return *L().Cell(L().CellIdAt(0, p)); };
    EXPECT_EQ(at(0).Col, 6);
    EXPECT_EQ(at(0).Row, 13);
    EXPECT_EQ(at(1).Row, 12);  // moving up
    EXPECT_EQ(at(50).Col, 7);
    EXPECT_EQ(at(50).Row, 14);
    // The home column climbs from row 13 at index 51 to row 9 at index 55.
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(at(51 + j).Col, 7);
        EXPECT_EQ(at(51 + j).Row, 13 - j);
    }
    EXPECT_EQ(at(56).Type, CellType::WinBox);
    EXPECT_EQ(at(50).Type, CellType::Arrow);
    EXPECT_EQ(at(50).ArrowDir, Arrow::Up);
    // Clockwise on screen: from the bottom arm the walk turns left (west) into the left arm.
    EXPECT_EQ(at(5).Col, 5);
    EXPECT_EQ(at(5).Row, 8);
}

TEST(LudoBoardLayout, EveryPathHas57AdjacentCellsOnOneSharedTrack) {
    std::set<int> trackCells;
    for (int area = 0; area < 4; ++area) {
        const auto path = L().Path(area);
        ASSERT_EQ(path.size(), 57u);
        for (int p = 0; p < 56; ++p)
            EXPECT_TRUE(GridAdjacent(*L().Cell(path[p]), *L().Cell(path[p + 1]))) << "area " << area << " index " << p;
        for (int p = 0; p <= 50; ++p) {
            // Checked against both the function and the written-out formula. For area 3 at index
            // 20, (39 + 20) % 52 = 7.
            EXPECT_EQ(path[p], TrackCellOf(area, p));
            EXPECT_EQ(path[p], (13 * area + p) % 52);
            trackCells.insert(path[p]);
        }
        // The walk closes the loop: the track cell behind the start is adjacent to both ends.
        const int behind = (13 * area + 51) % 52;
        EXPECT_TRUE(GridAdjacent(*L().Cell(path[50]), *L().Cell(behind)));
        EXPECT_TRUE(GridAdjacent(*L().Cell(behind), *L().Cell(path[0])));
        EXPECT_EQ(L().PathIndexOf(area, behind), -1);
        // PathIndexOf must undo the path lookup, including in the home column and win box.
        for (int p = 0; p < 57; ++p) EXPECT_EQ(L().PathIndexOf(area, path[p]), p);
    }
    // One area covers only 51 track cells, but the cell it leaves out lies on the paths of the
    // others, so the union is the full loop.
    EXPECT_EQ(trackCells.size(), 52u);
}

TEST(LudoBoardLayout, StartCellsAreThirteenApartAndStarsEightAfter) {
    for (int area = 0; area < 4; ++area) {
        EXPECT_EQ(L().CellIdAt(area, 0), L().CellIdAt(0, 13 * area));
        const CellInfo& start = *L().Cell(L().CellIdAt(area, 0));
        EXPECT_TRUE(start.IsColored);
        EXPECT_EQ(start.HomeId, area);
        // The star at an area's index 8 is also a cell on the other areas' paths: area 1's is area
        // 0's index 21.
        EXPECT_EQ(L().Cell(L().CellIdAt(area, 8))->Type, CellType::Star);
    }
    // Area k's start is area 0's start turned by k quarter turns clockwise.
    const CellInfo& s1 = *L().Cell(L().CellIdAt(1, 0));
    // A clockwise quarter turn on the 15-wide grid takes (col, row) to (14 - row, col), so (6, 13)
    // becomes (1, 6).
    EXPECT_EQ(s1.Col, 1);
    EXPECT_EQ(s1.Row, 6);
}

TEST(LudoBoardLayout, SafeFlagsAgreeWithSafePositionsForEveryColour) {
    int safeCells = 0;
    for (const auto& c : L().Cells()) safeCells += c.IsSafe ? 1 : 0;
    // The four start cells and four stars make up all eight, so home columns and win boxes are not
    // flagged safe.
    EXPECT_EQ(safeCells, 8);
    for (int area = 0; area < 4; ++area)
        for (int p = 0; p <= 56; ++p)
            EXPECT_EQ(L().Cell(L().CellIdAt(area, p))->IsSafe, IsSafePosition(p)) << "area " << area << " index " << p;
}

TEST(LudoBoardLayout, HomeColumnsAndWinBoxesBelongToTheirArea) {
    constexpr Arrow arrows[4] = {Arrow::Up, Arrow::Right, Arrow::Down, Arrow::Left};
    int arrowCells = 0;
    for (const auto& c : L().Cells()) arrowCells += c.Type == CellType::Arrow ? 1 : 0;
    EXPECT_EQ(arrowCells, 4);
    for (int area = 0; area < 4; ++area) {
        for (int p = 51; p <= 56; ++p) {
            const CellInfo& c = *L().Cell(L().CellIdAt(area, p));
            EXPECT_EQ(c.HomeId, area);
            EXPECT_TRUE(c.IsColored);
            for (int other = 0; other < 4; ++other)
                if (other != area) {
                    EXPECT_EQ(L().PathIndexOf(other, c.Id), -1);
                }
        }
        // The arrow stands on the shared track at index 50, the last cell before the home column,
        // yet carries its area's HomeId.
        const CellInfo& arrow = *L().Cell(L().CellIdAt(area, 50));
        EXPECT_EQ(arrow.ArrowDir, arrows[area]);
        EXPECT_EQ(arrow.HomeId, area);
    }
}

TEST(PathMath, TrackCellAndBackTable) {
    // The wrap falls between two rows: area 3 reaches 39 + 12 = 51, and one step later 52 % 52 =
    // 0. Index 51 leaves the track and -1 is home, so neither has a track cell.
    struct Case {
        int area, p, track;
    } cases[] = {{0, 0, 0}, {1, 0, 13}, {3, 12, 51}, {3, 13, 0}, {2, 50, 24}, {1, 50, 11}, {0, 51, -1}, {0, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TrackCellOf(c.area, c.p), c.track) << c.area << "," << c.p;
        // A result of -1 names no cell, so there is nothing to convert back.
        if (c.track >= 0) {
            EXPECT_EQ(PathIndexOfTrackCell(c.area, c.track), c.p);
        }
    }
    // Track cells 51 and 12 lie just behind the starts of areas 0 and 1, where those colours never
    // walk.
    EXPECT_EQ(PathIndexOfTrackCell(0, 51), -1);
    EXPECT_EQ(PathIndexOfTrackCell(1, 12), -1);
    EXPECT_EQ(L().CellIdAt(0, -1), -1);
    EXPECT_EQ(L().CellIdAt(0, 57), -1);
    EXPECT_EQ(L().PathIndexOf(0, -1), -1);
}

}  // namespace
}  // namespace pellino::ludo::rules
