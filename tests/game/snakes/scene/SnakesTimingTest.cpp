// Timings of a walk, a snake slide and a ladder climb on level 0, measured on
// the virtual clock from the moment the move starts (right after the roll).
#include <gtest/gtest.h>

#include <cmath>

#include "SnakesSceneFixture.h"
#include "app/Enums.h"
#include "game/table/Pawn.h"
#include "game/snakes/SBoardSizePanel.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SGameController.h"

namespace pellino::snakes::testing {
namespace {

constexpr double kEps = 1e-3;

// Two people passing the device; "a" on turn first with its pawn on `start`.
struct Table {
    explicit Table(int start) {
        s.Store(app::GameType::LOCAL, {{"a", 0, false, "Anu", start}, {"b", 2, false, "Ben", 40}}, 2);
        s.Start(1);
        s.RunToFirstTurn();
    }
    SnakesScene s;
};

double SoundAt(const SnakesScene& s, app::AUDIO a) {
    for (std::size_t i = 0; i < s.sounds.size(); ++i)
        if (s.sounds[i] == a) return s.soundTimes[i];
    return -1;
}

TEST(SnakesTimingTest, WalkTakesAStepTimePerCellAndTheTurnPassesAfterIt) {
    Table t(30);
    t.s.Roll(4);
    ASSERT_TRUE(t.s.RunTurns());
    const Event* move = t.s.Last("move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->A, 30);
    EXPECT_EQ(move->B, 34);
    const Event* turn = t.s.Last("turn");
    EXPECT_EQ(turn->Pos, 2);  // no six: the other seat
    EXPECT_NEAR(turn->At - move->At, 4 * 0.27 + 0.1, kEps);
    EXPECT_EQ(t.s.PawnOf("a")->Position(), 34);
    const auto cell = t.s.game->Path[34]->Position();
    EXPECT_NEAR(t.s.PawnOf("a")->engine::Node::Position().x, cell.x, 1e-4);
}

TEST(SnakesTimingTest, SnakeSlidesToItsTailInOneSecondAlongTheDrawnBody) {
    // Level 0: 22 > 2. From cell 20 a two ends on the head.
    Table t(19);
    t.s.Roll(2);
    const double start = t.s.Now();
    table::Pawn& pawn = *t.s.PawnOf("a");
    const SCell& head = *t.s.game->Path[21];
    const SCell& tail = *t.s.game->Path[1];
    ASSERT_TRUE(head.IsSnake());
    ASSERT_GE(head.SnakePath().size(), 3u);
    // Mid-slide the pawn is on the body, well away from both ends.
    // The slide is decided with the move; the screen starts it when the walk lands.
    t.s.h.GetEngine().RunFastUntil([&] { return SoundAt(t.s, app::AUDIO::SNAKE_BITE) >= 0; }, 5.0);
    const Event* slide = t.s.Last("slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->Kind, "snake");
    EXPECT_EQ(slide->A, 21);
    EXPECT_EQ(slide->B, 1);
    const Event* move = t.s.Last("move");
    EXPECT_NEAR(slide->At, move->At, kEps);
    EXPECT_NEAR(SoundAt(t.s, app::AUDIO::SNAKE_BITE) - move->At, 2 * 0.27, kEps);
    t.s.h.Advance(0.5);
    const auto mid = pawn.WorldPosition();
    const auto dHead = (mid - head.WorldPosition()).Length();
    const auto dTail = (mid - tail.WorldPosition()).Length();
    EXPECT_GT(dHead, 20.0f);
    EXPECT_GT(dTail, 20.0f);
    EXPECT_EQ(pawn.Position(), 21);  // still the head's cell until the slide ends
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(pawn.Position(), 1);
    EXPECT_EQ(pawn.CellId(), 1);
    EXPECT_NEAR((pawn.WorldPosition() - tail.WorldPosition()).Length(), 0.0f, 0.5f);
    EXPECT_NEAR(t.s.Last("turn")->At - move->At, 2 * 0.27 + 1.0 + 0.01 + 0.1, kEps);
    EXPECT_EQ(t.s.game->Path[21]->PawnCount(), 0);
    EXPECT_EQ(t.s.game->Path[1]->PawnCount(), 1);
    (void)start;
}

TEST(SnakesTimingTest, LadderClimbTakesItsJumpTimesTheClimbTimeWithAScalePulse) {
    // Level 0: 10 > 61 with jump 6: 6 x 0.33 = 1.98 s.
    Table t(6);
    t.s.Roll(3);
    table::Pawn& pawn = *t.s.PawnOf("a");
    t.s.h.GetEngine().RunFastUntil([&] { return SoundAt(t.s, app::AUDIO::LADDER) >= 0; }, 5.0);
    const Event* slide = t.s.Last("slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->Kind, "ladder");
    EXPECT_EQ(slide->A, 9);
    EXPECT_EQ(slide->B, 60);
    const Event* move = t.s.Last("move");
    EXPECT_NEAR(SoundAt(t.s, app::AUDIO::LADDER) - move->At, 3 * 0.27, kEps);
    t.s.h.Advance(0.05);
    EXPECT_GT(pawn.Scale().x, 1.4f);  // grew to 1.5 at once
    t.s.h.Advance(1.0);
    EXPECT_LT(pawn.Scale().x, 1.45f);  // settling towards 1.2
    EXPECT_GT(pawn.Scale().x, 1.2f);
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(pawn.Position(), 60);
    EXPECT_NEAR(t.s.Last("turn")->At - move->At, 3 * 0.27 + 6 * 0.33 + 0.01 + 0.1, kEps);
    t.s.h.Advance(0.2);
    EXPECT_FLOAT_EQ(pawn.Scale().x, 1.0f);  // alone on its cell again
}

TEST(SnakesTimingTest, SlideFollowsTheSnakeWhereTheBoardIsNowDrawn) {
    Table t(19);
    // The screen is laid out again after the level was applied (a resize, a new UI scale).
    auto* board = t.s.game->boardSizePanel;
    board->SetPosition(board->Position() + engine::Vec2{60.0f, 40.0f});
    t.s.Roll(2);
    t.s.h.GetEngine().RunFastUntil([&] { return SoundAt(t.s, app::AUDIO::SNAKE_BITE) >= 0; }, 5.0);
    const SCell& head = *t.s.game->Path[21];
    ASSERT_FALSE(head.SnakePath().empty());
    EXPECT_LT((head.SnakePath().front() - head.WorldPosition()).Length(), 2.0f);
    EXPECT_LT((head.SnakePath().back() - t.s.game->Path[1]->WorldPosition()).Length(), 2.0f);
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_LT((t.s.PawnOf("a")->WorldPosition() - t.s.game->Path[1]->WorldPosition()).Length(), 0.5f);
}

TEST(SnakesTimingTest, PassingOverASnakeHeadDoesNothing) {
    Table t(19);
    t.s.Roll(3);  // over 22 onto 23
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(t.s.Count("slide"), 0);
    EXPECT_EQ(t.s.PawnOf("a")->Position(), 22);
    EXPECT_NEAR(t.s.Last("turn")->At - t.s.Last("move")->At, 3 * 0.27 + 0.1, kEps);
}

TEST(SnakesTimingTest, EnteringTakesOneStepOntoCellOneWithTheOpenSound) {
    SnakesScene s;
    s.Store(app::GameType::LOCAL, {{"a", 0, false}, {"b", 2, false}}, 2);
    s.Start(1);
    s.RunToFirstTurn();
    s.Roll(6);
    ASSERT_TRUE(s.RunTurns());
    const Event* move = s.Last("move");
    EXPECT_EQ(move->A, -1);
    EXPECT_EQ(move->B, 0);
    EXPECT_NEAR(SoundAt(s, app::AUDIO::OPEN_PAWN), move->At, kEps);
    EXPECT_EQ(s.PawnOf("a")->Position(), 0);
    EXPECT_EQ(s.Last("turn")->Pos, 0);  // the six rolls again
    EXPECT_NEAR(s.Last("turn")->At - move->At, 0.27 + 0.1, kEps);
}

}  // namespace
}  // namespace pellino::snakes::testing
