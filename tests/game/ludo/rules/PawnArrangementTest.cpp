/*
 * Covers how pawns share a cell: where they stand, who is listed, who gets captured and what is
 * drawn on top. ArrangePawnsOnCell sorts the caller's list and returns a target and scale for each
 * pawn. CellOccupancy hands out the arrival numbers by which that sort orders pawns of one owner.
 * FindInsecurePawns works on the same kind of list but answers with indices into it.
 */
#include "game/ludo/rules/PawnArrangement.h"

#include <gtest/gtest.h>

namespace pellino::ludo::rules {
namespace {

std::vector<CellPawn> Pawns(std::initializer_list<CellPawn> list) { return list; }

TEST(PawnArrangement, ThreePawnsOnAHorizontalCellSpreadAwayFromTheCentre) {
    struct Case {
        float cx;
        // Three pawns divide a band of 0.43 into four steps of 0.1075. The first pawn stands
        // farthest from the board centre, so the order flips with the sign of cx, and 0 counts as
        // positive.
        float expected[3];
    } cases[] = {{1.0f, {1.1075f, 1.0f, 0.8925f}}, {-1.0f, {-1.1075f, -1.0f, -0.8925f}}, {0.0f, {0.1075f, 0.0f, -0.1075f}}};
    for (const auto& c : cases) {
        auto pawns = Pawns({{"a", 0, 1}, {"a", 1, 2}, {"a", 2, 3}});
        const auto t = ArrangePawnsOnCell(CellGeometry{{c.cx, 0.7f}, false, false}, pawns);
        ASSERT_EQ(t.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(t[i].MoveX);
            EXPECT_FALSE(t[i].MoveY);
            EXPECT_NEAR(t[i].X, c.expected[i], 1e-5) << "cx " << c.cx << " i " << i;
            // The scale shrinks with the crowd: 1 for a lone pawn, 0.75 for two, 0.5 for three.
            EXPECT_FLOAT_EQ(t[i].Scale, 0.5f);
        }
    }
}

TEST(PawnArrangement, VerticalCellsUseYAndTheSecondAdjustedBandIgnoresTheCellY) {
    auto pawns = Pawns({{"a", 0, 1}, {"b", 0, 2}});
    auto t = ArrangePawnsOnCell(CellGeometry{{0.3f, -2.0f}, true, false}, pawns);
    EXPECT_FALSE(t[0].MoveX);
    EXPECT_TRUE(t[0].MoveY);
    // Two pawns divide the band into three steps. Starting at the outer edge, -2.215, they land at
    // about -2.072 and -1.928.
    EXPECT_NEAR(t[0].Y, -2.0f - 0.215f + 0.43f / 3.0f, 1e-5);
    EXPECT_NEAR(t[1].Y, -2.0f - 0.215f + 0.86f / 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(t[0].Scale, 0.75f);

    t = ArrangePawnsOnCell(CellGeometry{{0.3f, -2.0f}, true, true}, pawns);
    // With the last flag set the -2.0 of the cell drops out and the steps run away from zero, to
    // about -0.358 and -0.502.
    EXPECT_NEAR(t[0].Y, -0.215f - 0.43f / 3.0f, 1e-5);
    EXPECT_NEAR(t[1].Y, -0.215f - 0.86f / 3.0f, 1e-5);
}

TEST(PawnArrangement, OnePawnGoesToTheCentreAtFullSize) {
    auto pawns = Pawns({{"a", 3, 1}});
    const auto t = ArrangePawnsOnCell(CellGeometry{{-1.2f, 2.4f}, true, false}, pawns);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0].MoveX && t[0].MoveY);
    EXPECT_FLOAT_EQ(t[0].X, -1.2f);
    EXPECT_FLOAT_EQ(t[0].Y, 2.4f);
    EXPECT_FLOAT_EQ(t[0].Scale, 1.0f);
}

TEST(PawnArrangement, OrderIsOwnerThenArrival) {
    auto pawns = Pawns({{"u2", 0, 1}, {"u1", 3, 3}, {"u1", 1, 2}, {"u10", 2, 4}});
    // Called for its side effect on the list, so the returned targets are ignored.
    ArrangePawnsOnCell(CellGeometry{}, pawns);
    // Owners compare as text, which puts u10 before u2.
    const std::vector<CellPawn> expected = {{"u1", 1, 2}, {"u1", 3, 3}, {"u10", 2, 4}, {"u2", 0, 1}};
    EXPECT_EQ(pawns, expected);
}

TEST(CellOccupancy, APawnAddedTwiceIsListedOnceWithANewArrivalNumber) {
    CellOccupancy cell;
    cell.Add("a", 0);
    cell.Add("b", 1);
    const CellPawn& again = cell.Add("a", 0);
    EXPECT_EQ(cell.Count(), 2u);
    EXPECT_EQ(again.SortIndexOnCell, 2);  // the list length after re-adding
    EXPECT_TRUE(cell.Remove("b", 1));
    // Remove reports whether the pawn was listed, so repeating it returns false and leaves the
    // count alone.
    EXPECT_FALSE(cell.Remove("b", 1));
    EXPECT_EQ(cell.Count(), 1u);
}

TEST(FindInsecurePawns, LonePawnsOfOthersOnAnUnsafeCellAreCaptured) {
    struct Case {
        const char* name;
        std::vector<CellPawn> pawns;
        bool safe;
        // These are indices into the pawns list, not pawn ids: red has id 0 in the first case but
        // is expected as 3.
        std::vector<std::size_t> expected;
    } cases[] = {
        {"lone red beside a blue block", {{"blue", 0, 1}, {"blue", 1, 2}, {"green", 0, 3}, {"red", 0, 4}}, false, {3}},
        {"two lone pawns of two owners", {{"blue", 0, 1}, {"green", 2, 2}, {"red", 1, 3}}, false, {0, 2}},
        {"safe cell", {{"blue", 0, 1}, {"green", 2, 2}}, true, {}},
        {"mover alone", {{"green", 2, 1}}, false, {}},
        {"own pawns never", {{"green", 0, 1}, {"green", 2, 2}}, false, {}},
    };
    // Green is the mover throughout, so its own pawns must never show up in the result.
    for (const auto& c : cases) EXPECT_EQ(FindInsecurePawns(c.pawns, c.safe, "green"), c.expected) << c.name;
}

TEST(PawnDrawOrder, BoardThenCellOrderAndHomePawnsLeftOut) {
    const std::vector<DrawKey> keys = {{5, 100, 1}, {-1, 0, 0}, {3, 20, 2}, {3, 20, 1}, {9, 100, 1}};
    // The result gives each key its place instead of listing keys in order. Key 3 (20, 1) draws
    // first, then key 2 (20, 2), then keys 0 and 4, which tie on 100 and 1. The home pawn gets -1.
    EXPECT_EQ(PawnDrawOrder(keys), (std::vector<int>{2, -1, 1, 0, 3}));
}

}  // namespace
}  // namespace pellino::ludo::rules
