#pragma once
// Scripted players of the real pellino-server: each one its own hub connection with the payload
// cipher, signed in as a guest and seated at a pool table. A player on auto play rolls when the
// server gives it the turn and offers its pawns in order when it asks for one (the server takes
// the first that may move and refuses the rest); one without it only records what it receives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/rpc/ServerProcess.h"
#include "net/wire/GameEvents.h"
#include "net/wire/PayloadCipher.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"

namespace pellino::testing::online {

using nlohmann::json;
using Code = net::LEventCode;

inline std::string CodeText(Code code) { return std::to_string(static_cast<int>(code)); }

struct Player {
    platform::http::NetworkService net;
    std::unique_ptr<platform::signalr::HubConnection> hub;
    net::PayloadCipher cipher = *net::PayloadCipher::Create(ServerProcess::Key);
    std::vector<std::pair<std::string, json>> received;  // replies to calls
    std::vector<json> events;                            // game events of the room, in order
    std::vector<json> broadcasts;                        // chat and emoji of any room, in order
    std::string userId, roomId, lobbyId;
    bool autoPlay = true;

    explicit Player(const std::string& url) {
        platform::signalr::HubConnectionOptions o;
        o.url = url;
        o.hubs = {"Event"};
        hub = std::make_unique<platform::signalr::HubConnection>(net, o);
        for (const char* m : {"EventResponse", "OnConnectUser", "OnConnectUserFailed", "OnRoomJoined", "OnRoomJoinFailed",
                              "OnPublicBroadcast"}) {
            std::string method = m;
            hub->On("Event", method, [this, method](const json& args) {
                auto text = cipher.Decrypt(args.at(0).get<std::string>());
                json body = text ? json::parse(*text) : json();
                if (method == "OnPublicBroadcast") broadcasts.push_back(body);
                else if (method == "EventResponse" && body.value("Type", "") == "EVENT") OnGameEvent(body);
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
    // A request as the game screen raises it: a flat object of strings with the user's id (unless
    // the data names a user itself).
    void Raise(int code, json data = json::object()) {
        if (data.is_object() && !data.contains("UserId")) data["UserId"] = userId;
        json env = {{"Type", "EVENT"}, {"RoomId", roomId}, {"LobbyId", lobbyId}, {"Method", std::to_string(code)},
                    {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}};
        Invoke("OnRequestEvent", env);
    }
    void Raise(Code code, json data = json::object()) { Raise(static_cast<int>(code), std::move(data)); }
    // A chat message or an emoji to the room, as the game screen sends them.
    void Broadcast(const std::string& method, json data, const std::string& toRoom = "") {
        Invoke("PublicBroadcast", {{"RoomId", toRoom.empty() ? roomId : toRoom}, {"LobbyId", lobbyId}, {"Method", method},
                                   {"Data", std::move(data)}});
    }
    void OnGameEvent(const json& env) {
        if (env.value("RoomId", "") != roomId) return;
        events.push_back(env);
        if (!autoPlay) return;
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
    bool Got(Code code) const { return Got(CodeText(code)); }
    std::size_t Count(Code code) const {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [&](const json& e) { return e.value("Method", "") == CodeText(code); }));
    }
    const json* Last(const std::string& method) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->value("Method", "") == method) return &*it;
        return nullptr;
    }
    const json* Last(Code code) const { return Last(CodeText(code)); }
};

inline long long QueryInt(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long long out = -1;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// A guest named `name` signed in and connected to the hub (not yet in a room).
inline void SignIn(ServerProcess& server, const std::string& name, std::unique_ptr<Player>& out) {
    auto p = std::make_unique<Player>(server.HubUrl());
    ASSERT_TRUE(p->Start());
    const std::string device = name + "-device";
    json reg = p->Rpc("registeruser", {{"MobNo", device}, {"UName", name}, {"PIN", device}, {"DeviceId", device}, {"RegType", "GUEST"}});
    ASSERT_TRUE(reg["Status"].get<bool>()) << reg.dump();
    p->userId = reg["Data"]["UserId"];
    ASSERT_EQ(p->Send("ConnectUser", {{"UserId", p->userId}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", device}}).first,
              "OnConnectUser");
    out = std::move(p);
}

// Joins a 2-seat Ludo "1 Goti" pool of the given bet.
inline void JoinPool(Player& p, int bet) {
    json options = {{"MaxPlayers", 2}, {"PlayerTtl", 120}, {"EmptyRoomTtl", 360}};
    auto joined = p.Send("JoinRoom", {{"lobby", "CASH_LUDO_ONLINE_QUICK_2_" + std::to_string(bet)},
                                      {"roomName", "CASH_LUDO_ONLINE_QUICK_" + std::to_string(bet)},
                                      {"Plugin", "LudoPlugin"}, {"IsPublicRoom", "True"}, {"roomOptions", options.dump()},
                                      {"Method", "2"}});
    ASSERT_EQ(joined.first, "OnRoomJoined") << joined.second.dump();
    p.roomId = joined.second["RoomId"];
    p.lobbyId = joined.second["LobbyId"];
}

// Two guests with 100 chips each join the 10-chip pool and open their game screens.
inline void SeatTwo(ServerProcess& server, std::vector<std::unique_ptr<Player>>& players, bool autoPlay = true) {
    for (const char* name : {"asha", "bo"}) {
        std::unique_ptr<Player> p;
        SignIn(server, name, p);
        if (::testing::Test::HasFatalFailure()) return;
        p->autoPlay = autoPlay;
        JoinPool(*p, 10);
        if (::testing::Test::HasFatalFailure()) return;
        players.push_back(std::move(p));
    }
    ASSERT_EQ(players[0]->roomId, players[1]->roomId);
    for (auto& p : players) p->Raise(Code::GAME_INIT);
}

// A server with a configuration giving every new account 100 chips (and `extra` settings).
struct ConfiguredServer {
    TempDir config;
    std::unique_ptr<ServerProcess> server;
    explicit ConfiguredServer(const std::string& extra = "") {
        std::ofstream f(config.File("server.toml"));
        f << "[welcome]\ncoins = 100\nfun_coins = 0\n" << extra;
        f.close();
        server = std::make_unique<ServerProcess>(std::map<std::string, std::string>{{"PELLINO_SERVER_CONFIG", config.File("server.toml")}});
    }
};

}  // namespace pellino::testing::online
