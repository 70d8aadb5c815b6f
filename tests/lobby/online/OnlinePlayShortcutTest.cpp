// `--play online|private` against the real pellino-server: it logs in with the remembered login
// (or --login) and stores exactly the record the set-up screens store for the same choices; a
// bet the server does not offer, a bet above the balance, a refused or missing login end it with
// a plain message and store nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OnlineSetupFixture.h"
#include "app/models/Serialization.h"
#include "game/online/EventController.h"
#include "lobby/online/OnlineTableSetup.h"
#include "main/ClientApp.h"
#include "support/TempDir.h"

namespace pellino::testing {
namespace {

using app::Game;
using app::PlayType;

// Starts whole headless clients with play options against one running server and compares the
// table record they store with the one the set-up screens store. Play builds the options, RunPlay
// starts a client on a data folder and hands back an Outcome, and SitDown waits for the table's
// room and, if asked, leaves it again. The data folder links the steps: a login stored there by
// one client is what the next start logs in with. The tests share the server, so accounts and
// tables made on it outlive the client that made them.
class OnlinePlayShortcut : public ::testing::Test {
protected:
    // Runs once before the suite's tests. A server that does not start is reset to null, which
    // SetUp turns into a failure of each test.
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
    void SetUp() override { ASSERT_NE(server, nullptr) << "pellino-server did not start"; }

    static main::PlayOptions Play(const std::string& mode) {
        main::PlayOptions p;
        p.mode = mode;
        return p;
    }
    // A client start with --play on that data folder: the game scene with the record stored, or
    // the failure message.
    struct Outcome {
        // Both stay empty when the client does not start or the wait in RunPlay runs out, so a
        // test that expects either one fails then.
        std::optional<app::TableInfoModel> table;
        std::optional<std::string> failure;
    };
    // The game screen joins its table's room; `leave` then leaves it again, so that the next start
    // of this account is not taken back to a table it still sits at.
    static bool SitDown(ClientDriver& d, bool leave) {
        if (!d.AdvanceUntil([] { return online::EventController::Instance() && online::EventController::Instance()->IsJoined(); },
                            10, "the table's room"))
            return false;
        if (!leave) return true;
        online::EventController::Instance()->GameLeaveRequest();
        return d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 10, "the lobby after leaving");
    }
    // The client lives inside this call, so another one can open the same data folder afterwards.
    // SitDown's result is dropped, as the outcome is already filled in by then.
    static Outcome RunPlay(const std::string& dataDir, const main::PlayOptions& play, bool leave = true) {
        auto o = server->ClientOptions(dataDir);
        o.client.play = play;
        ClientDriver d(o);
        Outcome out;
        if (!d.Started()) return out;
        // The record as the game scene finds it (the screens' side is read at the same moment): once
        // the table is joined the server's own table record replaces it.
        std::optional<app::TableInfoModel> atStart;
        d.AdvanceUntil(
            [&] {
                // The condition runs again and again while the client advances, and the first
                // record seen in _Game is kept. Reading it after the wait could give the server's
                // record instead.
                if (!atStart && d.SceneName() == "_Game") atStart = app::PreferenceManager::GetTableInfo();
                return d.App().PlayFailure() || (d.App().PlayReady() && d.SceneName() == "_Game");
            },
            40, "the table or the failure");
        out.failure = d.App().PlayFailure();
        // Without PlayReady a record seen on the way is not reported, so a filled table means that
        // the start came through.
        if (d.App().PlayReady()) out.table = atStart;
        if (d.App().PlayReady()) SitDown(d, leave);
        return out;
    }
    static std::string Json(const app::TableInfoModel& t) { return app::ToJson(t); }

    static OnlineSetupServer* server;
};
OnlineSetupServer* OnlinePlayShortcut::server = nullptr;

TEST_F(OnlinePlayShortcut, StoresWhatTheScreensStoreForTheSameChoices) {
    TempDir data;
    std::optional<app::TableInfoModel> online, created, joined;
    app::LoginReqModel login;
    // By the numbering in PoolAmounts these two are 126 and 133. No other pool has them, so seeing
    // them on screen shows that the right pool was asked.
    const std::int64_t onlineBet = PoolAmounts().at("FUN_LUDO_ONLINE_TWOGOTI_4");
    const std::int64_t privateBet = PoolAmounts().at("FUN_LUDO_PRIVATE_QUICK_3");
    {
        // On the screens: an online table, a private table made, and that table joined by code.
        OnlineClient c(*server, "Screens", data.Path());
        ASSERT_TRUE(c.ready);
        ClientDriver& d = c.d();
        // Copied now because the stored login is erased further down, and --login needs it after
        // that.
        login = app::PreferenceManager::GetLoginCred().value_or(app::LoginReqModel{});
        ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayOnlineGame", PlayType::FUN));
        ASSERT_TRUE(TapFree(d, "OnlineGameSettings/PlayersCard/ToggleFourPlayers"));
        ASSERT_TRUE(TapFree(d, "OnlineGameSettings/ModeCard/ToggleTwoGoti"));
        auto* screen = d.FindAs<lobby::OnlineGameSettingsController>("OnlineGameSettings");
        ASSERT_TRUE(ShowsBets(d, screen->Items(), {onlineBet}, "the four-seat two-goti bets"));
        ASSERT_TRUE(TapFree(d, "ItemBet_" + std::to_string(onlineBet)));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 5, "the game scene"));
        online = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(SitDown(d, true));

        ASSERT_TRUE(c.lobby->LoadLobby());
        // The hooks hang on the current LobbyController, so they are set again after each
        // LoadLobby.
        RouteOnlineScreens(d);
        ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayPrivateGame", PlayType::FUN));
        ASSERT_TRUE(TapFree(d, "PrivateGameSettings/PlayersCard/ToggleThreePlayers"));
        ASSERT_TRUE(TapFree(d, "PrivateGameSettings/ModeCard/ToggleOneGoti"));
        auto* priv = d.FindAs<lobby::PrivateGameSettingsController>("PrivateGameSettings");
        ASSERT_TRUE(ShowsBets(d, priv->Items(), {privateBet}, "the private bets"));
        ASSERT_TRUE(TapFree(d, "ItemPrivateGameBet_" + std::to_string(privateBet)));
        ASSERT_TRUE(TapFree(d, "BtnCreate"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 10, "the game scene"));
        created = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(created);
        ASSERT_TRUE(SitDown(d, false)) << "the maker keeps its seat while it joins by code";

        ASSERT_TRUE(c.lobby->LoadLobby());
        RouteOnlineScreens(d);
        ASSERT_TRUE(OpenFromLobby(d, Game::LUDO, "BtnPlayPrivateGame", PlayType::FUN));
        ASSERT_TRUE(TapFree(d, "ToggleJoinPrivateGame"));
        for (char digit : created->RoomName.value_or("")) ASSERT_TRUE(TapFree(d, std::string("Btn_") + digit));
        ASSERT_TRUE(TapFree(d, "BtnJoin"));
        ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 5, "the game scene"));
        joined = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(SitDown(d, true));
    }
    ASSERT_TRUE(online && created && joined);
    ASSERT_TRUE(login.MobNo && login.Pin) << "the guest account's login is remembered";

    auto p = Play("online");
    p.players = 4;
    p.gameMode = "twogoti";
    p.bet = onlineBet;
    p.chips = "fun";
    auto r = RunPlay(data.Path(), p);
    ASSERT_TRUE(r.table) << r.failure.value_or("");
    EXPECT_EQ(Json(*r.table), Json(*online));

    // Mode quick is what ToggleOneGoti picks on the screen. The chips are left out, yet the record
    // still has to match one made for fun chips.
    p = Play("private");
    p.create = true;
    p.players = 3;
    p.gameMode = "quick";
    p.bet = privateBet;
    r = RunPlay(data.Path(), p);
    ASSERT_TRUE(r.table) << r.failure.value_or("");
    const std::string code = r.table->RoomName.value_or("");
    EXPECT_NE(code, created->RoomName.value_or("")) << "a new table has a new code";
    EXPECT_EQ(server->Query("SELECT players FROM private_tables WHERE code = '" + code + "'"), "3");
    // A new table has its own code, so the code is levelled before the rest of the record is
    // compared. The checks on the new code have to come before this.
    r.table->RoomName = created->RoomName;
    EXPECT_EQ(Json(*r.table), Json(*created));

    // The login forgotten: --login gives it (a guest account logs in from its own device only).
    {
        // A client with no first scene and no server address, opened just so that
        // PreferenceManager works on this data folder.
        ClientDriver::Options o;
        o.dataDir = data.Path();
        o.firstScene.clear();
        ClientDriver forget(o);
        ASSERT_TRUE(app::PreferenceManager::SaveLoginCred(std::nullopt));
    }
    // Another account's table (its maker keeps the seat), joined by code.
    TempDir hostData;
    {
        OnlineClient host(*server, "Host", hostData.Path());
        ASSERT_TRUE(host.ready);
    }
    // The choices repeat those of the created table, because the record of this join is compared
    // with joined, which came from that table.
    p = Play("private");
    p.create = true;
    p.players = 3;
    p.gameMode = "quick";
    p.bet = privateBet;
    const auto hosted = RunPlay(hostData.Path(), p, false);
    ASSERT_TRUE(hosted.table) << hosted.failure.value_or("");
    p = Play("private");
    p.code = hosted.table->RoomName.value_or("");
    p.login = {login.MobNo.value_or(""), login.Pin.value_or("")};
    r = RunPlay(data.Path(), p);
    ASSERT_TRUE(r.table) << r.failure.value_or("");
    EXPECT_EQ(r.table->RoomName, hosted.table->RoomName);
    r.table->RoomName = joined->RoomName;
    EXPECT_EQ(Json(*r.table), Json(*joined));
}

TEST_F(OnlinePlayShortcut, RefusalsEndWithAPlainMessageAndStoreNothing) {
    TempDir data;
    {
        OnlineClient c(*server, "Refused", data.Path());
        ASSERT_TRUE(c.ready);
    }
    // freshFolder runs the case on an empty folder, where no login is stored, instead of the
    // registered guest's.
    struct Case {
        const char* what;
        main::PlayOptions play;
        bool freshFolder;
        std::string message;
    };
    auto play = [](const char* mode, std::int64_t bet, const char* chips) {
        auto p = Play(mode);
        p.bet = bet;
        p.chips = chips;
        // The pointer is wrapped in a string because == on two char pointers would compare
        // addresses.
        p.create = std::string(mode) == "private";
        return p;
    };
    // The fun pool does not offer 100 either (it has 120, 10000 and 10001), so the expected
    // message also shows that the login is settled before the bet.
    auto wrongLogin = play("online", 100, "fun");
    wrongLogin.login = {"9000000001", "not-the-pin"};
    // This is 100, which the cash pool does offer, so the refusal has to come from the guest's
    // empty cash balance. The private case works alike: 10001 is in FUN_LUDO_PRIVATE_CLASSIC_2,
    // one above the 10000 held.
    const std::int64_t cashBet = PoolAmounts().at("CASH_LUDO_ONLINE_CLASSIC_2");
    const std::int64_t funBet = PoolAmounts().at("FUN_LUDO_ONLINE_CLASSIC_2");
    const std::vector<Case> cases = {
        {"a bet the pool does not offer", play("online", 7, "fun"), false,
         "the server offers no bet of 7 at FUN_LUDO_ONLINE_CLASSIC_2 (offered: " + std::to_string(funBet) + ", 10000, 10001)"},
        {"a cash bet without cash", play("online", cashBet, "cash"), false, std::string(lobby::MsgInsufficientCoin)},
        {"a private bet one chip above the balance", play("private", WelcomeFun + 1, "fun"), false,
         std::string(lobby::MsgInsufficientCoin)},
        {"no remembered login", play("online", funBet, "fun"), true,
         "no remembered login: log in once in the client, or give --login ID PIN"},
        {"a refused login", wrongLogin, true, "the server refused the login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        const auto r = RunPlay(c.freshFolder ? fresh.Path() : data.Path(), c.play);
        EXPECT_EQ(r.failure, c.message);
        EXPECT_FALSE(r.table);
        ClientDriver::Options o;
        o.dataDir = c.freshFolder ? fresh.Path() : data.Path();
        o.firstScene.clear();
        // r.table is empty for a failed start whatever was written, so a second client reads the
        // folder itself. A record stored by one case on data would show up in the later ones too.
        ClientDriver look(o);
        EXPECT_FALSE(app::PreferenceManager::GetTableInfo().has_value());
    }
}

}  // namespace
}  // namespace pellino::testing
