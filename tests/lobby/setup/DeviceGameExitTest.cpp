// Leaving a game on the device, every way there is: the menu's exit, the result dialog's two
// buttons and its own close after 30 s. Each lands on the lobby with the set-up screen of that
// game open once; the lobby opened again without playing shows no set-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "engine/widgets/Toggle.h"
#include "lobby/setup/DeviceGameSetup.h"
#include "lobby/setup/PlayOfflineSettingsController.h"
#include "lobby/setup/PlayVsComputerGameSettingsController.h"
#include "support/ClientDriver.h"

using namespace pellino;
using pellino::testing::ClientDriver;

namespace {

ClientDriver::Options OnTheLobby() {
    ClientDriver::Options o;
    o.firstScene = "_Lobby";
    o.networkReachable = false;
    o.client.seed = 5;
    return o;
}

std::string SetupScreenOf(app::GameType type) {
    return type == app::GameType::LOCAL ? "PlayOfflineSettings" : "PlayVsComputerGameSettings";
}

// A game of computer seats only, stored as its set-up screen stores it, so that it plays to
// its end without a person.
void StoreBotGame(app::GameType type, app::Game game, int players) {
    lobby::DeviceGameChoice choice;
    choice.gameType = type;
    choice.game = game;
    choice.players = players;
    auto seats = lobby::SeatsFor(choice, "1");
    for (auto& s : seats) s.IsBot = true;
    ASSERT_TRUE(lobby::StoreDeviceGame(lobby::TableFor(choice), seats));
}

bool TapNode(ClientDriver& d, engine::Node* node) {
    if (!node || !node->ActiveInHierarchy()) {
        ADD_FAILURE() << "not on screen: " << (node ? node->Name() : "nothing");
        return false;
    }
    d.TapAt(ClientDriver::CenterOf(*node));
    return true;
}

engine::Node* ResultDialog(ClientDriver& d) {
    engine::Node* dialog = d.Scenes().SceneRoot() ? d.Scenes().SceneRoot()->FindDeep("GameWinDialog") : nullptr;
    return dialog && dialog->ActiveInHierarchy() ? dialog : nullptr;
}

// Plays a stored all-computer game on to its result dialog, in large steps of game time.
bool PlayToTheResult(ClientDriver& d) {
    if (!d.Scenes().LoadSceneNow("_Game")) return false;
    const bool shown = d.GetEngine().SimulateUntil([&] { return ResultDialog(d) != nullptr; }, 4 * 3600.0, 0.5, true);
    if (!shown) ADD_FAILURE() << "the game never reached its result";
    d.Frame();
    return shown;
}

// On the lobby with the set-up of that game open, and no set-up after the lobby opens again.
void ExpectSetupOnceOnTheLobby(ClientDriver& d, app::GameType type, app::Game game) {
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 2, "the lobby"));
    d.Advance(0.5);
    const std::string setup = SetupScreenOf(type);
    EXPECT_TRUE(d.IsShown(setup)) << setup;
    EXPECT_EQ(d.IsShown(setup + "/ArtworkCard/SnakesAndLadders"), game == app::Game::SNAKE_AND_LADDERS);
    EXPECT_EQ(app::PreferenceManager::GetGameType(), app::GameType::NONE);
    for (const std::string other : {"PlayOfflineSettings", "PlayVsComputerGameSettings"}) {
        if (other != setup) {
            EXPECT_FALSE(d.IsShown(other)) << other;
        }
    }

    ASSERT_TRUE(d.Scenes().LoadSceneNow("_Lobby"));
    d.Advance(0.5);
    EXPECT_FALSE(d.IsShown("PlayOfflineSettings"));
    EXPECT_FALSE(d.IsShown("PlayVsComputerGameSettings"));
}

}  // namespace

// The menu's exit leaves a game on the device at once, from either game and either set-up.
TEST(DeviceGameExit, TheMenusExitReturnsToTheSetUpOfThatGame) {
    struct Case {
        app::GameType type;
        app::Game game;
        const char* playButton;  // the lobby's button of that set-up
    };
    const Case cases[] = {
        {app::GameType::COMPUTER, app::Game::LUDO, "BtnPlayVsComputerGame"},
        {app::GameType::LOCAL, app::Game::SNAKE_AND_LADDERS, "BtnPlayOfflineGame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(app::EnumToString(c.type));
        ClientDriver d(OnTheLobby());
        ASSERT_TRUE(d.Started());
        d.Advance(0.5);
        if (c.game == app::Game::SNAKE_AND_LADDERS) {
            ASSERT_TRUE(d.Tap("BtnHome"));
            ASSERT_TRUE(d.Tap("BtnSnakeAndLadders"));
        }
        ASSERT_TRUE(d.Tap(c.playButton));
        ASSERT_TRUE(d.IsShown(SetupScreenOf(c.type)));
        ASSERT_TRUE(d.Tap("ToggleThreePlayers"));
        ASSERT_TRUE(d.Tap("BtnStart"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game" && d.IsShown("BtnMenu"); }, 10,
                                   "the game's menu button"));
        ASSERT_TRUE(d.Tap("BtnMenu"));
        ASSERT_TRUE(d.Tap("BtnExit"));  // no question in a game on the device
        ExpectSetupOnceOnTheLobby(d, c.type, c.game);
    }
}

// The result dialog's button, its close button, and the dialog left alone: each goes back.
TEST(DeviceGameExit, TheResultDialogReturnsByEitherButtonAndByItselfAfterThirtySeconds) {
    enum class Leave { BackToLobby, Close, Wait };
    struct Case {
        app::GameType type;
        app::Game game;
        Leave leave;
    };
    const Case cases[] = {
        {app::GameType::COMPUTER, app::Game::LUDO, Leave::BackToLobby},
        {app::GameType::LOCAL, app::Game::SNAKE_AND_LADDERS, Leave::Close},
        {app::GameType::COMPUTER, app::Game::SNAKE_AND_LADDERS, Leave::Wait},
        {app::GameType::LOCAL, app::Game::LUDO, Leave::Wait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(app::EnumToString(c.type) + " " + app::EnumToString(c.game) + " " +
                     std::to_string(static_cast<int>(c.leave)));
        ClientDriver d(OnTheLobby());
        ASSERT_TRUE(d.Started());
        ASSERT_NO_FATAL_FAILURE(StoreBotGame(c.type, c.game, 2));
        ASSERT_TRUE(PlayToTheResult(d));
        engine::Node* dialog = ResultDialog(d);
        ASSERT_NE(dialog, nullptr);
        switch (c.leave) {
            case Leave::BackToLobby: ASSERT_TRUE(TapNode(d, dialog->FindDeep("BtnBackToLobby"))); break;
            case Leave::Close: ASSERT_TRUE(TapNode(d, dialog->FindDeep("BtnClose"))); break;
            case Leave::Wait:
                d.Advance(29.0);
                ASSERT_EQ(d.SceneName(), "_Game") << "the result dialog closed before its 30 s";
                ASSERT_NE(ResultDialog(d), nullptr);
                d.Advance(1.5);
                break;
        }
        ExpectSetupOnceOnTheLobby(d, c.type, c.game);
    }
}

// A game started from the command line goes through the same set-up records and, left, lands
// on the lobby with that set-up open, also on a data folder where no one ever logged in.
TEST(DeviceGameExit, ACommandLineGameLeavesToTheLobbyAndItsSetUp) {
    ClientDriver::Options o;
    o.networkReachable = false;
    o.client.play = main::PlayOptions{"local", "snakes", 4, "red"};
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    ASSERT_EQ(d.SceneName(), "_Game");
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("BtnMenu"); }, 10, "the game's menu button"));
    ASSERT_TRUE(d.Tap("BtnMenu"));
    ASSERT_TRUE(d.Tap("BtnExit"));
    ExpectSetupOnceOnTheLobby(d, app::GameType::LOCAL, app::Game::SNAKE_AND_LADDERS);
    // The lobby is live: its buttons answer.
    ASSERT_TRUE(d.Tap("BtnPlayVsComputerGame"));
    EXPECT_TRUE(d.IsShown("PlayVsComputerGameSettings"));
}

// No network at the login: the offline offer's "Yes" makes an offline guest, whose lobby opens
// the computer set-up and plays a game on the device, and whose exit comes back to it.
TEST(DeviceGameExit, TheOfflineOfferLeadsToAGameOnTheDeviceAndBack) {
    ClientDriver::Options o;
    o.firstScene = "_Login";
    o.networkReachable = false;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    ASSERT_TRUE(d.Tap("EntryScreen/BtnGuest"));
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnConfirm"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 5, "the lobby"));
    auto profile = app::PreferenceManager::GetUserProfile();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->userType, app::UserType::Guest);
    d.Advance(0.5);

    ASSERT_TRUE(d.Tap("BtnPlayVsComputerGame"));
    ASSERT_TRUE(d.Tap("ToggleFourPlayers"));
    ASSERT_TRUE(d.Tap("ToggleGreen"));
    ASSERT_TRUE(d.Tap("BtnStart"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game" && d.IsShown("BtnMenu"); }, 10,
                               "the first turn of the game"));
    auto seats = app::PreferenceManager::GetPlayersGameData();
    ASSERT_TRUE(seats && seats->size() == 4u);
    EXPECT_EQ(seats->front().UserId.value_or(""), "1") << "the offline guest's user id";
    EXPECT_EQ(app::EnumToString(app::PreferenceManager::GetTableInfo()->pinColor), "green");
    EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());

    ASSERT_TRUE(d.Tap("BtnMenu"));
    ASSERT_TRUE(d.Tap("BtnExit"));
    ExpectSetupOnceOnTheLobby(d, app::GameType::COMPUTER, app::Game::LUDO);
}
