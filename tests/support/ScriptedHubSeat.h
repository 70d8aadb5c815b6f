#pragma once
// ScriptedHubSeat: another player at a room's table, played by the test over its own hub connection
// (no screens): it registers a guest, announces it, joins the table's room, raises GAME_INIT and
// records the table's events. What it plays is the test's: `OnTableEvent` sees each event of its
// room, and `Raise` sends a request.
//
//   ScriptedHubSeat other(server.HubUrl());
//   ASSERT_TRUE(other.SignIn("scripted-device"));
//   other.OnTableEvent = [&](const std::string& method, const json& data) { ... other.Raise(8, ...); };
//   ASSERT_TRUE(other.Join(table, "LudoPlugin"));
//   while (...) other.Pump();
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/models/TableInfoModel.h"
#include "e2e/rpc/ServerProcess.h"
#include "net/wire/PayloadCipher.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"

namespace pellino::testing {

struct ScriptedHubSeat {
    using Json = nlohmann::json;

    platform::http::NetworkService net;
    std::unique_ptr<platform::signalr::HubConnection> hub;
    net::PayloadCipher cipher = *net::PayloadCipher::Create(ServerProcess::Key);
    std::vector<std::pair<std::string, Json>> replies;
    std::vector<Json> events;  // the envelopes of this seat's room, in order
    std::string userId, roomId, lobbyId;
    // Called with each event of the seat's room (the method text and the payload).
    std::function<void(const std::string& method, const Json& data)> OnTableEvent;

    explicit ScriptedHubSeat(const std::string& url) {
        platform::signalr::HubConnectionOptions o;
        o.url = url;
        o.hubs = {"Event"};
        hub = std::make_unique<platform::signalr::HubConnection>(net, o);
        for (const char* m : {"EventResponse", "OnConnectUser", "OnConnectUserFailed", "OnRoomJoined", "OnRoomJoinFailed"}) {
            const std::string method = m;
            hub->On("Event", method, [this, method](const Json& args) {
                const auto text = cipher.Decrypt(args.at(0).get<std::string>());
                Json body = text ? Json::parse(*text, nullptr, false) : Json();
                if (method == "EventResponse" && body.is_object() && body.value("Type", "") == "EVENT") OnGameEvent(body);
                else replies.emplace_back(method, body);
            });
        }
    }
    void Pump() { net.RunFor(0.002); }
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            Pump();
        }
        return true;
    }
    std::pair<std::string, Json> Send(const std::string& method, const Json& body) {
        const std::size_t before = replies.size();
        hub->Invoke("Event", method, Json::array({cipher.Encrypt(body.dump())}));
        if (!RunUntil([&] { return replies.size() > before; })) return {"timeout", Json()};
        return replies[before];
    }
    // Connects, registers a guest and announces it.
    bool SignIn(const std::string& device) {
        bool done = false, ok = false;
        hub->Start([&](std::optional<std::string> error) {
            done = true;
            ok = !error;
        });
        if (!RunUntil([&] { return done; }) || !ok) return false;
        Json env = {{"Type", "RPC"}, {"RoomId", nullptr}, {"LobbyId", nullptr}, {"Method", "registeruser"}, {"Message", nullptr},
                    {"Data", {{"MobNo", device}, {"UName", "Scripted"}, {"PIN", device}, {"DeviceId", device}, {"RegType", "GUEST"}}},
                    {"Status", false}, {"ActionCode", 0}};
        const Json reg = Send("OnRequestEvent", env).second;
        if (!reg.is_object() || !reg.value("Status", false)) return false;
        userId = reg["Data"]["UserId"];
        return Send("ConnectUser", {{"UserId", userId}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", device}}).first ==
               "OnConnectUser";
    }
    // Joins a public room of the table's pool (the table's room names) and raises GAME_INIT.
    bool Join(const app::TableInfoModel& table, const std::string& plugin) {
        const Json options = {{"MaxPlayers", table.MaxPlayer}, {"PlayerTtl", 120}, {"EmptyRoomTtl", 360}};
        const auto joined = Send("JoinRoom", {{"lobby", table.LobbyName.value_or("")}, {"roomName", table.RoomName.value_or("")},
                                              {"Plugin", plugin}, {"IsPublicRoom", "True"},
                                              {"roomOptions", options.dump()}, {"Method", "2"}});
        if (joined.first != "OnRoomJoined") return false;
        roomId = joined.second["RoomId"];
        lobbyId = joined.second["LobbyId"];
        Raise(1);
        return true;
    }
    // A request of the event table ("UserId" is added).
    void Raise(int code, Json data = Json::object()) {
        data["UserId"] = userId;
        Json env = {{"Type", "EVENT"}, {"RoomId", roomId}, {"LobbyId", lobbyId}, {"Method", std::to_string(code)},
                    {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}};
        hub->Invoke("Event", "OnRequestEvent", Json::array({cipher.Encrypt(env.dump())}));
    }
    const Json* Last(const std::string& method) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->value("Method", "") == method) return &*it;
        return nullptr;
    }
    int Count(const std::string& method) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Json& e) { return e.value("Method", "") == method; }));
    }

private:
    void OnGameEvent(const Json& env) {
        if (env.value("RoomId", "") != roomId) return;
        events.push_back(env);
        if (OnTableEvent) OnTableEvent(env.value("Method", ""), env["Data"]);
    }
};

}  // namespace pellino::testing
