// Two scripted clients play a whole online game against the real pellino-server over loopback,
// each through its own hub connection: they roll when the server gives them the turn and offer
// their pawns in order when it asks for one (the server takes the first that may move and
// refuses the rest). The money is checked in the server's database afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "e2e/rpc/ServerProcess.h"
#include "server/LedgerCheck.h"
#include "net/wire/PayloadCipher.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"

using namespace pellino;
using nlohmann::json;

namespace {

struct Player {
    platform::http::NetworkService net;
    std::unique_ptr<platform::signalr::HubConnection> hub;
    net::PayloadCipher cipher = *net::PayloadCipher::Create(pellino::testing::ServerProcess::Key);
    std::vector<std::pair<std::string, json>> received;
    std::vector<json> events;  // game events of the room, in order
    std::string userId, roomId, lobbyId;

    explicit Player(const std::string& url) {
        platform::signalr::HubConnectionOptions o;
        o.url = url;
        o.hubs = {"Event"};
        hub = std::make_unique<platform::signalr::HubConnection>(net, o);
        for (const char* m : {"EventResponse", "OnConnectUser", "OnConnectUserFailed", "OnRoomJoined", "OnRoomJoinFailed"}) {
            std::string method = m;
            hub->On("Event", method, [this, method](const json& args) {
                auto text = cipher.Decrypt(args.at(0).get<std::string>());
                json body = text ? json::parse(*text) : json();
                if (method == "EventResponse" && body.value("Type", "") == "EVENT") OnGameEvent(body);
                else received.emplace_back(method, body);
            });
        }
    }
    void Pump() { net.RunFor(0.002); }
    bool RunUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            Pump();
        }
        return true;
    }
    bool Start() {
        bool done = false, ok = false;
        hub->Start([&](std::optional<std::string> error) {
            done = true;
            ok = !error;
        });
        return RunUntil([&] { return done; }) && ok;
    }
    void Invoke(const std::string& method, const json& body) {
        hub->Invoke("Event", method, json::array({cipher.Encrypt(body.dump())}));
    }
    std::pair<std::string, json> Send(const std::string& method, const json& body) {
        std::size_t before = received.size();
        Invoke(method, body);
        if (!RunUntil([&] { return received.size() > before; })) return {"timeout", json()};
        return received[before];
    }
    json Rpc(const std::string& name, const json& data) {
        json env = {{"Type", "RPC"}, {"RoomId", nullptr}, {"LobbyId", nullptr}, {"Method", name},
                    {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}};
        return Send("OnRequestEvent", env).second;
    }
    // A request as the game screen raises it: a flat object of strings with the user's id.
    void Raise(int code, json data = json::object()) {
        data["UserId"] = userId;
        json env = {{"Type", "EVENT"}, {"RoomId", roomId}, {"LobbyId", lobbyId}, {"Method", std::to_string(code)},
                    {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}};
        Invoke("OnRequestEvent", env);
    }
    void OnGameEvent(const json& env) {
        if (env.value("RoomId", "") != roomId) return;
        events.push_back(env);
        const std::string method = env.value("Method", "");
        const json& data = env["Data"];
        if (method == "7" && data.value("UserId", "") == userId && data.value("SetTimer", false))
            Raise(8, {{"DiceNumber", std::to_string(data.value("DiceNumber", 0))}});
        if (method == "14" && data.value("UserId", "") == userId)
            for (int pawn = 0; pawn < 4; ++pawn)
                Raise(9, {{"Index", std::to_string(pawn)}, {"DiceNumber", std::to_string(data.value("DiceNumber", 0))}});
    }
    bool Got(const std::string& method) const {
        return std::any_of(events.begin(), events.end(), [&](const json& e) { return e.value("Method", "") == method; });
    }
    const json* Last(const std::string& method) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->value("Method", "") == method) return &*it;
        return nullptr;
    }
};

long long QueryInt(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long out = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Two guests with 100 chips each join the pool and open their game screens.
void SeatTwo(pellino::testing::ServerProcess& server, std::vector<std::unique_ptr<Player>>& players) {
    for (const char* name : {"asha", "bo"}) {
        auto p = std::make_unique<Player>(server.HubUrl());
        ASSERT_TRUE(p->Start());
        const std::string device = std::string(name) + "-device";
        json reg = p->Rpc("registeruser", {{"MobNo", device}, {"UName", name}, {"PIN", device}, {"DeviceId", device}, {"RegType", "GUEST"}});
        ASSERT_TRUE(reg["Status"].get<bool>()) << reg.dump();
        p->userId = reg["Data"]["UserId"];
        ASSERT_EQ(p->Send("ConnectUser", {{"UserId", p->userId}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", device}}).first,
                  "OnConnectUser");
        json options = {{"MaxPlayers", 2}, {"PlayerTtl", 120}, {"EmptyRoomTtl", 360}};
        auto joined = p->Send("JoinRoom", {{"lobby", "CASH_LUDO_ONLINE_QUICK_2_10"}, {"roomName", "CASH_LUDO_ONLINE_QUICK_10"},
                                           {"Plugin", "LudoPlugin"}, {"IsPublicRoom", "True"}, {"roomOptions", options.dump()},
                                           {"Method", "2"}});
        ASSERT_EQ(joined.first, "OnRoomJoined") << joined.second.dump();
        p->roomId = joined.second["RoomId"];
        p->lobbyId = joined.second["LobbyId"];
        players.push_back(std::move(p));
    }
    ASSERT_EQ(players[0]->roomId, players[1]->roomId);
    for (auto& p : players) p->Raise(1);
}

// A server with a configuration giving every new account 100 chips.
struct ConfiguredServer {
    TempDir config;
    std::unique_ptr<pellino::testing::ServerProcess> server;
    ConfiguredServer() {
        std::ofstream f(config.File("server.toml"));
        f << "[welcome]\ncoins = 100\nfun_coins = 0\n";
        f.close();
        server = std::make_unique<pellino::testing::ServerProcess>(
            std::map<std::string, std::string>{{"PELLINO_SERVER_CONFIG", config.File("server.toml")}});
    }
};

}  // namespace

TEST(OnlineGame, TwoClientsPlayAOneGotiGameToTheResultAndTheLedgerBalances) {
    ConfiguredServer configured;
    auto& server = *configured.server;
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<std::unique_ptr<Player>> players;
    SeatTwo(server, players);
    if (HasFatalFailure()) return;

    auto bothDone = [&] { return players[0]->Got("13") && players[1]->Got("13"); };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bothDone() && std::chrono::steady_clock::now() < end)
        for (auto& p : players) p->Pump();
    ASSERT_TRUE(bothDone());

    for (auto& p : players) {
        EXPECT_EQ(p->events.front()["Method"], "2");
        EXPECT_TRUE(p->Got("106"));
        EXPECT_TRUE(p->Got("108"));
        EXPECT_TRUE(p->Got("109"));
        EXPECT_EQ(p->events.back()["Method"], "13");
    }
    const json result = (*players[0]->Last("13"))["Data"];
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result, (*players[1]->Last("13"))["Data"]);
    EXPECT_EQ(result[0]["Rank"], 1);
    EXPECT_DOUBLE_EQ(result[0]["WinAmt"].get<double>(), 18.0);
    const std::string winner = result[0]["UserId"], loser = result[1]["UserId"];

    // The stop of the server is not awaited: the database already holds the settled game.
    const std::string db = server.Database();
    auto balance = [&](const std::string& user) {
        return QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins' AND user_id = " + user);
    };
    EXPECT_EQ(balance(winner), 10000 - 1000 + 1800);
    EXPECT_EQ(balance(loser), 10000 - 1000);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM house_ledger"), 200);
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM game_results WHERE win_rank = 1 AND won = 1800 AND user_id = " + winner), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'settled'"), 1);
}

TEST(OnlineGame, AServerKilledMidGameGivesEveryStakeBackAtTheNextStartAndNotesIt) {
    ConfiguredServer configured;
    auto& server = *configured.server;
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<std::unique_ptr<Player>> players;
    SeatTwo(server, players);
    if (HasFatalFailure()) return;
    // The game starts (stakes taken), a few moves are played, and the process is killed.
    auto played = [&] { return players[0]->Got("109") && players[1]->Got("109"); };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!played() && std::chrono::steady_clock::now() < end)
        for (auto& p : players) p->Pump();
    ASSERT_TRUE(played());
    server.Kill();
    const std::string db = server.Database();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'running'"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins'"), 18000);
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);

    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'returned'"), 1);
    for (auto& p : players) {
        EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins' AND user_id = " + p->userId), 10000);
        // Noted: a ledger row naming the restart, and the game in the player's history without a win.
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM ledger WHERE amount = 1000 AND reason = 'game stake returned (server restart)' "
                               "AND user_id = " + p->userId),
                  1);
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM game_results WHERE win_rank = 0 AND won = 0 AND bet = 1000 AND user_id = " + p->userId), 1);
    }
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM house_ledger"), 0);
}
