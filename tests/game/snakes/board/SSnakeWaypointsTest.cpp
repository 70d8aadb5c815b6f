/*
 * Checks the paths that lead down the snakes against two sources. The first test walks the levels
 * in SLevelTable and compares each path's ends with the cell centres from SBoardGeometry; the
 * second reads levels.json and compares its snakes, ladders and waypoints with the built-in data.
 * Moving a snake therefore means changing the level table, the waypoints and the JSON file
 * together.
 */
#include "game/snakes/board/SSnakeWaypoints.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

#include "game/snakes/board/SBoardGeometry.h"
#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakes {
namespace {

TEST(SSnakeWaypoints, EverySnakeRunsFromItsHeadCellToItsTailCell) {
    for (const SLevel& l : SLevelTable::LevelsInfo()) {
        SCOPED_TRACE(l.Level);
        ASSERT_EQ(SSnakeWaypoints::SnakeCount(l.Level), static_cast<int>(l.Snakes.size()));
        for (const Info& s : l.Snakes) {
            const auto pts = SSnakeWaypoints::Get(l.Level, s.Index);
            ASSERT_GE(pts.size(), 4u) << "snake " << s.Index;
            // From and To are cell numbers starting at 1, while CellCenter takes an index starting
            // at 0.
            const SPoint head = SBoardGeometry::CellCenter(s.From - 1);
            const SPoint tail = SBoardGeometry::CellCenter(s.To - 1);
            EXPECT_NEAR(pts.front().X, head.X, 1e-3);
            EXPECT_NEAR(pts.front().Y, head.Y, 1e-3);
            EXPECT_NEAR(pts.back().X, tail.X, 1e-3);
            EXPECT_NEAR(pts.back().Y, tail.Y, 1e-3);
            // The origin is the board's centre, so a width of 7.2 leaves 3.6 on each side.
            const float limit = SBoardGeometry::BoardSize / 2.0f;
            for (size_t i = 0; i < pts.size(); ++i) {
                EXPECT_LE(std::fabs(pts[i].X), limit);
                EXPECT_LE(std::fabs(pts[i].Y), limit);
                if (i > 0) {
                    const float step = std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
                    EXPECT_GT(step, 0.01f) << "repeated waypoint " << i;
                    // Cells are 0.72 wide, so a step may be just over one cell long.
                    EXPECT_LT(step, 0.8f) << "waypoints too far apart for a smooth slide " << i;
                }
            }
        }
    }
    EXPECT_EQ(SSnakeWaypoints::SnakeCount(7), 0);
    // Level 0 has snakes 0 to 9, so 10 is the first index past the end.
    EXPECT_TRUE(SSnakeWaypoints::Get(0, 10).empty());
    EXPECT_TRUE(SSnakeWaypoints::Get(-1, 0).empty());
}

TEST(SSnakeWaypoints, DataFileMatchesTheBuiltInTable) {
    std::ifstream in(std::string(PELLINO_TEST_ASSET_DIR) + "/data/snakes/levels.json");
    // Stops here if the file cannot be opened; parsing an empty stream would throw instead.
    ASSERT_TRUE(in.good());
    const nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_DOUBLE_EQ(j.at("CellSize").get<double>(), 0.72);
    ASSERT_EQ(j.at("Levels").size(), 7u);
    for (const auto& lj : j.at("Levels")) {
        const int level = lj.at("Level").get<int>();
        const SLevel* l = SLevelTable::GetLevelInfo(level);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(lj.at("Snakes").size(), l->Snakes.size());
        ASSERT_EQ(lj.at("Ladders").size(), l->Ladders.size());
        for (const auto& sj : lj.at("Snakes")) {
            // Entries are matched by the Index stored in the file, so their order there does not
            // matter.
            const int index = sj.at("Index").get<int>();
            EXPECT_EQ(sj.at("From").get<int>(), l->Snakes.at(index).From);
            EXPECT_EQ(sj.at("To").get<int>(), l->Snakes.at(index).To);
            const auto pts = SSnakeWaypoints::Get(level, index);
            // Must stop on a mismatch, because the loop below indexes the JSON array up to
            // pts.size().
            ASSERT_EQ(sj.at("Waypoints").size(), pts.size());
            for (size_t i = 0; i < pts.size(); ++i) {
                EXPECT_NEAR(sj.at("Waypoints")[i][0].get<double>(), pts[i].X, 1e-4);
                EXPECT_NEAR(sj.at("Waypoints")[i][1].get<double>(), pts[i].Y, 1e-4);
            }
        }
        for (const auto& aj : lj.at("Ladders")) {
            const Info& a = l->Ladders.at(aj.at("Index").get<int>());
            EXPECT_EQ(aj.at("From").get<int>(), a.From);
            EXPECT_EQ(aj.at("To").get<int>(), a.To);
            EXPECT_EQ(aj.at("JumpCount").get<int>(), a.JumpCount);
        }
    }
}

}  // namespace
}  // namespace pellino::snakes
