// Board set-up on the game screen: colours, pass-and-play turning, seat slots, and a screenshot.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"
#include "game/ludo/Cell.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/LPlayerPositionController.h"
#include "game/table/Pawn.h"
#include "game/table/Rotater.h"
#include "game/ui/GameRuleDialogController.h"
#include "support/ScreenPixels.h"
#include "support/TempDir.h"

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

// A game in progress drawn offscreen at several window sizes (other aspect ratios
// letterbox): the four home areas show their colours, every pawn that stands alone
// shows its seat's colour where it stands, the track is white, and each seat's dice
// panel carries its colour next to a visible profile picture.
TEST(LudoBoardUi, ScreenshotShowsBoardPawnsAndSeatsAtSeveralWindowSizes) {
    using pellino::testing::MajorityHue;
    using pellino::testing::PixelAt;
    using pellino::testing::Rgb;
    std::array<Rgb, 4> pins{};
    for (int k = 0; k < 4; ++k) {
        const auto c = app::ApplicationManager::GetColor(static_cast<PinColor>(k));
        pins[static_cast<size_t>(k)] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
    }
    TempDir dir;
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{540, 960}, Size{720, 1280}, Size{450, 960}, Size{800, 1000}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        LudoScene scene(size.w, size.h);
        scene.Start(LudoScene::Table(4), LudoScene::Players(4, true), 4242u);
        scene.RunUntil([] { return false; }, 150.0, 0.25);
        scene.H().Frame();
        const auto file = dir.File("ludo_" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png");
        ASSERT_TRUE(scene.H().SaveScreenshot(file));
        const auto img = scene.H().RenderFrame();
        ASSERT_EQ(img.width, size.w);
        ASSERT_EQ(img.height, size.h);
        auto px = [&](const engine::Node& n, engine::Vec2 local) {
            return scene.H().GetCanvas().CanvasToPixels(n.LocalToWorld(local));
        };
        auto centre = [&](const engine::Node& n) { return px(n, n.LocalRect().Center()); };
        auto& g = scene.Game();

        // Board: the coloured band of each home area (left edge, half way down) and a plain track cell.
        for (int k = 0; k < 4; ++k) {
            HomePanel& home = *g.GetHomePanel(k);
            const engine::Rect r = home.LocalRect();
            const auto band = px(home, {r.x + r.w * 0.07f, r.y + r.h * 0.5f});
            EXPECT_EQ(MajorityHue(img, band, 1, pins), static_cast<int>(home.homeColor))
                << "home " << k << " shows " << PixelAt(img, band).Hex();
            const Cell& plain = *home.Path[1];
            if (plain.PawnCount() == 0) {
                const Rgb c = PixelAt(img, centre(plain));
                EXPECT_GT(std::min({c.r, c.g, c.b}), 215) << "track cell " << plain.id << " is " << c.Hex();
            }
        }

        // Pawns: each one that no other pawn stands on or passes over shows its seat's colour
        // at its figure.
        std::vector<engine::Vec2> figures;
        for (LPlayerController* seat : g.GetPlayers())
            for (Pawn* pawn : seat->Pawns)
                if (pawn->ActiveInHierarchy() && pawn->ImgPawnIcon) figures.push_back(centre(*pawn->ImgPawnIcon));
        const Cell& any = *g.GetHomePanel(0)->Path[0];
        const float cellPx = px(any, {any.LocalRect().x + any.LocalRect().w, 0}).x - px(any, {any.LocalRect().x, 0}).x;
        auto crowded = [&](engine::Vec2 p) {
            int near = 0;
            for (engine::Vec2 q : figures) near += std::hypot(p.x - q.x, p.y - q.y) < 0.8f * cellPx ? 1 : 0;
            return near > 1;
        };
        int checked = 0, onTrack = 0;
        for (LPlayerController* seat : g.GetPlayers()) {
            for (Pawn* pawn : seat->Pawns) {
                if (!pawn->ActiveInHierarchy() || !pawn->ImgPawnIcon || crowded(centre(*pawn->ImgPawnIcon))) continue;
                if (pawn->Position() >= 0) ++onTrack;
                const auto at = centre(*pawn->ImgPawnIcon);
                EXPECT_EQ(MajorityHue(img, at, 1, pins), static_cast<int>(seat->PlayerColor()))
                    << seat->UserId() << " pawn " << pawn->ID() << " at " << pawn->Position() << " shows "
                    << PixelAt(img, at).Hex();
                ++checked;
            }
        }
        EXPECT_GE(checked, 10);
        EXPECT_GE(onTrack, 2) << "the game should be well under way";

        // Seats: the dice panel's rim in the seat's colour, and a picture that is not the page.
        const Rgb page = PixelAt(img, {2.0f, static_cast<float>(size.h) * 0.5f});
        for (LPlayerController* seat : g.GetPlayers()) {
            ASSERT_NE(seat->DicePanelBg, nullptr);
            const engine::Rect r = seat->DicePanelBg->LocalRect();
            const auto rim = px(*seat->DicePanelBg, {r.x + r.w * 0.08f, r.y + r.h * 0.5f});
            EXPECT_EQ(MajorityHue(img, rim, 1, pins, 0.08f), static_cast<int>(seat->PlayerColor()))
                << seat->UserId() << " dice panel shows " << PixelAt(img, rim).Hex();
            ASSERT_NE(seat->ImgProfilePic, nullptr);
            EXPECT_GT(pellino::testing::ColourDistance(PixelAt(img, centre(*seat->ImgProfilePic)), page), 60)
                << seat->UserId() << " has no picture on screen";
        }
    }
}

// An offered pawn must be unmistakable on the white home spot: a ring in its seat's
// colour drawn around it, and a figure that bounces; its own size stays as the rules set it.
TEST(LudoBoardUi, OfferedPawnCarriesARingInTheSeatColourAndBounces) {
    using pellino::testing::MajorityHue;
    using pellino::testing::PixelAt;
    using pellino::testing::Rgb;
    std::array<Rgb, 4> pins{};
    for (int k = 0; k < 4; ++k) {
        const auto c = app::ApplicationManager::GetColor(static_cast<PinColor>(k));
        pins[static_cast<size_t>(k)] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255), static_cast<int>(c.b * 255)};
    }
    LudoScene scene;
    scene.Start(LudoScene::Table(4), LudoScene::Players(4, true), 7u);
    scene.Advance(1.0);  // seats filled, no turn yet
    for (LPlayerController* seat : scene.Game().GetPlayers()) {
        SCOPED_TRACE(seat->UserId());
        Pawn& pawn = *seat->Pawns[1];
        ASSERT_EQ(pawn.Position(), -1);
        const engine::Vec2 rest = pawn.ImgPawnIcon->Position();
        const engine::Vec2 size = pawn.engine::Node::Scale();
        pawn.SetAsEnable([](Pawn&) {});
        ASSERT_TRUE(pawn.ImgActiveRing->ActiveInHierarchy());
        EXPECT_TRUE(pawn.IsBouncing());
        // The ring's band left of the figure shows the seat's colour on screen.
        const auto img = scene.H().RenderFrame();
        const engine::Node& ring = *pawn.ImgActiveRing;
        const engine::Rect r = ring.LocalRect();
        const auto band = scene.H().GetCanvas().CanvasToPixels(ring.LocalToWorld({r.x + r.w * 0.11f, r.y + r.h * 0.5f}));
        EXPECT_EQ(MajorityHue(img, band, 1, pins), static_cast<int>(seat->PlayerColor())) << PixelAt(img, band).Hex();
        float lift = 0.0f;
        for (int i = 0; i < 20; ++i) {
            scene.Advance(0.02);
            lift = std::max(lift, rest.y - pawn.ImgPawnIcon->Position().y);
        }
        EXPECT_GT(lift, Pawn::BounceHeight * 0.8f) << "the figure hops";
        EXPECT_EQ(pawn.engine::Node::Scale(), size) << "a pawn at home keeps its size";
        pawn.Reset();
        EXPECT_FALSE(pawn.ImgActiveRing->ActiveSelf());
        EXPECT_FALSE(pawn.IsBouncing());
        EXPECT_EQ(pawn.ImgPawnIcon->Position(), rest);
    }
}

TEST(LudoBoardUi, GameRulesOpenTheRulesDialogOfTheGameScreen) {
    LudoScene scene;
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, true), 1u);
    auto* rules = scene.H().FindAs<gameui::GameRuleDialogController>("GameRuleDialog");
    ASSERT_NE(rules, nullptr);
    EXPECT_FALSE(rules->ActiveSelf());
    scene.Game().GameRules();
    EXPECT_TRUE(rules->ActiveSelf()) << "Game Rules must never do nothing";
    EXPECT_EQ(rules->FindDeepAs<engine::Text>("TxtRules")->GetText(), gameui::GameRuleDialogController::RulesText(app::Game::LUDO));
}

}  // namespace
}  // namespace pellino::ludo::testing
