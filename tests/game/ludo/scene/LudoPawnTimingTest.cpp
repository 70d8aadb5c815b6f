// Timings of pawn walks, openings and a captured pawn's way home, with the sounds they play.
#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "game/ludo/Cell.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"

namespace pellino::ludo::testing {
namespace {

// Human seats at positions 0, 1, ... whose pawns start where the records say. A test moves seat 0 on
// its first turn (3.7 s): the roll is reported straight to the controller with the number the test
// asks for, and the pawn is chosen when the rules offer a choice.
struct Board {
    LudoScene scene;
    explicit Board(std::vector<std::array<int, 4>> pawns) {
        auto players = LudoScene::Players(static_cast<int>(pawns.size()), false);
        for (std::size_t s = 0; s < players.size(); ++s) {
            players[s].IsBot = false;
            players[s].state = app::PlayerState::ACTIVE;
            for (int i = 0; i < 4; ++i) players[s].PawnData[static_cast<std::size_t>(i)].Position = pawns[s][static_cast<std::size_t>(i)];
        }
        scene.Start(LudoScene::Table(static_cast<int>(pawns.size()), app::GameType::LOCAL), players, 1u);
        scene.RunUntil([&] { return !scene.observer.Of(Event::Turn).empty(); }, 10.0, 1.0 / 120);
    }
    LPlayerController& Seat(int pos) { return *scene.Game().GetPlayer("", pos); }
    Pawn& P(int pos, int id) { return *Seat(pos).Pawns[static_cast<std::size_t>(id)]; }
    Cell& CellAt(int pos, int index) { return *(*scene.Game().GetPath(Seat(pos).HomePosition()))[static_cast<std::size_t>(index)]; }
    void Move(int pos, int id, int dice) {
        ASSERT_EQ(scene.observer.Of(Event::Turn).back().pos, pos);
        scene.Game().OnPlayerDiceRolled(DiceRollData{Seat(pos).UserId(), pos, dice});
        if (P(pos, id).IsEnable()) P(pos, id).OnPointerClick({});
        ASSERT_EQ(scene.observer.Of(Event::Move).size(), 1u);
        ASSERT_EQ(scene.observer.Of(Event::Move)[0].a, id);
    }
};

TEST(LudoPawnWalk, FourCellsTakeFourStepsOfAThirdOfASecondWithOneSoundEach) {
    Board b({{10, -1, -1, -1}, {-1, -1, -1, -1}});
    Pawn& pawn = b.P(0, 0);
    ASSERT_EQ(pawn.Position(), 10);
    const double t0 = b.scene.Now();
    b.Move(0, 0, 4);
    std::vector<int> seen;
    float maxScale = 0;
    while (b.scene.Now() - t0 < 1.385) {  // to 1.39 s, safe from clock rounding
        b.scene.Advance(0.01);
        if (seen.empty() || seen.back() != pawn.Position()) seen.push_back(pawn.Position());
        maxScale = std::max(maxScale, pawn.Scale().x);
    }
    EXPECT_EQ(pawn.Position(), 13) << "still on the way just before 1.4 s";
    b.scene.Advance(0.02);
    EXPECT_EQ(pawn.Position(), 14);
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13}));
    EXPECT_GT(maxScale, 1.3f) << "each step pulses towards 1.5";
    const auto moves = b.scene.SoundTimes("move_pawn");
    ASSERT_EQ(moves.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(moves[static_cast<std::size_t>(i)] - t0, 0.35 * (i + 1), 1e-6);
    EXPECT_EQ(b.CellAt(0, 14).PawnCount(), 1);
    EXPECT_EQ(b.CellAt(0, 10).PawnCount(), 0);
    EXPECT_EQ(pawn.CellId(), b.CellAt(0, 14).Id());
}

TEST(LudoPawnWalk, OpeningLandsOnTheStartCellWithTheOpenSoundAndNoPulse) {
    Board b({{-1, -1, -1, -1}, {-1, -1, -1, -1}});
    Pawn& pawn = b.P(0, 2);
    const double t0 = b.scene.Now();
    b.Move(0, 2, 6);
    float maxScale = 0;
    while (b.scene.Now() - t0 < 0.335) {  // to 0.34 s, safe from clock rounding
        b.scene.Advance(0.01);
        maxScale = std::max(maxScale, pawn.Scale().x);
    }
    EXPECT_EQ(pawn.Position(), -1);
    b.scene.Advance(0.02);
    EXPECT_EQ(pawn.Position(), 0);
    EXPECT_LE(maxScale, Pawn::HomeScale + 1e-4f) << "an opening does not pulse";
    ASSERT_EQ(b.scene.SoundCount("open_pawn"), 1);
    EXPECT_NEAR(b.scene.SoundTimes("open_pawn")[0] - t0, 0.0, 1e-6);
    EXPECT_EQ(b.scene.SoundCount("move_pawn"), 0);
    EXPECT_TRUE(pawn.IsSafe());
    EXPECT_EQ(b.CellAt(0, 0).PawnCount(), 1);
}

TEST(LudoCapture, CapturedPawnStepsBackThenGlidesHome) {
    // Seat 1's pawn at its index 20 stands on seat 0's index 33 (13 cells apart); seat 0 lands there.
    Board b({{31, -1, -1, -1}, {20, -1, -1, -1}});
    Pawn& victim = b.P(1, 0);
    ASSERT_EQ(b.CellAt(0, 33).Id(), b.CellAt(1, 20).Id());
    HomePanel& home = *b.scene.Game().GetHomePanel(b.Seat(1).HomePosition());
    const engine::Vec2 spot = *home.GetPawnPosition(0);

    const double t0 = b.scene.Now();
    b.Move(0, 0, 2);
    b.scene.Advance(0.7 - 1e-3);  // the walk lands at 0.7 s and captures at once
    ASSERT_EQ(b.scene.SoundCount("bite_pawn"), 0);
    b.scene.Advance(2e-3);
    const double bite = b.scene.SoundTimes("bite_pawn").at(0);
    EXPECT_NEAR(bite - t0, 0.7, 1e-6);
    EXPECT_TRUE(b.scene.Game().IsPlayerBite()) << "the capture gives another turn";

    // 20 steps of 0.015 s back to index 0; the step onto index 0 begins at 19 x 0.015 s.
    b.scene.Advance(0.285 + 0.1 - (b.scene.Now() - bite) - 0.002);
    const engine::Vec2 atStart = victim.WorldPosition();
    EXPECT_NEAR(atStart.x, b.CellAt(1, 0).WorldPosition().x, 0.5f);
    EXPECT_NEAR(atStart.y, b.CellAt(1, 0).WorldPosition().y, 0.5f);
    EXPECT_EQ(victim.Position(), 20) << "the captured pawn keeps its index until it is home";
    b.scene.Advance(0.002 + 0.35 - 0.005);
    EXPECT_EQ(victim.Position(), 20);
    b.scene.Advance(0.01);
    EXPECT_EQ(victim.Position(), -1);
    EXPECT_NEAR(victim.WorldPosition().x, spot.x, 0.01f);
    EXPECT_NEAR(victim.WorldPosition().y, spot.y, 0.01f);
    EXPECT_EQ(b.CellAt(0, 33).PawnCount(), 1) << "only the mover is left on the cell";
}

TEST(LudoCapture, OnlyALonePawnIsTakenAndABlockStays) {
    // On seat 0's index 18: seat 1's pawn (its index 5) and two pawns of seat 2 (its index 44).
    Board b({{16, -1, -1, -1}, {5, -1, -1, -1}, {44, 44, -1, -1}});
    ASSERT_EQ(b.CellAt(0, 18).PawnCount(), 3);
    b.Move(0, 0, 2);
    b.scene.Advance(0.7 + 0.3 + 0.1 + 0.35 + 0.05);
    EXPECT_EQ(b.P(1, 0).Position(), -1);
    EXPECT_EQ(b.P(2, 0).Position(), 44);
    EXPECT_EQ(b.P(2, 1).Position(), 44);
    EXPECT_EQ(b.CellAt(0, 18).PawnCount(), 3);
    ASSERT_EQ(b.scene.observer.Of(Event::Capture).size(), 1u);
    const auto c = b.scene.observer.Of(Event::Capture)[0];
    EXPECT_EQ(c.pos, 0);
    EXPECT_EQ(c.a, 1);
    EXPECT_EQ(c.c, 5) << "where the captured pawn stood on its own path";
}

TEST(LudoPawnWalk, ThreePawnsOnOneCellSpreadAlongItAtAThirdOfTheSize) {
    Board b({{-1, -1, -1, -1}, {-1, -1, -1, -1}});
    Cell& cell = b.CellAt(0, 4);  // a cell of the left arm (horizontal spreading)
    for (int i = 0; i < 3; ++i) {
        Pawn& p = b.P(0, i);
        p.SetUserId(b.Seat(0).UserId());
        p.SetPosition(4);
        p.engine::Node::SetPosition(cell.Position());
        cell.AddPinToTile(p);
    }
    cell.AddPinToTile(b.P(0, 1));  // added twice, listed once
    b.scene.Advance(0.2);
    ASSERT_EQ(cell.PawnCount(), 3);
    for (Pawn* p : cell.PawnList) EXPECT_FLOAT_EQ(p->RestScale(), 0.5f);
    const bool vertical = cell.IsVertical;
    std::vector<float> coord;
    for (Pawn* p : cell.PawnList) coord.push_back(vertical ? p->engine::Node::Position().y : p->engine::Node::Position().x);
    const float c0 = vertical ? cell.Position().y : cell.Position().x;
    const float s = c0 >= 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(coord[static_cast<std::size_t>(i)], c0 + 0.215f * s - 0.1075f * s * (i + 1), 1e-4f);
}

}  // namespace
}  // namespace pellino::ludo::testing
