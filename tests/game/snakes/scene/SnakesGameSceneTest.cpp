// The game screen as the program loads it: "_Game" with a Snakes and Ladders
// settings record starts this game's controller (the Ludo root stays hidden),
// and a computer game ends in the real result dialog.
#include <gtest/gtest.h>


#include "SceneHarness.h"
#include "SnakesSceneFixture.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/DialogTypes.h"
#include "app/models/TableInfoModel.h"
#include "engine/widgets/WidgetTypes.h"
#include "game/ludo/LGameController.h"
#include "game/ludo/LudoTypes.h"
#include "game/snakes/SGameController.h"
#include "game/online/OnlineTypes.h"
#include "game/snakes/SnakesTypes.h"
#include "game/online/OnlineTypes.h"
#include "game/ui/GameUiTypes.h"
#include "game/ui/GameWinDialogController.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"
#include "support/TempDir.h"
#include "support/TestGameServices.h"

namespace pellino::snakes::testing {
namespace {

// Loads the real screen with both games' roots in it, so the stored record alone decides which one
// runs. The game is then played to its end without drawing.
TEST(SnakesGameSceneTest, GameScreenStartsTheSnakesControllerFromTheStoredRecords) {
    engine::testing::SceneHarness::Options o;
    // Types of both games are registered because the scene holds both roots, and both are looked
    // up by type below.
    o.registerTypes = [](engine::TypeRegistry& r) {
        engine::RegisterWidgetTypes(r);
        app::RegisterDialogTypes(r);
        gameui::RegisterGameUiTypes(r);
        ludo::RegisterLudoTypes(r);
        RegisterSnakesTypes(r);
        online::RegisterOnlineTypes(r);
    };
    engine::testing::SceneHarness h(o);
    pellino::testing::InstalledGameServices services;
    // The settings live in memory only, so the test leaves no stored records behind. The store is
    // declared before the preferences that refer to it and so outlives them.
    auto store = platform::KeyValueStore::OpenInMemory(
        platform::SecretBox::FromKey(platform::Bytes(platform::SecretBox::KeySize, 3)));
    app::PreferenceManager prefs(*store);
    app::TableInfoModel table;
    table.game = app::Game::SNAKE_AND_LADDERS;
    table.gameType = app::GameType::COMPUTER;
    table.MaxPlayer = 2;
    // Table and players have to be stored before the scene is loaded, since the controller takes
    // its game from these records.
    app::PreferenceManager::SetTableInfo(table);
    std::vector<app::LPlayerData> players(2);
    players[0].UserId = "c1";
    players[0].Name = "Computer 1";
    players[0].IsBot = true;
    players[1].UserId = "c2";
    players[1].Name = "Computer 2";
    // The two bots sit at 0 and 2, so the seats in play are not next to each other.
    players[1].Pos = 2;
    players[1].IsBot = true;
    app::PreferenceManager::SetPlayersGameData(players);

    const auto loaded = h.Load("_Game");
    ASSERT_TRUE(loaded) << (loaded.errors.empty() ? "" : loaded.errors.front());
    h.Frame();
    auto* game = h.FindAs<SGameController>("SnakeAndLadders");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->ActiveInHierarchy());
    EXPECT_EQ(SGameController::Instance(), game);
    auto* ludo = h.FindAs<ludo::LGameController>("Ludo");
    ASSERT_NE(ludo, nullptr);
    EXPECT_FALSE(ludo->ActiveSelf());
    EXPECT_EQ(game->tableInfo.Plugin.value_or(""), "SnakeAndLadderPlugin");
    game->SetRandomSeed(21);  // before the first turn draws a number
    ASSERT_NE(game->GameWinDialog, nullptr);
    // These hooks stand in for the scene manager's own during the fast run, which saves drawing
    // each frame.
    NoDrawHooks noDraw(h.Scenes());
    h.GetEngine().SetHooks(&noDraw);
    // The limit of 3600 makes a game that never ends fail here instead of running on.
    ASSERT_TRUE(h.GetEngine().RunFastUntil([&] { return game->IsGameOver(); }, 3600.0));
    // The normal hooks must be back before the screenshot, which needs drawing, and before noDraw
    // goes out of scope, or the engine would keep a pointer to a destroyed object.
    h.GetEngine().SetHooks(&h.Scenes());
    // Gives the result dialog time to open after the last move.
    h.Advance(0.5);
    EXPECT_TRUE(game->GameWinDialog->ActiveInHierarchy());
    const TempDir shots;
    EXPECT_TRUE(h.SaveScreenshot(shots.File("snakes_result.png")));
}

}  // namespace
}  // namespace pellino::snakes::testing
