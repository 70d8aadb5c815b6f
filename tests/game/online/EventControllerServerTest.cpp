// The event layer against the real pellino-server over loopback: a guest joins a two-seat pool
// and its table arrives decoded in the server's order; back in the foreground the table asks once
// and waits for the answer; a lost connection is re-opened, the user announced and the room
// rejoined; a room that is gone ends at the lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "app/Config.h"
#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "game/online/LEventController.h"
#include "game/online/OnlineTableRecorder.h"
#include "net/NetFixture.h"
#include "net/OnlineServices.h"
#include "net/RpcController.h"
#include "platform/crypto/SecretBox.h"
#include "platform/http/NetworkService.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::online::test {
namespace {

using net::ConnectionState;

struct EventLayerAgainstServer : ::testing::Test {
    pellino::testing::ServerProcess server;
    platform::http::NetworkService network;
    engine::Time time;
    engine::Scheduler scheduler{time};
    std::shared_ptr<const platform::SecretBox> box = platform::SecretBox::FromKey(platform::Bytes(32, 5));
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::OpenInMemory(box);
    app::PreferenceManager prefs{*store};
    app::ApplicationManager appManager{app::ApplicationManager::Services{}, ""};
    net::test::RecordingUi ui;
    std::unique_ptr<app::Config> config;
    std::unique_ptr<net::OnlineServices> online;
    std::unique_ptr<OnlineTableRecorder> root;
    EventController* events = nullptr;

    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Error();
        app::Config::Values v;
        v.RoomServer = "http://" + server.Address();
        v.AllowPlainHttp = true;
        v.PayloadKey = pellino::testing::ServerProcess::Key;
        v.ControlPanel = "http://" + server.Address();
        config = std::make_unique<app::Config>(v);
        net::OnlineServices::Options o;
        o.scheduler = &scheduler;
        o.ui = &ui;
        o.isReachable = [] { return true; };
        o.identity.deviceId = [] { return std::string("events-device-0001"); };
        o.identity.ipAddress = [] { return app::NullableString("127.0.0.1"); };
        std::string error;
        online = net::OnlineServices::Create(*config, o, error);
        ASSERT_TRUE(online) << error;
    }
    void TearDown() override {
        if (root) root->SetActive(false);
        root.reset();
        online.reset();
    }

    // Polls the network and moves the virtual clock by 50 ms per turn; `seconds` of real time is
    // only the give-up limit.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            network.RunFor(0.005);
            time.AdvanceExact(0.05);
            scheduler.Update();
        }
        return true;
    }
    // A guest of this device, announced on the connection.
    bool SignInGuest() {
        bool connected = false;
        online->server->Connect([&] { connected = true; }, [](std::string) {});
        if (!RunUntil([&] { return connected; })) return false;
        net::RegisterReqModel r;
        r.MobNo = "events-device-0001";
        r.UName = "Guest";
        r.PIN = "guest-credential-0123456789abcdef";
        r.DeviceId = "events-device-0001";
        r.RegType = app::RegType::GUEST;
        bool registered = false;
        online->rpc->RegisterUser(r, [&](const app::UserProfileModel&) { registered = true; });
        return RunUntil([&] { return registered; });
    }
    void ShowTable() {
        app::TableInfoModel t;
        t.LobbyName = "FUN_LUDO_ONLINE_CLASSIC_2_10";
        t.MaxPlayer = 2;
        t.game = app::Game::LUDO;
        t.gameType = app::GameType::ONLINE;
        t.playType = app::PlayType::FUN;
        t.BetAmount = 10;
        ASSERT_TRUE(app::PreferenceManager::SetTableInfo(t));
        root = std::make_unique<OnlineTableRecorder>();
        auto c = std::make_unique<LEventController>();
        events = c.get();
        root->AddChild(std::move(c));
        root->RefreshActivity();
        events->SetUi(&ui);
    }
    std::vector<std::string> Handlers() const {
        std::vector<std::string> names;
        for (const auto& call : root->calls) names.push_back(call.substr(0, call.find(' ')));
        return names;
    }
    bool Called(const std::string& handler) const {
        auto names = Handlers();
        return std::find(names.begin(), names.end(), handler) != names.end();
    }
    // Joins the pool and waits for the seats.
    bool JoinPool() {
        events->JoinRoom();
        return RunUntil([&] { return Called("SetPlayerPosition"); });
    }
};

TEST_F(EventLayerAgainstServer, AJoinedPoolSendsTheTableThenThePlayersThenTheSeats) {
    ASSERT_TRUE(SignInGuest());
    const std::string me = app::PreferenceManager::GetUserProfile()->UserId.value_or("");
    ASSERT_FALSE(me.empty());
    ShowTable();
    ASSERT_TRUE(JoinPool()) << ::testing::PrintToString(root->calls);
    ASSERT_TRUE(events->IsJoined());
    ASSERT_TRUE(events->ActiveRoom().RoomId);
    const auto names = Handlers();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"SetTableStructure", "SetPlayersData", "SetPlayerPosition"}));
    // Decoded, not just dispatched: the pool's table, this user's seat, one occupied position.
    EXPECT_NE(root->calls[0].find(R"("LobbyName":"FUN_LUDO_ONLINE_CLASSIC_2_10","RoomName")"), std::string::npos);
    EXPECT_NE(root->calls[0].find(R"("gameType":"ONLINE")"), std::string::npos);
    EXPECT_NE(root->calls[1].find(R"("UserId":")" + me + "\""), std::string::npos);
    EXPECT_EQ(root->calls[2].rfind("SetPlayerPosition [{\"Pos\":", 0), 0u) << root->calls[2];
    // The server's table is now the stored game settings, with the room's ids.
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->RoomId, events->ActiveRoom().RoomId);
}

TEST_F(EventLayerAgainstServer, BackInTheForegroundTheTableIsResentAndTheLoaderWaitsForTheAnswer) {
    ASSERT_TRUE(SignInGuest());
    ShowTable();
    ASSERT_TRUE(JoinPool());
    ASSERT_TRUE(RunUntil([&] { return Called("SetWaitGameInfo"); }));

    // Connected: one focus request, the loader until its answer, the table again meanwhile.
    root->calls.clear();
    ui.log.clear();
    appManager.OnApplicationPause(true);
    appManager.OnApplicationPause(false);
    ASSERT_TRUE(RunUntil([&] { return ui.Count("hide-loader") > 0; })) << ::testing::PrintToString(ui.log);
    EXPECT_EQ(ui.log.front(), "loader:");
    const auto names = Handlers();
    EXPECT_EQ(names.front(), "ResetActiveTurn");
    EXPECT_TRUE(Called("SetTableStructure"));
    EXPECT_TRUE(Called("SetPlayersData"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "SetTableStructure"), 1) << "exactly one focus request";

    // The connection gone: re-opened, the user announced, the room rejoined; the loader goes.
    bool closed = false;
    online->server->Disconnect([&] { closed = true; });
    ASSERT_TRUE(RunUntil([&] { return closed && online->server->GetConnectionState() == ConnectionState::Closed; }));
    ui.log.clear();
    appManager.OnApplicationPause(false);
    ASSERT_TRUE(RunUntil([&] { return !ui.log.empty() && ui.log.back() == "hide-loader" && events->IsJoined(); }))
        << ::testing::PrintToString(ui.log);
    EXPECT_EQ(ui.Count("scene:_Lobby"), 0);
    EXPECT_EQ(online->server->GetConnectionState(), ConnectionState::Connected);
    // The rejoined room answers on the new connection.
    root->calls.clear();
    ui.log.clear();
    events->OnApplicationForground();
    ASSERT_TRUE(RunUntil([&] { return ui.Count("hide-loader") > 0; }));
    EXPECT_TRUE(Called("SetTableStructure"));
}

TEST_F(EventLayerAgainstServer, ARoomThatIsGoneEndsTheResynchronisationAtTheLobby) {
    ASSERT_TRUE(SignInGuest());
    ShowTable();
    ASSERT_TRUE(JoinPool());
    // The table the client believes in no longer exists on the server.
    net::RoomInfo gone = events->ActiveRoom();
    gone.RoomId = "no-such-room";
    events->SetActiveRoom(gone);
    bool closed = false;
    online->server->Disconnect([&] { closed = true; });
    ASSERT_TRUE(RunUntil([&] { return closed && online->server->GetConnectionState() == ConnectionState::Closed; }));
    ui.log.clear();
    appManager.OnApplicationPause(false);
    ASSERT_TRUE(RunUntil([&] { return ui.Count("scene:_Lobby") > 0; })) << ::testing::PrintToString(ui.log);
    EXPECT_EQ(ui.log[ui.log.size() - 2], "loader:Loading Data");
    EXPECT_FALSE(events->IsJoined());
}

}  // namespace
}  // namespace pellino::online::test
