/*
 * Drives the server client through a recording hub, so a test plays the server by pushing messages
 * and connection states and reads back what was sent. Time moves only when a test runs it forward,
 * which lets the retry and toast schedules be checked to a fraction of a second. Network
 * reachability and the hub's answer to an open are switches that the tests flip between steps. The
 * order of those steps matters: a state change, a push and a run each act on what the earlier ones
 * left behind. Listeners on the connection's class-wide events are removed before the locals they
 * capture go.
 */
#include <stdexcept>

#include "NetFixture.h"
#include "app/DeviceManager.h"

using namespace pellino;
using namespace pellino::net;
using namespace pellino::net::test;

namespace {
using ServerManagerTest = NetFixture;

TEST_F(ServerManagerTest, EndpointFollowsTheAddressAndThePlainHttpSwitch) {
    struct Case {
        const char* address;
        bool allowHttp;
        std::optional<std::string> endpoint;
    } cases[] = {
        {"127.0.0.1:5080", true, "http://127.0.0.1:5080/signalr"},
        {" 127.0.0.1:5080/ ", false, "https://127.0.0.1:5080/signalr"},
        {"https://rooms.example", false, "https://rooms.example/signalr"},
        {"http://127.0.0.1:5080", true, "http://127.0.0.1:5080/signalr"},
        {"http://rooms.example", false, std::nullopt},  // plain address without the switch
        {"ftp://rooms.example", true, std::nullopt},
        {"   ", true, std::nullopt},
    };
    // The address is printed on failure, since every row reports from this same line.
    for (const auto& c : cases) EXPECT_EQ(SignalRConnection::Endpoint(c.address, c.allowHttp), c.endpoint) << c.address;
}

// The sent texts are compared whole, so member order and explicit nulls are part of what is
// checked.
TEST_F(ServerManagerTest, ACallWhileConnectedIsOneEnvelopeWithTheActiveRoom) {
    ConnectNow();
    // The join message is what sets the active room; the envelope sent below takes its R9 and L7
    // from there, not from the caller.
    hub->Push("OnRoomJoined", R"({"Msg":"joined","LobbyId":"L7","RoomId":"R9"})");
    EXPECT_EQ(server->ActiveRoom().RoomId, "R9");
    server->RaiseEvent("getprofile", RawJson{R"({"UserId":"42"})"}, 0, RequestType::RPC);
    auto sent = hub->SentTo("OnRequestEvent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json, R"({"Type":"RPC","RoomId":"R9","LobbyId":"L7","Method":"getprofile","Message":null,)"
                            R"("Data":{"UserId":"42"},"Status":false,"ActionCode":0})");

    // Leaving clears both ids, and a later broadcast carries them as null rather than as empty
    // strings or the old values.
    hub->Push("OnLeaveRoom", R"({"Msg":"left","LobbyId":"L7","RoomId":"R9"})");
    server->PublicBrodcast("ChatMessage", RawJson{R"({"Msg":"hi"})"});
    auto b = hub->SentTo("PublicBroadcast");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].json, R"({"RoomId":null,"LobbyId":null,"Method":"ChatMessage","Data":{"Msg":"hi"}})");
}

TEST_F(ServerManagerTest, JoinsSendTheirMapsAndTheAnnouncementCarriesTheDevice) {
    ConnectNow();
    app::TableInfoModel table;
    table.LobbyName = "FUN_LUDO_ONLINE_CLASSIC_2_10";
    table.game = app::Game::LUDO;
    table.MaxPlayer = 2;
    int joined = 0;
    // This table has no room id, so a plain Join has no room to name and sends nothing. The single
    // JoinRoom counted below therefore belongs to the RandomJoin that follows.
    server->JoinGame(
        table, GameJoinMode::Join, [](const RoomInfo&) {}, [](const RoomInfo&) {}, true);  // nothing
    server->JoinGame(
        table, GameJoinMode::RandomJoin, [&](const RoomInfo&) { ++joined; }, [](const RoomInfo&) {}, true);
    auto joins = hub->SentTo("JoinRoom");
    ASSERT_EQ(joins.size(), 1u);
    auto map = app::ParseJson(joins[0].json);
    ASSERT_TRUE(map);
    EXPECT_TRUE((*map)["roomName"].is_null());
    EXPECT_EQ((*map)["IsPublicRoom"], "True");
    EXPECT_EQ((*map)["Method"], "2");
    // The options are a JSON text inside the join map, and TableInfo is again a text inside the
    // options, so each level has to be parsed on its own.
    auto options = app::ParseJson((*map)["roomOptions"].get<std::string>());
    auto tableInfo = app::ParseJson((*options)["CustomRoomProperties"]["TableInfo"].get<std::string>());
    EXPECT_EQ((*tableInfo)["game"], 1);
    EXPECT_EQ((*tableInfo)["LobbyId"], "");
    // The success callback waits for the server's answer; sending the request alone does not count
    // as joined.
    hub->Push("OnRoomJoined", R"({"LobbyId":"L1","RoomId":"R1"})");
    EXPECT_EQ(joined, 1);

    std::vector<const RoomInfo*> failures;
    // With this off, an open stays pending until the test settles it. That keeps the rejoin
    // waiting on a closed connection until the open is made to fail by hand.
    hub->connectOnOpen = false;
    hub->SetState(ConnectionState::Closed);
    server->ReJoinRoom(
        server->ActiveRoom(), [](const RoomInfo&) {}, [&](const RoomInfo* r) { failures.push_back(r); });
    hub->n.openFailed("refused");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], nullptr);  // no connection: the caller hears of it with nothing

    hub->connectOnOpen = true;
    // The test walks the hub back to Connected itself, because the announcement below is expected
    // on a live connection.
    hub->SetState(ConnectionState::Connecting);
    hub->SetState(ConnectionState::Connected);
    server->ConnectUser(
        "42", [] {}, [] {});
    auto actor = hub->SentTo("ConnectUser");
    ASSERT_EQ(actor.size(), 1u);
    EXPECT_EQ(actor[0].json, R"({"UserId":"42","IpAddress":"203.0.113.7","Lat":0.0,"Long":0.0,"DeviceId":"device-1"})");
}

// One loss gives repeated Disconnect events, but the return of the network gives a single Connect.
TEST_F(ServerManagerTest, NetworkWatchRaisesDisconnectOnScheduleAndOneConnect) {
    std::vector<std::pair<InternetState, double>> seen;
    // The event belongs to the class and not to this test's server, so the listener must be
    // removed before the vector it writes to goes out of scope.
    auto token = SignalRConnection::InternetStateChange.Subscribe(
        [&](InternetState s) { seen.emplace_back(s, time.RealNow()); });
    RunFor(1.0);
    EXPECT_TRUE(seen.empty());
    reachable = false;
    const double lost = time.RealNow();
    // Eleven seconds cover the runs at 0.5, 5.5 and 10.5 s after the loss. The next would come at
    // 15.5 s, which is why exactly three are expected.
    RunFor(11.0);
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].first, InternetState::Disconnect);
        // The toast timer runs 0.5 s after the watch saw the loss, then every 5 s.
        EXPECT_NEAR(seen[i].second - lost, 0.5 + 5.0 * static_cast<double>(i), 1e-6);
    }
    EXPECT_EQ(ui.Count("toast:Please check internet connection!"), 3);
    reachable = true;
    // This is again long enough for two more toast runs, so a fourth entry and no fifth shows that
    // the timer stopped.
    RunFor(11.0);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[3].first, InternetState::Connect);
    SignalRConnection::InternetStateChange.Unsubscribe(token);
}

// Counted from the close, the retry runs fall at 1, 6, 11, 16 and 21 s. Those at 11 and 16 s find
// the network down and open nothing, yet the timer keeps its rhythm and the run at 21 s opens
// again.
TEST_F(ServerManagerTest, ClosedConnectionIsReopenedOnScheduleOnlyWithTheNetworkUp) {
    ConnectNow();
    int reconnected = 0;
    auto token = SignalRConnection::ReconnectedToServer.Subscribe([&] { ++reconnected; });
    hub->connectOnOpen = false;
    // Connecting has already used the hub, so later counts are measured from this number instead
    // of from zero.
    const int opens = hub->opens;
    hub->SetState(ConnectionState::Closed);
    // Stopping at 0.9 s and then at 1.1 s brackets the first retry from both sides.
    RunFor(0.9);
    EXPECT_EQ(hub->opens, opens);
    RunFor(0.2);
    EXPECT_EQ(hub->opens, opens + 1);  // after 1 s
    RunFor(5.0);
    EXPECT_EQ(hub->opens, opens + 2);  // then every 5 s
    reachable = false;
    RunFor(10.0);
    EXPECT_EQ(hub->opens, opens + 2);  // runs do nothing while the network is down
    reachable = true;
    RunFor(5.0);
    EXPECT_EQ(hub->opens, opens + 3);
    EXPECT_EQ(reconnected, 0);
    // An attempt to open is not a reconnection: the event fires when the state reaches Connected,
    // after three opens that raised nothing.
    hub->SetState(ConnectionState::Connecting);
    hub->SetState(ConnectionState::Connected);
    EXPECT_EQ(reconnected, 1);
    RunFor(20.0);
    EXPECT_EQ(hub->opens, opens + 3);  // connected: the timer stopped
    SignalRConnection::ReconnectedToServer.Unsubscribe(token);
}

// The toast is tied to losing a connection that was up. Further Closed states stay silent until a
// Connected state arms it again.
TEST_F(ServerManagerTest, DisconnectedToastOncePerLossAndNothingOffline) {
    ConnectNow();
    hub->connectOnOpen = false;
    hub->SetState(ConnectionState::Closed);
    hub->SetState(ConnectionState::Closed);
    RunFor(12.0);  // failed re-opens close again
    EXPECT_EQ(ui.Count("toast:Disconnected from server!"), 1);
    EXPECT_TRUE(server->IsDisconnected());
    hub->SetState(ConnectionState::Connecting);
    hub->SetState(ConnectionState::Connected);
    EXPECT_FALSE(server->IsDisconnected());
    hub->SetState(ConnectionState::Closed);
    EXPECT_EQ(ui.Count("toast:Disconnected from server!"), 2);

    server->SetIsOfflineMode(true);
    // The log still holds the toasts from the online part, so it is emptied before the offline
    // states are played.
    ui.log.clear();
    hub->SetState(ConnectionState::Connecting);
    hub->SetState(ConnectionState::Connected);
    hub->SetState(ConnectionState::Closed);
    reachable = false;
    // Online, this much time without a network would bring toasts at 0.5, 5.5 and 10.5 s.
    RunFor(12.0);
    EXPECT_TRUE(ui.log.empty()) << ui.log.front();
}

TEST_F(ServerManagerTest, DispatchSurvivesBadMessagesAndThrowingListeners) {
    ConnectNow();
    std::vector<std::string> rpcs;
    // The name is stored before the throw, so "boom" is on the list although its handler failed.
    // "after" then proves that the exception did not stop the dispatch.
    server->AttachRpc([&](const BaseDataModel& m) {
        rpcs.push_back(*m.Method);
        if (m.Method == "boom") throw std::runtime_error("bad reply");
    });
    // An event while no game scene listens is dropped without error.
    hub->Push("EventResponse", R"({"Type":"EVENT","Method":"5","Data":{}})");
    // Three failures follow, each at a later stage: a payload that cannot be decoded, one that
    // decodes to broken JSON, and a listener that throws.
    hub->PushRaw("EventResponse", "not-base64");
    hub->Push("EventResponse", "{not json");
    hub->Push("EventResponse", R"({"Type":"RPC","Method":"boom"})");
    hub->Push("EventResponse", R"({"Type":"RPC","Method":"after"})");
    EXPECT_EQ(rpcs, (std::vector<std::string>{"boom", "after"}));

    std::vector<std::string> events, broadcasts;
    server->AttachEvent([&](const BaseDataModel& m) { events.push_back(*m.Method); });
    server->AttachPublicBrodcast([&](const BroadcastDataModel& m) { broadcasts.push_back(*m.Method); });
    hub->Push("EventResponse", R"({"Type":"EVENT","Method":"7"})");
    hub->Push("OnPublicBroadcast", R"({"Method":"SendEmoji","Data":{"Emoji":1}})");
    // One call empties the event slot and the broadcast slot, so neither of the two messages
    // pushed next may reach the lists.
    server->DetachEvent();  // both game slots
    hub->Push("EventResponse", R"({"Type":"EVENT","Method":"8"})");
    hub->Push("OnPublicBroadcast", R"({"Method":"ChatMessage"})");
    EXPECT_EQ(events, std::vector<std::string>{"7"});
    EXPECT_EQ(broadcasts, std::vector<std::string>{"SendEmoji"});
}

TEST_F(ServerManagerTest, ConnectWithoutNetworkOrAddress) {
    reachable = false;
    int connected = 0;
    server->Connect([&] { ++connected; }, [](std::string) {});
    EXPECT_EQ(ui.Count("info:Tips|Please check internet connection!|Reconnect"), 1);
    EXPECT_EQ(hub->opens, 0);
    reachable = true;
    // The dialog's button has kept the callbacks of the first call, so the count rises without a
    // new Connect from the test.
    ui.infoButton();  // "Reconnect" tries again with the same callbacks
    EXPECT_EQ(connected, 1);

    // A connection on its way is not opened twice; the callbacks wait for it.
    hub->connectOnOpen = false;
    hub->SetState(ConnectionState::Closed);
    hub->SetState(ConnectionState::Connecting);
    const int opens = hub->opens;
    // Joining a connection in progress leaves the open count alone, and the callback fires once
    // the state becomes Connected.
    server->Connect([&] { ++connected; }, [](std::string) {});
    EXPECT_EQ(hub->opens, opens);
    hub->SetState(ConnectionState::Connected);
    EXPECT_EQ(connected, 2);

    auto h = std::make_unique<RecordingHub>();
    // The connection takes ownership of the hub, so this plain pointer is the way to look at it
    // afterwards and is valid only while the connection lives.
    auto* bare = h.get();
    SignalRConnection conn({"", true}, *PayloadCipher::Create(kKey), std::move(h), {});
    conn.Setup();
    std::string failure;
    conn.Connect([] {}, [&](std::string e) { failure = e; });
    EXPECT_EQ(failure, "Invelid server address!");
    EXPECT_EQ(bare->opens, 0);
}

}  // namespace

namespace {
TEST_F(ServerManagerTest, AnnouncementWithoutAGivenAddressCarriesTheDeviceManagersOne) {
    // The fixture's own server is taken down first, because the one built below has to start
    // without a given address.
    rpc.reset();
    server.reset();
    app::DeviceManager::Services ds;
    ds.httpGet = [](const std::string&, std::function<void(app::HttpResult)> done) {
        // The body ends in a newline, as a plain text reply often does; the announcement must
        // carry the address without it.
        const std::string body = "198.51.100.23\n";
        done(app::HttpResult{true, std::vector<std::uint8_t>(body.begin(), body.end()), {}});
    };
    app::DeviceManager device("https://echo.example/", ds);
    // The stubbed request answers within the call, so the address is known before the server
    // announces the user.
    device.Start();

    auto h = std::make_unique<RecordingHub>();
    // The previous hub went with its server. The fixture's pointer must name the new one before
    // ConnectNow and the checks use it.
    hub = h.get();
    SignalRConnection::Services services;
    services.scheduler = &scheduler;
    services.ui = &ui;
    ServerManager::Identity identity;
    identity.deviceId = [] { return std::string("device-1"); };  // the address is left to the default
    server = std::make_unique<ServerManager>(SignalRConnection::Settings{"127.0.0.1:5080", true},
                                             *PayloadCipher::Create(kKey), std::move(h), services, identity);
    ConnectNow();
    server->ConnectUser(
        "42", [] {}, [] {});
    auto actor = hub->SentTo("ConnectUser");
    ASSERT_EQ(actor.size(), 1u);
    EXPECT_EQ(actor[0].json, R"({"UserId":"42","IpAddress":"198.51.100.23","Lat":0.0,"Long":0.0,"DeviceId":"device-1"})");
    // The server is a fixture member and would outlive the local device manager whose address it
    // uses.
    server.reset();  // before the device manager goes
}

}  // namespace
