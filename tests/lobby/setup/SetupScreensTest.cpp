// The set-up screens of games on the device, used as a person uses them: toggles and name
// fields tapped and typed in, the start button, and the game scene that reads the records.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "game/ludo/LGameController.h"
#include "game/snakes/SGameController.h"
#include "game/table/LPlayerController.h"
#include "engine/widgets/ToggleGroup.h"
#include "lobby/setup/DeviceGameSetup.h"
#include "lobby/setup/PlayOfflineSettingsController.h"
#include "lobby/setup/PlayVsComputerGameSettingsController.h"
#include "support/ClientDriver.h"

using namespace pellino;
using pellino::testing::ClientDriver;

namespace {

// One expected seat. The picture is just the part after "default/User/", which ExpectSeats puts in
// front: "comp_1" stands for "default/User/comp_1".
struct Seat {
    std::string name;
    int pos;
    std::string userId;
    std::string picture;
    bool bot;
};

// A driver on the lobby with a registered user's profile stored.
ClientDriver::Options OnTheLobby() {
    ClientDriver::Options o;
    o.firstScene = "_Lobby";
    o.networkReachable = false;
    return o;
}

// The ASSERT ends this helper alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void StoreProfile(const std::string& userId) {
    app::UserProfileModel profile;
    profile.UserId = userId;
    profile.UName = "Tester";
    ASSERT_TRUE(app::PreferenceManager::SetUserProfile(profile));
}

// The set-up screen of that name: the one the lobby carries, or one built from its layout.
template <class T>
T* OpenSetup(ClientDriver& d, const std::string& name, app::Game game) {
    auto* screen = d.FindAs<T>(name);
    if (!screen) screen = d.Scenes().InstantiateAs<T>("Lobby/" + name, *d.Scenes().SceneRoot());
    if (!screen) {
        // ADD_FAILURE records the failure without leaving the function. The caller gets null and
        // has to check it before using the screen.
        ADD_FAILURE() << "no " << name;
        return nullptr;
    }
    // InitDialog sets the screen up for this game, and the frame after it lets the engine process
    // the change before a test taps anything.
    screen->InitDialog(game);
    d.Frame();
    return screen;
}

void ExpectSeats(const std::vector<app::LPlayerData>& got, const std::vector<Seat>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("seat " + std::to_string(i));
        // The strings are optional here. "<null>" makes an absent value fail with a readable text
        // and keeps it apart from an empty one.
        EXPECT_EQ(got[i].Name.value_or("<null>"), want[i].name);
        EXPECT_EQ(got[i].Pos, want[i].pos);
        EXPECT_EQ(got[i].UserId.value_or("<null>"), want[i].userId);
        EXPECT_EQ(got[i].PicUrl.value_or("<null>"), "default/User/" + want[i].picture);
        EXPECT_EQ(got[i].IsBot, want[i].bot);
    }
}

// The seats of the game being played, by position, as its controller shows them.
std::vector<table::LPlayerController*> PlayedSeats(ClientDriver& d) {
    std::vector<table::LPlayerController*> seats;
    // Without a scene root the list stays empty, so this can be polled while the scene changes.
    // Controllers that are not active in the hierarchy are passed over, as are seats without a
    // player.
    if (auto* root = d.Scenes().SceneRoot()) {
        for (auto* game : root->FindAllOfType<table::LBaseGameController>())
            if (game->ActiveInHierarchy())
                for (auto* seat : game->GetPlayers())
                    if (seat->IsPlayer()) seats.push_back(seat);
    }
    // Sorting by position lines index i up with the stored seat lists, which run in position
    // order, and puts the user at position 0 in front.
    std::sort(seats.begin(), seats.end(), [](auto* a, auto* b) { return a->Position() < b->Position(); });
    return seats;
}

// Waits for the scene name and the number of seats together, since the name alone would not show
// that the controller has seated its players.
bool Started(ClientDriver& d, size_t seats) {
    return d.AdvanceUntil([&] { return d.SceneName() == "_Game" && PlayedSeats(d).size() == seats; }, 5,
                          "the game scene with its seats");
}

// Red leaves the switch by break and shares the final return, so the function has a result on
// every path. Without a default case, a compiler can warn when a colour is added and not handled.
const char* ColourToggle(app::PinColor c) {
    switch (c) {
        case app::PinColor::green: return "ToggleGreen";
        case app::PinColor::blue: return "ToggleBlue";
        case app::PinColor::yellow: return "ToggleYellow";
        case app::PinColor::red: break;
    }
    return "ToggleRed";
}

// Numbers other than 3 and 4 fall through to the two-player toggle.
const char* PlayersToggle(int players) {
    return players == 4 ? "ToggleFourPlayers" : players == 3 ? "ToggleThreePlayers" : "ToggleTwoPlayers";
}

}  // namespace

// Every player count with every colour, chosen by taps; the last player toggle tapped counts.
TEST(ComputerSetup, SeatsAndRecordForEveryPlayerCountAndColour) {
    // One driver serves all twenty games, five tap sequences times four colours, so leftovers from
    // one game would show up in the next.
    ClientDriver d(OnTheLobby());
    ASSERT_TRUE(d.Started());
    ASSERT_NO_FATAL_FAILURE(StoreProfile("u7"));
    // Indexed by player count minus two, so four players use index 2. The ids append the seat
    // number to the profile's id: "u7" gives "u72" for the second seat.
    const std::vector<std::vector<Seat>> seatsFor = {
        {{"You", 0, "u7", "1", false}, {"Computer", 2, "u72", "comp_1", true}},
        {{"You", 0, "u7", "1", false}, {"Computer 1", 1, "u72", "comp_1", true}, {"Computer 2", 2, "u73", "comp_2", true}},
        {{"You", 0, "u7", "1", false},
         {"Computer 1", 1, "u72", "comp_1", true},
         {"Computer 2", 2, "u73", "comp_2", true},
         {"Computer 3", 3, "u74", "comp_3", true}},
    };
    // The taps and the resulting count are kept apart, because a sequence can tap several toggles
    // or none.
    struct Case {
        std::vector<int> tapped;  // player toggles, in order
        int players;
    };
    // The empty sequence relies on the default of two. {4, 3} and {3, 2} change the choice, so a
    // screen that kept the first or the largest count would fail.
    const std::vector<Case> counts = {{{}, 2}, {{3}, 3}, {{4}, 4}, {{4, 3}, 3}, {{3, 2}, 2}};
    for (const auto& c : counts) {
        for (auto colour : {app::PinColor::red, app::PinColor::green, app::PinColor::blue, app::PinColor::yellow}) {
            SCOPED_TRACE(std::to_string(c.players) + " players, " + app::EnumToString(colour));
            // The previous turn ended in the game scene. Reloading the lobby also replaces the old
            // screen, which is why the pointer is fetched again in each turn.
            ASSERT_TRUE(d.Scenes().LoadSceneNow("_Lobby"));
            auto* screen = OpenSetup<lobby::PlayVsComputerGameSettingsController>(d, "PlayVsComputerGameSettings",
                                                                                  app::Game::LUDO);
            ASSERT_NE(screen, nullptr);
            for (int p : c.tapped) ASSERT_TRUE(d.Tap(PlayersToggle(p)));
            ASSERT_TRUE(d.Tap(ColourToggle(colour)));
            ASSERT_TRUE(d.Tap("BtnStart"));
            // Must pass before the records and seats are read; otherwise they could still be those
            // of the previous turn.
            ASSERT_TRUE(Started(d, static_cast<size_t>(c.players)));

            auto table = app::PreferenceManager::GetTableInfo();
            ASSERT_TRUE(table);
            // Compared as text, so that a failure prints the names and not raw enum values.
            EXPECT_EQ(app::EnumToString(table->gameType), "COMPUTER");
            EXPECT_EQ(table->game, app::Game::LUDO);
            EXPECT_EQ(table->gameMode, app::GameMode::CLASSIC);
            EXPECT_EQ(table->MaxPlayer, c.players);
            EXPECT_EQ(table->BetAmount, 0);
            EXPECT_EQ(app::EnumToString(table->pinColor), app::EnumToString(colour));
            auto seats = app::PreferenceManager::GetPlayersGameData();
            ASSERT_TRUE(seats);
            ExpectSeats(*seats, seatsFor[static_cast<size_t>(c.players - 2)]);
            EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());

            // The game seats the same people and gives the user the chosen colour.
            auto played = PlayedSeats(d);
            // Started has already matched the number of played seats to c.players, so want[i]
            // stays in range and played is not empty.
            const auto& want = seatsFor[static_cast<size_t>(c.players - 2)];
            for (size_t i = 0; i < played.size(); ++i) {
                EXPECT_EQ(played[i]->PlayerName(), want[i].name);
                EXPECT_EQ(played[i]->Position(), want[i].pos);
                EXPECT_EQ(played[i]->IsBot(), want[i].bot);
            }
            // After the sort the front seat is position 0, the user's, and that is the seat whose
            // colour was chosen.
            EXPECT_EQ(app::EnumToString(played.front()->PlayerColor()), app::EnumToString(colour));
            EXPECT_EQ(app::PreferenceManager::GetGameType(), app::GameType::COMPUTER) << "kept for the lobby's return";
        }
    }
}

// Each opening starts from two players and red, whatever the previous visit left.
TEST(ComputerSetup, EachOpeningStartsAFreshRecord) {
    // The first visit picks another game, four players and blue, so each default checked after
    // reopening differs from what was left behind.
    ClientDriver d(OnTheLobby());
    ASSERT_TRUE(d.Started());
    auto* screen = OpenSetup<lobby::PlayVsComputerGameSettingsController>(d, "PlayVsComputerGameSettings",
                                                                          app::Game::SNAKE_AND_LADDERS);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(d.IsShown("PlayVsComputerGameSettings/ArtworkCard/SnakesAndLadders"));
    EXPECT_FALSE(d.IsShown("PlayVsComputerGameSettings/ArtworkCard/Ludo"));
    ASSERT_TRUE(d.Tap("ToggleFourPlayers"));
    ASSERT_TRUE(d.Tap("ToggleBlue"));
    // The taps reach the record straight away; the start button has not been pressed.
    EXPECT_EQ(screen->TableInfo().MaxPlayer, 4);
    EXPECT_EQ(screen->TableInfo().pinColor, app::PinColor::blue);
    ASSERT_TRUE(d.Tap("BtnBack"));
    EXPECT_FALSE(d.IsShown("PlayVsComputerGameSettings"));

    // Opens the same screen object again rather than a new one, so its old state is there to be
    // cleared.
    screen->InitDialog(app::Game::LUDO);
    d.Frame();
    // Toggles and record are both checked, because resetting one without the other would show a
    // choice that differs from the game that starts.
    EXPECT_TRUE(screen->PlayersToggle(2).IsOn());
    EXPECT_FALSE(screen->PlayersToggle(4).IsOn());
    EXPECT_TRUE(screen->ColourToggle(app::PinColor::red).IsOn());
    EXPECT_FALSE(screen->ColourToggle(app::PinColor::blue).IsOn());
    EXPECT_EQ(screen->TableInfo().MaxPlayer, 2);
    EXPECT_EQ(screen->TableInfo().pinColor, app::PinColor::red);
    EXPECT_EQ(screen->TableInfo().game, app::Game::LUDO);
    EXPECT_TRUE(d.IsShown("PlayVsComputerGameSettings/ArtworkCard/Ludo"));
}

// Pass-and-play: the panels shown for each count, the fields that name the seats, and the
// default names of blank fields (shown as the fields' placeholders before the start).
TEST(OfflineSetup, SeatPanelsNamesAndDefaultsForEachPlayerCount) {
    // The fields are typed in the listed order before the final player count is chosen. The shown
    // list names the panels that stay visible after that choice.
    struct Case {
        int players;
        std::vector<std::pair<const char*, std::string>> typed;  // field, text, typed in order
        std::vector<std::string> shown;                           // seat panels shown
        std::vector<Seat> seats;
    };
    // With the guest id "1" the later seats get "12", "13" and "14". The picture number is the
    // seat's place among the players too: yellow has "2" in a two-player game and "3" in a larger
    // one.
    const std::vector<Case> cases = {
        // The green field typed with three players on stays out of a two-player game.
        {2,
         {{"InputFieldGreenPlayerName", "Ghost"}, {"InputFieldRedPlayerName", "Asha"}},
         {"Red", "Yellow"},
         {{"Asha", 0, "1", "1", false}, {"Player2", 2, "12", "2", false}}},
        // Blanks (including no-break and ideographic spaces) give the default name.
        {3,
         {{"InputFieldRedPlayerName", "   "}, {"InputFieldGreenPlayerName", "\u00a0\u3000"},
          {"InputFieldYellowPlayerName", "Zo\u00eb"}},
         {"Red", "Green", "Yellow"},
         {{"Player1", 0, "1", "1", false}, {"Player2", 1, "12", "2", false}, {"Zo\u00eb", 2, "13", "3", false}}},
        // Text is kept as typed, in any script; the blank fourth field gets a name too.
        {4,
         {{"InputFieldRedPlayerName", "\u0905\u0928\u093f\u0932"}, {"InputFieldGreenPlayerName", " Ravi "},
          {"InputFieldYellowPlayerName", "Mira"}},
         {"Red", "Green", "Yellow", "Blue"},
         {{"\u0905\u0928\u093f\u0932", 0, "1", "1", false},
          {" Ravi ", 1, "12", "2", false},
          {"Mira", 2, "13", "3", false},
          {"Player4", 3, "14", "4", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players");
        // A new driver for each case keeps names typed in one case out of the next.
        ClientDriver d(OnTheLobby());  // no profile stored: the offline guest's user id
        ASSERT_TRUE(d.Started());
        auto* screen = OpenSetup<lobby::PlayOfflineSettingsController>(d, "PlayOfflineSettings", app::Game::LUDO);
        ASSERT_NE(screen, nullptr);
        // Three players brings up the green field, so that "Ghost" can be typed into it before the
        // two-player case hides it again.
        ASSERT_TRUE(d.Tap("ToggleThreePlayers"));
        for (const auto& [field, text] : c.typed) ASSERT_TRUE(d.Type(field, text));
        // Chosen after the typing, so the two-player case hides a green field that still holds
        // text. Its name must then stay out of the seats.
        ASSERT_TRUE(d.Tap(PlayersToggle(c.players)));
        const std::pair<app::PinColor, std::string> panels[] = {
            {app::PinColor::red, "Red"}, {app::PinColor::green, "Green"}, {app::PinColor::yellow, "Yellow"}, {app::PinColor::blue, "Blue"}};
        for (const auto& [colour, panel] : panels) {
            const bool want = std::find(c.shown.begin(), c.shown.end(), panel) != c.shown.end();
            // Both the panel and the name field inside the screen are checked, for the colours
            // that should be hidden as well as the shown ones.
            EXPECT_EQ(screen->SeatPanel(colour).ActiveInHierarchy(), want) << panel;
            EXPECT_EQ(d.IsShown(screen->NameField(colour).Name()), want) << panel;
        }
        // The yellow seat's default name follows its place among the players.
        auto* yellowHint = dynamic_cast<engine::Text*>(screen->NameField(app::PinColor::yellow).Placeholder());
        ASSERT_NE(yellowHint, nullptr);
        // With two players yellow is the second seat, after red. With three or four it is the
        // third, after red and green.
        EXPECT_EQ(yellowHint->GetText(), c.players == 2 ? "Player2" : "Player3");
        EXPECT_EQ(screen->TableInfo().MaxPlayer, c.players);

        ASSERT_TRUE(d.Tap("BtnStart"));
        // The number of seats comes from the expected list, which also makes c.seats[i] valid in
        // the loop over the played seats below.
        ASSERT_TRUE(Started(d, c.seats.size()));
        auto table = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(table);
        EXPECT_EQ(app::EnumToString(table->gameType), "LOCAL");
        EXPECT_EQ(table->MaxPlayer, c.players);
        // No colour is picked in this test, and the record holds the default red.
        EXPECT_EQ(table->pinColor, app::PinColor::red);
        auto seats = app::PreferenceManager::GetPlayersGameData();
        ASSERT_TRUE(seats);
        ExpectSeats(*seats, c.seats);
        EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());
        auto played = PlayedSeats(d);
        for (size_t i = 0; i < played.size(); ++i) {
            EXPECT_EQ(played[i]->PlayerName(), c.seats[i].name);
            EXPECT_FALSE(played[i]->IsBot());
        }
    }
}

// A game that cannot be stored does not start: the old game would be played instead.
TEST(OfflineSetup, AGameThatCannotBeStoredStaysOnTheScreenWithAToast) {
    // No game has been stored on this driver, so the check for an absent table further down can
    // tell that nothing was written.
    ClientDriver d(OnTheLobby());
    ASSERT_TRUE(d.Started());
    auto* screen = OpenSetup<lobby::PlayOfflineSettingsController>(d, "PlayOfflineSettings", app::Game::SNAKE_AND_LADDERS);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(d.Type("InputFieldRedPlayerName", "Asha"));
    // Remembered instead of assumed: the failed start has to leave the mode as it was, whichever
    // that is.
    const bool offlineBefore = app::ApplicationManager::Instance().IsOfflineMode();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((d.DataDir() + "/prefs.db").c_str(), &other), SQLITE_OK);
    // Takes the write lock before the tap, so the store behind the start button meets a busy
    // database.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(d.Tap("BtnStart"));
    // Runs on while the lock is still held, which gives a wrong scene change or the toast time to
    // appear.
    d.Advance(0.5);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(d.SceneName(), "_Lobby");
    EXPECT_TRUE(d.IsShown("PlayOfflineSettings"));
    EXPECT_EQ(d.LastToast(), "The game could not be saved on this device. Please try again.");
    EXPECT_EQ(app::ApplicationManager::Instance().IsOfflineMode(), offlineBefore);
    EXPECT_FALSE(app::PreferenceManager::GetTableInfo().has_value());

    // Once the database is free again the same screen starts the game.
    ASSERT_TRUE(d.Tap("BtnStart"));
    // Two seats, because no player toggle was tapped and the screen opened at two.
    ASSERT_TRUE(Started(d, 2));
    // The name was typed before the failed start, so finding it here shows that the field kept its
    // text.
    EXPECT_EQ(app::PreferenceManager::GetPlayersGameData()->front().Name.value_or(""), "Asha");
}

// `--play` stores exactly what the set-up screen stores for the same toggles.
TEST(PlayShortcut, StoresTheRecordsTheSetUpScreenStores) {
    // The options are given as mode, game, number of players and colour. The taps list just what
    // differs from an opening with two players and red, so the last case needs none.
    struct Case {
        main::PlayOptions play;
        std::vector<const char*> taps;  // on the set-up screen of that kind
    };
    const Case cases[] = {
        {{"computer", "snakes", 3, "yellow"}, {"ToggleThreePlayers", "ToggleYellow"}},
        {{"computer", "ludo", 2, "blue"}, {"ToggleBlue"}},
        {{"local", "ludo", 4, "red"}, {"ToggleFourPlayers"}},
        {{"local", "snakes", 2, "red"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.play.mode + " " + c.play.game + " " + std::to_string(c.play.players));
        // Reads whatever is stored at the moment of the call, so it has to be called while the
        // driver in question is alive. Comparing the JSON text covers the whole records without
        // naming their fields.
        auto stored = [] {
            return app::ToJson(app::PreferenceManager::GetTableInfo().value_or(app::TableInfoModel{})) + "\n" +
                   app::ToJson(app::PreferenceManager::GetPlayersGameData().value_or(std::vector<app::LPlayerData>{}));
        };
        // Declared outside the block so that the text outlives the first driver. That driver is
        // gone before the second is built, and the two do not share the static preferences and
        // application manager at the same time.
        std::string fromCommandLine;
        {
            ClientDriver::Options o;
            o.networkReachable = false;
            o.client.play = c.play;
            ClientDriver d(o);
            ASSERT_TRUE(d.Started());
            // No first scene is set in the options; the play options alone lead to the game scene.
            EXPECT_EQ(d.SceneName(), "_Game");
            EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());
            fromCommandLine = stored();
        }
        ClientDriver d(OnTheLobby());
        ASSERT_TRUE(d.Started());
        // Follows the command-line word: "snakes" gives snakes and ladders, and the other word
        // used in these cases gives ludo.
        const auto game = c.play.game == "snakes" ? app::Game::SNAKE_AND_LADDERS : app::Game::LUDO;
        if (c.play.mode == "local") {
            ASSERT_NE(OpenSetup<lobby::PlayOfflineSettingsController>(d, "PlayOfflineSettings", game), nullptr);
        } else {
            ASSERT_NE(OpenSetup<lobby::PlayVsComputerGameSettingsController>(d, "PlayVsComputerGameSettings", game), nullptr);
        }
        for (const char* tap : c.taps) ASSERT_TRUE(d.Tap(tap));
        ASSERT_TRUE(d.Tap("BtnStart"));
        ASSERT_TRUE(Started(d, static_cast<size_t>(c.play.players)));
        // Both games have started by now, so each text shows what its game scene had to read.
        EXPECT_EQ(stored(), fromCommandLine);
    }
}

// The group keeps a player toggle on; should none be, the game starts without seats and ends
// at once, back on the lobby, instead of playing the seats of an earlier game.
TEST(ComputerSetup, NoPlayerToggleOnStartsAGameWithoutSeatsThatEnds) {
    ClientDriver d(OnTheLobby());
    ASSERT_TRUE(d.Started());
    // Leaves a four-seat game in the store, so that seats carried over from it would be noticed
    // below.
    ASSERT_TRUE(lobby::StoreDeviceGame(lobby::NewComputerTable(app::Game::LUDO), lobby::ComputerSeats(4, "1")));
    auto* screen = OpenSetup<lobby::PlayVsComputerGameSettingsController>(d, "PlayVsComputerGameSettings",
                                                                          app::Game::LUDO);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->PlayersToggle(2).Group(), nullptr);
    // Switches the toggles off through their group, reaching a state with no player toggle on.
    screen->PlayersToggle(2).Group()->SetAllTogglesOff();
    ASSERT_TRUE(d.Tap("BtnStart"));
    // The game scene has to be seen first. The test begins on the lobby, so the later wait for
    // "_Lobby" would otherwise be met at once.
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 1, "the game scene"));
    // The fallback is a list with one seat, which is not empty. A missing record therefore fails,
    // and a stored list without seats passes.
    EXPECT_TRUE(app::PreferenceManager::GetPlayersGameData().value_or(std::vector<app::LPlayerData>(1)).empty());
    EXPECT_TRUE(d.GetEngine().SimulateUntil([&] { return d.SceneName() == "_Lobby"; }, 120, 0.5, true))
        << "a game without seats never ended";
}

// The rules need the network; the settings open over the set-up and close back to it.
TEST(OfflineSetup, RulesWithoutANetworkAndTheSettingsDialog) {
    // OnTheLobby sets the network as unreachable, which is what the rules button runs into below.
    ClientDriver d(OnTheLobby());
    ASSERT_TRUE(d.Started());
    d.Advance(0.5);
    // Opens the screen through the lobby's own button, where the other tests call InitDialog
    // themselves.
    ASSERT_TRUE(d.Tap("BtnPlayOfflineGame"));
    ASSERT_TRUE(d.IsShown("PlayOfflineSettings"));
    // The full path ties the tap to this screen's header rather than to a button of the same name
    // elsewhere.
    ASSERT_TRUE(d.Tap("PlayOfflineSettings/Header/Bar/BtnRule"));
    EXPECT_EQ(d.LastToast(), "Please check internet connection!");
    ASSERT_TRUE(d.Tap("PlayOfflineSettings/Header/Bar/BtnSettings"));
    // Gives the dialog time to open before it is looked for; the wait after the close button does
    // the same for its disappearance.
    d.Advance(0.5);
    ASSERT_TRUE(d.IsShown("SettingsDialog"));
    ASSERT_TRUE(d.Tap("SettingsDialog/Panel/BtnClose"));
    d.Advance(0.5);
    EXPECT_FALSE(d.IsShown("SettingsDialog"));
    EXPECT_TRUE(d.IsShown("PlayOfflineSettings"));
    ASSERT_TRUE(d.Tap("PlayOfflineSettings/Header/Bar/BtnBack"));
    EXPECT_FALSE(d.IsShown("PlayOfflineSettings"));
    // Going back hides the set-up screen without a change of scene.
    EXPECT_EQ(d.SceneName(), "_Lobby");
}
