// The online and private-table set-up screens against the real pellino-server, used as a person
// uses them: the lobby's play buttons and chip choice, the toggles, the bets the server offers,
// the create button and the join keypad.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OnlineSetupFixture.h"
#include "app/Constant.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Toggle.h"
#include "game/online/EventController.h"
#include "lobby/online/JoinPrivateTableDialogController.h"
#include "lobby/online/OnlineTableSetup.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::testing {
namespace {

using app::Game;
using app::PlayType;

// Drives the set-up screens by taps and checks what comes out on three sides: the bets on screen,
// the table record in the preferences and the server's own tables. A test makes an OnlineClient,
// goes through OpenFromLobby to a screen, and waits with ShowsBets before it taps a bet, since the
// list is filled by a request. Once the scene is _Game it reads the record that the screen stored.
// The tests share one server and its database but register guests of their own, so each starts
// with the full welcome balance.
class OnlineSetupScreens : public ::testing::Test {
protected:
    // One server serves the whole suite, because its Start runs it, writes the bets while it is
    // stopped and starts it again. Null marks a failed start for SetUp.
    static void SetUpTestSuite() {
        server = new OnlineSetupServer;
        if (!server->Start()) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fatal failure here makes gtest skip the test's body, so the bodies can use server without
    // a null check.
    void SetUp() override { ASSERT_NE(server, nullptr) << "pellino-server did not start"; }

    // at() throws for a name that is not in the map, so a misspelt pool fails the test instead of
    // passing as an amount of 0.
    static std::int64_t AmountOf(const std::string& pool) { return PoolAmounts().at(pool); }

    static OnlineSetupServer* server;
};
OnlineSetupServer* OnlineSetupScreens::server = nullptr;

// Each toggle combination asks for the bets of its own pool: the amount on screen is the one
// the server keeps for exactly that pool name.
TEST_F(OnlineSetupScreens, EveryToggleCombinationAsksForTheBetsOfItsPool) {
    OnlineClient c(*server, "Pool");
    ASSERT_TRUE(c.ready);
    ClientDriver& d = c.d();
    struct Case {
        const char* players;
        const char* mode;  // nullptr: the mode toggles are hidden (Snakes and Ladders)
        const char* pool;  // after the chips and game part
    };
    // All six pairs of two seat counts and three modes. The first row is the state the screen
    // opens in; after it each row changes a single toggle, so the amount must change and an old
    // list cannot pass for the new one. ToggleOneGoti belongs to the QUICK pools.
    const std::vector<Case> ludoOnline = {
        {"ToggleTwoPlayers", "ToggleClassic", "LUDO_ONLINE_CLASSIC_2"},
        {"ToggleFourPlayers", "ToggleClassic", "LUDO_ONLINE_CLASSIC_4"},
        {"ToggleFourPlayers", "ToggleTwoGoti", "LUDO_ONLINE_TWOGOTI_4"},
        {"ToggleFourPlayers", "ToggleOneGoti", "LUDO_ONLINE_QUICK_4"},
        {"ToggleTwoPlayers", "ToggleOneGoti", "LUDO_ONLINE_QUICK_2"},
        {"ToggleTwoPlayers", "ToggleTwoGoti", "LUDO_ONLINE_TWOGOTI_2"},
    };
    // Starts with four seats because the screen opens with two, so the first tap already has to
    // bring another amount. The pool name still says CLASSIC although no mode is tapped.
    const std::vector<Case> snakesOnline = {
        {"ToggleFourPlayers", nullptr, "SNAKE_AND_LADDERS_ONLINE_CLASSIC_4"},
        {"ToggleTwoPlayers", nullptr, "SNAKE_AND_LADDERS_ONLINE_CLASSIC_2"},
    };
    // The nine pairs of three seat counts and three modes, again one toggle apart. The opening
    // pair, two seats and classic, comes back as the seventh row, so returning to a pool is
    // covered as well.
    const std::vector<Case> ludoPrivate = {
        {"ToggleThreePlayers", "ToggleClassic", "LUDO_PRIVATE_CLASSIC_3"},
        {"ToggleThreePlayers", "ToggleOneGoti", "LUDO_PRIVATE_QUICK_3"},
        {"ToggleThreePlayers", "ToggleTwoGoti", "LUDO_PRIVATE_TWOGOTI_3"},
        {"ToggleFourPlayers", "ToggleTwoGoti", "LUDO_PRIVATE_TWOGOTI_4"},
        {"ToggleFourPlayers", "ToggleOneGoti", "LUDO_PRIVATE_QUICK_4"},
        {"ToggleFourPlayers", "ToggleClassic", "LUDO_PRIVATE_CLASSIC_4"},
        {"ToggleTwoPlayers", "ToggleClassic", "LUDO_PRIVATE_CLASSIC_2"},
        {"ToggleTwoPlayers", "ToggleOneGoti", "LUDO_PRIVATE_QUICK_2"},
        {"ToggleTwoPlayers", "ToggleTwoGoti", "LUDO_PRIVATE_TWOGOTI_2"},
    };
    const std::vector<Case> snakesPrivate = {
        {"ToggleThreePlayers", nullptr, "SNAKE_AND_LADDERS_PRIVATE_CLASSIC_3"},
        {"ToggleFourPlayers", nullptr, "SNAKE_AND_LADDERS_PRIVATE_CLASSIC_4"},
        {"ToggleTwoPlayers", nullptr, "SNAKE_AND_LADDERS_PRIVATE_CLASSIC_2"},
    };
    // Gives the full list expected for a pool, in the order ShowsBets compares.
    // FUN_LUDO_ONLINE_CLASSIC_2 gives 120, 10000, 10001, as the fixture adds the two edge bets
    // there; CASH_LUDO_ONLINE_CLASSIC_2 gives just 100.
    const auto withEdge = [&](const std::string& pool) {
        std::vector<std::int64_t> bets{AmountOf(pool)};
        if (pool == "FUN_LUDO_ONLINE_CLASSIC_2" || pool == "FUN_LUDO_PRIVATE_CLASSIC_2") {
            bets.push_back(WelcomeFun);
            bets.push_back(WelcomeFun + 1);
        }
        return bets;
    };

    // The two chips and two games with their rows reach all 40 pools of PoolAmounts. A fun pool
    // lies 20 above its cash twin, so LUDO_ONLINE_TWOGOTI_4 must show 106 for cash and 126 for
    // fun, and a lost chip choice would be noticed.
    for (PlayType chips : {PlayType::CASH, PlayType::FUN}) {
        const std::string prefix = app::EnumToString(chips) + "_";
        for (Game game : {Game::LUDO, Game::SNAKE_AND_LADDERS}) {
            const bool ludo = game == Game::LUDO;
            // Online.
            SCOPED_TRACE(prefix + app::EnumToString(game));
            ASSERT_TRUE(OpenFromLobby(d, game, "BtnPlayOnlineGame", chips));
            auto* online = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
            ASSERT_NE(online, nullptr);
            ASSERT_TRUE(d.IsShown("OnlineGameSettings"));
            // ToggleOneGoti stands for the mode choice here: shown for Ludo, hidden for Snakes and
            // Ladders.
            EXPECT_EQ(d.IsShown("ToggleOneGoti"), ludo);
            EXPECT_EQ(d.IsShown("BtnCoin"), chips == PlayType::CASH);
            EXPECT_EQ(d.IsShown("BtnFunCoin"), chips == PlayType::FUN);
            // The opening asks for two players, classic.
            const std::string opening = prefix + (ludo ? "LUDO" : "SNAKE_AND_LADDERS") + "_ONLINE_CLASSIC_2";
            // The opening request has to be answered before the first toggle is tapped, or its
            // bets could be mixed up with those of the first row.
            ASSERT_TRUE(ShowsBets(d, online->Items(), withEdge(opening), "the bets of " + opening));
            if (!ludo && chips == PlayType::CASH) KeepScreenshot(d, "online_setup_snakes_cash");
            for (const Case& k : ludo ? ludoOnline : snakesOnline) {
                const std::string pool = prefix + k.pool;
                SCOPED_TRACE(pool);
                // The path starts with the screen's name because the private screen has toggles of
                // the same names.
                ASSERT_TRUE(TapFree(d, std::string("OnlineGameSettings/") + "PlayersCard/" + k.players));
                if (k.mode) {
                    ASSERT_TRUE(TapFree(d, std::string("OnlineGameSettings/ModeCard/") + k.mode));
                }
                ASSERT_TRUE(ShowsBets(d, online->Items(), withEdge(pool), "the bets of " + pool));
            }
            ASSERT_TRUE(TapFree(d, "OnlineGameSettings/Header/Bar/BtnBack"));
            EXPECT_FALSE(d.IsShown("OnlineGameSettings"));

            // Private: three seats too.
            ASSERT_TRUE(OpenFromLobby(d, game, "BtnPlayPrivateGame", chips));
            auto* priv = d.FindAs<lobby::PrivateGameSettingsController>("PrivateGameSettings");
            ASSERT_NE(priv, nullptr);
            // ToggleClassic is expected for both games on this screen, while ToggleTwoGoti depends
            // on the game.
            EXPECT_EQ(d.IsShown("PrivateGameSettings/ModeCard/ToggleTwoGoti"), ludo);
            EXPECT_TRUE(d.IsShown("PrivateGameSettings/ModeCard/ToggleClassic"));
            const std::string privOpening = prefix + (ludo ? "LUDO" : "SNAKE_AND_LADDERS") + "_PRIVATE_CLASSIC_2";
            ASSERT_TRUE(ShowsBets(d, priv->Items(), withEdge(privOpening), "the bets of " + privOpening));
            for (const Case& k : ludo ? ludoPrivate : snakesPrivate) {
                const std::string pool = prefix + k.pool;
                SCOPED_TRACE(pool);
                ASSERT_TRUE(TapFree(d, std::string("PrivateGameSettings/PlayersCard/") + k.players));
                if (k.mode) {
                    ASSERT_TRUE(TapFree(d, std::string("PrivateGameSettings/ModeCard/") + k.mode));
                }
                ASSERT_TRUE(ShowsBets(d, priv->Items(), withEdge(pool), "the bets of " + pool));
            }
            // Closes the screen so that the next round starts from the lobby again.
            ASSERT_TRUE(TapFree(d, "PrivateGameSettings/Header/Bar/BtnBack"));
        }
    }
}

// A bet of exactly the balance starts the game with the record of the screen; one chip more
// is refused and stores nothing.
TEST_F(OnlineSetupScreens, ABetOfTheWholeBalancePlaysAndOneChipMoreIsRefused) {
    OnlineClient c(*server, "Edge");
    ASSERT_TRUE(c.ready);
    ClientDriver& d = c.d();
    ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayOnlineGame", PlayType::FUN));
    auto* online = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(ShowsBets(d, online->Items(), {AmountOf("FUN_LUDO_ONLINE_CLASSIC_2"), WelcomeFun, WelcomeFun + 1}, "the bets"));
    EXPECT_EQ(d.Text("BtnFunCoin/TxtBalance"), "10000");
    KeepScreenshot(d, "online_setup_ludo_fun");

    // With the earlier toasts gone, the comparison with a list of one shows that this tap gave
    // exactly one message.
    d.ClearToasts();
    ASSERT_TRUE(TapFree(d, "ItemBet_10001"));
    EXPECT_EQ(d.Toasts(), std::vector<std::string>{std::string(lobby::MsgInsufficientCoin)});
    // Gives a wrongly started game a second to change the scene; checked at once, the scene name
    // would prove little.
    d.Advance(1);
    EXPECT_EQ(d.SceneName(), "_Lobby");
    EXPECT_FALSE(app::PreferenceManager::GetTableInfo().has_value()) << "nothing is stored for a refused bet";

    // The bet equals the balance of 10000, so the limit itself must still be allowed.
    ASSERT_TRUE(TapFree(d, "ItemBet_10000"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 5, "the game scene"));
    // Read as soon as the scene is there, since joining the table brings the server's record in
    // place of the screen's.
    auto table = app::PreferenceManager::GetTableInfo();
    ASSERT_TRUE(table);
    // The lobby name carries the seat count and the bet, the room name the bet without the seats:
    // CLASSIC_2_10000 against CLASSIC_10000.
    EXPECT_EQ(table->LobbyName, "FUN_LUDO_ONLINE_CLASSIC_2_10000");
    EXPECT_EQ(table->RoomName, "FUN_LUDO_ONLINE_CLASSIC_10000");
    EXPECT_EQ(table->MaxPlayer, 2);
    EXPECT_EQ(table->game, Game::LUDO);
    EXPECT_EQ(table->gameType, app::GameType::ONLINE);
    EXPECT_EQ(table->gameMode, app::GameMode::CLASSIC);
    EXPECT_EQ(table->playType, PlayType::FUN);
    EXPECT_EQ(table->pinColor, app::PinColor::red);
    EXPECT_EQ(table->BetAmount, 10000);
    EXPECT_FALSE(table->IsJoinRoom);
    EXPECT_EQ(table->PlayerTTL, 120);
    EXPECT_EQ(table->RoomTTL, 360);
    EXPECT_EQ(table->Plugin, std::string(app::Constant::PLUGIN_LUDO));
    // No ids yet, because the record is stored before matchmaking has found a room.
    EXPECT_FALSE(table->LobbyId.has_value());
    EXPECT_FALSE(table->RoomId.has_value());

    // The game scene's matchmaking with that record puts the user in a room of the lobby; back at
    // the set-up, the bet shows one player waiting, in the active colour.
    ASSERT_TRUE(d.AdvanceUntil(
        [&] { return online::EventController::Instance() && online::EventController::Instance()->IsJoined(); }, 10,
        "the room"));
    // The lobby is loaded without a leave request, so the user still counts as waiting at the
    // 10000 bet.
    ASSERT_TRUE(c.lobby->LoadLobby());
    RouteOnlineScreens(d);
    ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayOnlineGame", PlayType::FUN));
    // Looked up again because the lobby was loaded anew; the earlier pointer belongs to the screen
    // before the game.
    online = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(ShowsBets(d, online->Items(), {AmountOf("FUN_LUDO_ONLINE_CLASSIC_2"), WelcomeFun, WelcomeFun + 1}, "the bets"));
    auto* waiting = d.FindAs<lobby::ItemBet>("ItemBet_10000");
    // The 10001 bet, which was refused above, is the counterpart: nobody waits there, so count and
    // colour must stay at their idle state.
    auto* empty = d.FindAs<lobby::ItemBet>("ItemBet_10001");
    ASSERT_TRUE(waiting && empty);
    EXPECT_EQ(d.Text("ItemBet_10000/TxtOnlinePlayers"), "(1)");
    EXPECT_EQ(waiting->GetColor(), waiting->ActiveColor);
    EXPECT_EQ(d.Text("ItemBet_10001/TxtOnlinePlayers"), "(0)");
    EXPECT_EQ(empty->GetColor(), empty->NormalColor);
    KeepScreenshot(d, "online_setup_waiting");
}

// One client creates a private table (a bet chosen, then the seats changed: the list shows no
// choice but the bet stays); another, on its own account, joins it by typing the code.
TEST_F(OnlineSetupScreens, APrivateTableCreatedByOneClientIsJoinedByAnotherWithItsCode) {
    // Declared outside the block because it is all that passes from the first client to the
    // second.
    std::string code;
    // This is 128. The client's record must hold 128, while the server's row is expected to hold
    // the bet times 100, so the query below has to give "3 12800".
    const std::int64_t bet = AmountOf("FUN_LUDO_PRIVATE_CLASSIC_2");
    {
        // The block ends the host's client before the guest's is made, so one client runs at a
        // time.
        OnlineClient a(*server, "Host");
        ASSERT_TRUE(a.ready);
        ClientDriver& d = a.d();
        ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayPrivateGame", PlayType::FUN));
        auto* priv = d.FindAs<lobby::PrivateGameSettingsController>("PrivateGameSettings");
        ASSERT_NE(priv, nullptr);
        ASSERT_TRUE(ShowsBets(d, priv->Items(), {bet, WelcomeFun, WelcomeFun + 1}, "the private bets"));
        d.ClearToasts();
        // No bet is chosen yet, so the button has to ask for one instead of sending a request.
        ASSERT_TRUE(TapFree(d, "BtnCreate"));
        EXPECT_EQ(d.Toasts(), std::vector<std::string>{std::string(lobby::MsgSelectBet)});
        // Unlike on the online screen, tapping a bet here just selects it; the balance is checked
        // when BtnCreate is tapped.
        ASSERT_TRUE(TapFree(d, "ItemPrivateGameBet_10001"));
        ASSERT_TRUE(TapFree(d, "BtnCreate"));
        // Takes the last toast because the one about the missing bet is still in the list.
        EXPECT_EQ(d.Toasts().back(), lobby::MsgInsufficientCoin);
        // Chooses 128, then moves to three seats, whose pool offers 132 alone. The new list must
        // show nothing selected, and the create below must still go through with 128.
        ASSERT_TRUE(TapFree(d, "ItemPrivateGameBet_" + std::to_string(bet)));
        ASSERT_TRUE(TapFree(d, "PrivateGameSettings/PlayersCard/ToggleThreePlayers"));
        ASSERT_TRUE(ShowsBets(d, priv->Items(), {AmountOf("FUN_LUDO_PRIVATE_CLASSIC_3")}, "the three-seat bets"));
        for (auto* item : priv->Items()) EXPECT_FALSE(item->IsOn());
        KeepScreenshot(d, "private_setup_create");
        ASSERT_TRUE(TapFree(d, "BtnCreate"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 10, "the game scene"));
        auto table = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(table);
        code = table->RoomName.value_or("");
        EXPECT_EQ(table->LobbyName, "PRIVATE");
        EXPECT_EQ(table->gameType, app::GameType::PRIVATE);
        EXPECT_EQ(table->playType, PlayType::FUN);
        EXPECT_EQ(table->MaxPlayer, 3);
        // 128 and not 132: the bet chosen before the change of seats is the one that counts.
        EXPECT_EQ(table->BetAmount, static_cast<double>(bet));
        EXPECT_FALSE(table->IsJoinRoom);
    }
    // An empty code would let the digit check below pass, since all_of is true for an empty range,
    // and the guest would have nothing to type.
    ASSERT_FALSE(code.empty());
    // The keypad is tapped by names built from the characters, such as Btn_7, so the code has to
    // consist of digits.
    ASSERT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit)) << code;
    // The server keeps the table under that code with the chosen seats and bet.
    EXPECT_EQ(server->Query("SELECT players || ' ' || bet FROM private_tables WHERE code = '" + code + "'"),
              "3 " + std::to_string(bet * 100));

    OnlineClient b(*server, "Guest");
    ASSERT_TRUE(b.ready);
    ClientDriver& d = b.d();
    ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayPrivateGame", PlayType::FUN));
    ASSERT_TRUE(TapFree(d, "ToggleJoinPrivateGame"));
    ASSERT_TRUE(d.IsShown("JoinPrivateTableDialog"));
    // Choosing to join must switch the create toggle off, so the two act as alternatives.
    auto* create = d.FindAs<engine::Toggle>("ToggleCreatePrivateGame");
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->IsOn());
    // Delete on an empty code does nothing; clear empties it.
    ASSERT_TRUE(TapFree(d, "Btn_Bck"));
    EXPECT_EQ(d.Text("InputFieldPrivateTableCode"), "");
    ASSERT_TRUE(TapFree(d, "Btn_9"));
    ASSERT_TRUE(TapFree(d, "Btn_Clear"));
    EXPECT_EQ(d.Text("InputFieldPrivateTableCode"), "");
    // A digit typed and deleted again has to leave nothing behind; a 7 left in the field would
    // make the text differ from the code.
    ASSERT_TRUE(TapFree(d, "Btn_7"));
    ASSERT_TRUE(TapFree(d, "Btn_Bck"));
    for (char digit : code) ASSERT_TRUE(TapFree(d, std::string("Btn_") + digit));
    EXPECT_EQ(d.Text("InputFieldPrivateTableCode"), code);
    KeepScreenshot(d, "private_setup_join_keypad");
    // The server knows the code.
    bool known = false;
    // Asks the server directly, beside the screen, so that a join that fails below can be told
    // from a code the server does not know. The profile is there because ready is set after the
    // registration gave one.
    net::JoinPvtTblReqModel ask;
    ask.UserId = b.profile->UserId;
    ask.TblId = code;
    net::RpcController::Instance().JoinPvtTable(ask, [&](const net::JoinPvtTblResModel&) { known = true; });
    ASSERT_TRUE(d.AdvanceUntil([&] { return known; }, 10, "the server's answer to the code"));

    ASSERT_TRUE(TapFree(d, "BtnJoin"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 10, "the game scene"));
    auto joined = app::PreferenceManager::GetTableInfo();
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->RoomName, code);
    EXPECT_EQ(joined->LobbyName, "PRIVATE");
    // This tells the guest's record from the maker's, where the flag is false; both have PRIVATE
    // as lobby name and the code as room name.
    EXPECT_TRUE(joined->IsJoinRoom);
    EXPECT_EQ(joined->gameType, app::GameType::PRIVATE);
    EXPECT_EQ(joined->game, Game::LUDO);
    EXPECT_FALSE(joined->LobbyId.has_value());
    EXPECT_FALSE(joined->RoomId.has_value());
}

}  // namespace
}  // namespace pellino::testing

namespace pellino::testing {
namespace {

// The lobby's own screens, with no test routing: the play buttons open the set-ups that the
// lobby scene carries, for the chips chosen in the play-type dialog.
TEST_F(OnlineSetupScreens, TheLobbyOpensItsOwnOnlineAndPrivateSetups) {
    OnlineClient c(*server, "OwnScreens");
    ASSERT_TRUE(c.ready);
    auto& hooks = lobby::LobbyController::Instance()->GetHooks();
    // OnlineClient has already routed both hooks to the test's screens. They are emptied before
    // the first tap on a play button, so that the lobby falls back to its own screens.
    hooks.OnlineGameSettings = nullptr;
    hooks.PrivateGameSettings = nullptr;
    ClientDriver& d = c.d();
    ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayOnlineGame", PlayType::FUN));
    // Waits instead of checking at once, as the lobby may need a moment to bring up its screen.
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("OnlineGameSettings"); }, 5, "the online set-up"));
    EXPECT_TRUE(d.IsShown("BtnFunCoin"));
    EXPECT_FALSE(d.IsShown("BtnCoin"));
    // A bet leads to the game scene with the table's event layer; leaving the table goes back to
    // the lobby, where the online set-up opens again.
    auto* online = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
    ASSERT_NE(online, nullptr);
    const std::int64_t bet = AmountOf("FUN_LUDO_ONLINE_CLASSIC_2");
    ASSERT_TRUE(ShowsBets(d, online->Items(), {bet, WelcomeFun, WelcomeFun + 1}, "the bets"));
    ASSERT_TRUE(TapFree(d, "ItemBet_" + std::to_string(bet)));
    ASSERT_TRUE(d.AdvanceUntil(
        [&] {
            // Started: the game screen has stored the kind of game it runs.
            return d.SceneName() == "_Game" && online::EventController::Instance() != nullptr &&
                   app::PreferenceManager::GetGameType() == app::GameType::ONLINE;
        },
        10, "the game scene with its event layer"));
    EXPECT_FALSE(d.IsShown("InfoDialog"));
    // Leaves through the event controller, which is known to exist from the wait above, and that
    // call also brings the lobby back.
    online::EventController::Instance()->LeaveRoomAndLoadLobby();
    // Nothing is tapped in between: the lobby has to reopen the online set-up by itself after an
    // online game.
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby" && d.IsShown("OnlineGameSettings"); }, 10,
                               "the lobby with the online set-up"));
    // The reopened screen is closed first, so that the private set-up is reached from the lobby.
    ASSERT_TRUE(TapFree(d, "OnlineGameSettings/Header/Bar/BtnBack"));
    ASSERT_TRUE(OpenFromLobby(d, Game::SNAKE_AND_LADDERS, "BtnPlayPrivateGame", PlayType::CASH));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("PrivateGameSettings"); }, 5, "the private set-up"));
    // The toasts are not cleared in this test, so this looks at what both set-ups reported, not
    // just the last one.
    for (const auto& toast : d.Toasts()) EXPECT_EQ(toast.find("not available"), std::string::npos) << toast;
}

}  // namespace
}  // namespace pellino::testing
