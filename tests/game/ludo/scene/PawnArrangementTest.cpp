// Where pawns sharing a cell stand and how large they are drawn; the draw order on the board.
#include "game/ludo/PawnArrangement.h"

#include <gtest/gtest.h>

namespace pellino::ludo {
namespace {

using rules::CellPawn;

std::vector<CellPawn> Pawns(std::initializer_list<CellPawn> list) { return list; }

TEST(PawnArrangement, ThreePawnsOnAHorizontalCellSpreadAwayFromTheCentre) {
    // Three pawns cut a span of 0.43 into four steps of 0.1075. For `cx` 1 the first stands at 1 +
    // 0.215 - 0.1075 = 1.1075. A negative `cx` mirrors the order, and zero counts as positive.
    struct Case {
        float cx;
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
            EXPECT_FLOAT_EQ(t[i].Scale, 0.5f);
        }
    }
}

TEST(PawnArrangement, VerticalCellsUseYAndTheSecondAdjustedBandIgnoresTheCellY) {
    auto pawns = Pawns({{"a", 0, 1}, {"b", 0, 2}});
    auto t = ArrangePawnsOnCell(CellGeometry{{0.3f, -2.0f}, true, false}, pawns);
    EXPECT_FALSE(t[0].MoveX);
    EXPECT_TRUE(t[0].MoveY);
    // Two pawns cut the same span into thirds: about -2.0717 for the first and -1.9283 for the
    // second.
    EXPECT_NEAR(t[0].Y, -2.0f - 0.215f + 0.43f / 3.0f, 1e-5);
    EXPECT_NEAR(t[1].Y, -2.0f - 0.215f + 0.86f / 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(t[0].Scale, 0.75f);

    t = ArrangePawnsOnCell(CellGeometry{{0.3f, -2.0f}, true, true}, pawns);
    // With the last flag set the cell's -2 drops out and the steps run downwards: about -0.3583,
    // then -0.5017.
    EXPECT_NEAR(t[0].Y, -0.215f - 0.43f / 3.0f, 1e-5);
    EXPECT_NEAR(t[1].Y, -0.215f - 0.86f / 3.0f, 1e-5);
}

TEST(PawnArrangement, OnePawnGoesToTheCentreAtFullSize) {
    auto pawns = Pawns({{"a", 3, 1}});
    const auto t = ArrangePawnsOnCell(CellGeometry{{-1.2f, 2.4f}, true, false}, pawns);
    ASSERT_EQ(t.size(), 1u);
    // A lone pawn is moved on both axes, even though the cell is vertical.
    EXPECT_TRUE(t[0].MoveX && t[0].MoveY);
    EXPECT_FLOAT_EQ(t[0].X, -1.2f);
    EXPECT_FLOAT_EQ(t[0].Y, 2.4f);
    EXPECT_FLOAT_EQ(t[0].Scale, 1.0f);
}


TEST(PawnDrawOrder, BoardThenCellOrderAndHomePawnsLeftOut) {
    const std::vector<DrawKey> keys = {{5, 100, 1}, {-1, 0, 0}, {3, 20, 2}, {3, 20, 1}, {9, 100, 1}};
    // The result runs parallel to the keys and gives each its rank. The two keys starting with 3
    // come first, split by their last value, so index 3 gets 0 and index 2 gets 1. The -1 key
    // stays -1 and uses up no rank.
    EXPECT_EQ(PawnDrawOrder(keys), (std::vector<int>{2, -1, 1, 0, 3}));
}

}  // namespace
}  // namespace pellino::ludo
