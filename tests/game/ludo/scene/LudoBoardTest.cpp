// Board set-up on the game screen: colours, pass-and-play turning, seat slots, and a screenshot.
#include <filesystem>

#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"
#include "game/ludo/Cell.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"

namespace pellino::ludo::testing {
namespace {

using app::PinColor;

TEST(LudoBoardUi, HomeAreasTakeTheColourOrderOfTheChosenColour) {
    struct Case {
        PinColor chosen;
        std::array<int, 4> order;
    };
    for (const Case& c : {Case{PinColor::red, {0, 1, 2, 3}}, Case{PinColor::green, {1, 2, 3, 0}},
                          Case{PinColor::yellow, {2, 3, 0, 1}}, Case{PinColor::blue, {3, 0, 1, 2}}}) {
        LudoScene scene;
        scene.Start(LudoScene::Table(4, app::GameType::COMPUTER, c.chosen), LudoScene::Players(4, false), 1u);
        auto& g = scene.Game();
        for (int k = 0; k < 4; ++k) {
            HomePanel& home = *g.GetHomePanel(k);
            const auto colour = static_cast<PinColor>(c.order[static_cast<std::size_t>(k)]);
            EXPECT_EQ(home.HomeColor(), colour);
            EXPECT_EQ(home.ImgBackground->GetColor(), app::ApplicationManager::GetColor(colour));
            // Only the area's own coloured cells take its colour: its start cell and home column.
            EXPECT_EQ(home.Path[0]->GetColor(), app::ApplicationManager::GetColor(colour));
            EXPECT_EQ(home.Path[52]->GetColor(), app::ApplicationManager::GetColor(colour));
            EXPECT_EQ(home.Path[1]->GetColor(), engine::Color::White());
        }
        scene.Advance(0.3);
        // The own player (seat 0) plays the chosen colour in area 0, and its pawns show it.
        LPlayerController& me = *g.GetPlayer("u0");
        EXPECT_EQ(me.HomePosition(), 0);
        EXPECT_EQ(me.PlayerColor(), c.chosen);
        EXPECT_EQ(me.Pawns[0]->ImgPawnIcon->GetSprite()->Path(), *app::ApplicationManager::GetPawnSprite(c.chosen));
    }
}

TEST(LudoBoardUi, PassAndPlayTurnsTheFarSideTowardsItsPlayers) {
    for (auto type : {app::GameType::LOCAL, app::GameType::COMPUTER}) {
        LudoScene scene;
        scene.Start(LudoScene::Table(4, type), LudoScene::Players(4, false), 1u);
        scene.Advance(0.25);
        const float angle = type == app::GameType::LOCAL ? 180.0f : 0.0f;
        auto& g = scene.Game();
        for (int k = 0; k < 4; ++k) {
            const float expected = (k == 1 || k == 2) ? angle : 0.0f;
            EXPECT_NEAR(g.GetHomePanel(k)->TxtName->Rotation(), expected, 1e-3f) << "home " << k;
            EXPECT_NEAR(g.Players[static_cast<std::size_t>(k)]->ProfilePanel->Rotation(), expected, 1e-3f) << "seat " << k;
        }
    }
}

TEST(LudoBoardUi, SeatsTurnSoThatTheOwnSeatSitsInSlotZero) {
    LudoScene scene;
    scene.Start(LudoScene::Table(4), LudoScene::Players(4, false), 1u);
    auto& g = scene.Game();
    g.SetPlayersTransformPosition(2, true);
    scene.Advance(1.0 / 60.0);
    const std::array<int, 4> slotOfSeat{2, 3, 0, 1};
    for (int s = 0; s < 4; ++s) {
        LPlayerController& seat = *g.Players[static_cast<std::size_t>(s)];
        const int slot = slotOfSeat[static_cast<std::size_t>(s)];
        EXPECT_EQ(seat.HomePosition(), slot);
        const auto at = g.PlayerPositions[static_cast<std::size_t>(slot)]->GetPosition();
        EXPECT_NEAR(seat.ProfilePanel->WorldPosition().x, at.x, 1e-3f);
        EXPECT_NEAR(seat.ProfilePanel->WorldPosition().y, at.y, 1e-3f);
    }
    g.SetPlayersTransformPosition(0, false);  // animated back over 0.1 s
    scene.Advance(0.12);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(g.Players[static_cast<std::size_t>(s)]->HomePosition(), s);
}

TEST(LudoBoardUi, TheUsersOwnRecordIsAppliedFirstSoEverySeatTakesItsTurnedHome) {
    // The device's user sits at position 2 and is listed last: the board must turn to that seat before
    // the other records give their seats colours, names and home areas.
    auto players = LudoScene::Players(4, false);
    for (auto& p : players) p.IsBot = true;
    players[2].IsBot = false;
    players[2].UserId = "me";
    players[2].Name = std::string("Me");
    LudoScene scene;
    auto table = LudoScene::Table(4, app::GameType::COMPUTER, PinColor::green);
    scene.Start(table, players, 1u, "me");
    scene.Advance(0.3);
    auto& g = scene.Game();
    const std::array<int, 4> homeOfSeat{2, 3, 0, 1};
    for (int s = 0; s < 4; ++s) {
        LPlayerController& seat = *g.GetPlayer("", s);
        const int home = homeOfSeat[static_cast<std::size_t>(s)];
        EXPECT_EQ(seat.HomePosition(), home) << "seat " << s;
        // The seat's colour, its name plate and its pawns all belong to its turned home area.
        EXPECT_EQ(seat.PlayerColor(), g.GetHomePanel(home)->HomeColor()) << "seat " << s;
        EXPECT_EQ(g.GetHomePanel(home)->PlayerName(), players[static_cast<std::size_t>(s)].Name.value_or("")) << "seat " << s;
        const auto spot = g.GetHomePanel(home)->GetPawnPosition(0);
        ASSERT_TRUE(spot.has_value());
        EXPECT_NEAR(seat.Pawns[0]->WorldPosition().x, spot->x, 0.5f) << "seat " << s;
        EXPECT_NEAR(seat.Pawns[0]->WorldPosition().y, spot->y, 0.5f) << "seat " << s;
    }
    EXPECT_EQ(g.GetPlayer("me")->PlayerColor(), PinColor::green) << "the user plays the chosen colour";
}

TEST(LudoBoardUi, TurnBlinksTheHomeAreaAndShowsTheMarker) {
    LudoScene scene;
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, false), 1u);
    scene.Advance(3.8);
    auto& g = scene.Game();
    EXPECT_TRUE(g.GetHomePanel(0)->IsBlinking());
    EXPECT_FALSE(g.GetHomePanel(1)->IsBlinking());
    LPlayerController& me = *g.GetPlayer("u0");
    EXPECT_TRUE(me.IsTurnMarkerShown());
    EXPECT_TRUE(me.handIcon->ActiveSelf()) << "the hand points at a human's dice";
    scene.Advance(0.35);
    EXPECT_GT(me.LocalTurnPanel->Scale().x, 1.0f);
    const float alpha = g.GetHomePanel(0)->ImgBackground->Alpha();
    EXPECT_LT(alpha, 1.0f);
    EXPECT_GE(alpha, 0.5f);
}

TEST(LudoBoardUi, ScreenshotOfAGameInProgress) {
    LudoScene scene;
    scene.Start(LudoScene::Table(4), LudoScene::Players(4, true), 4242u);
    scene.RunUntil([] { return false; }, 150.0, 0.25);
    scene.H().Frame();
    const auto dir = std::filesystem::temp_directory_path() / "pellino-ludo";
    std::filesystem::create_directories(dir);
    const auto file = (dir / "game_in_progress.png").string();
    ASSERT_TRUE(scene.H().SaveScreenshot(file));
    EXPECT_GT(std::filesystem::file_size(file), 20000u);
    const auto pixels = scene.H().RenderFrame();
    ASSERT_GT(pixels.width, 0);
}

}  // namespace
}  // namespace pellino::ludo::testing
