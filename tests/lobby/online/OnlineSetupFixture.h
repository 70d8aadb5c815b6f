#pragma once
// A real pellino-server whose bet pools each offer one amount of their own (so the bets on
// screen name the pool that was asked for), and a whole headless client logged in on it as a
// fresh guest account (10000 fun chips, no cash), opened at the lobby.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "lobby/LobbyController.h"
#include "lobby/online/ItemBet.h"
#include "lobby/online/OnlineGameSettingsController.h"
#include "lobby/online/PrivateGameSettingsController.h"
#include "lobby/scene/LobbyFixture.h"

namespace pellino::testing {

// Every pool a set-up screen can ask for, each with its own amount (100, 101, ...).
inline std::map<std::string, std::int64_t> PoolAmounts() {
    std::map<std::string, std::int64_t> pools;
    std::int64_t next = 100;
    for (const char* chips : {"CASH", "FUN"}) {
        for (const char* type : {"ONLINE", "PRIVATE"}) {
            const std::vector<int> seats = std::string(type) == "ONLINE" ? std::vector<int>{2, 4} : std::vector<int>{2, 3, 4};
            for (int n : seats) {
                for (const char* mode : {"CLASSIC", "QUICK", "TWOGOTI"})
                    pools[std::string(chips) + "_LUDO_" + type + "_" + mode + "_" + std::to_string(n)] = next++;
                pools[std::string(chips) + "_SNAKE_AND_LADDERS_" + type + "_CLASSIC_" + std::to_string(n)] = next++;
            }
        }
    }
    return pools;
}

// The guest account's fun chips, and the bets at the edge of them in two pools.
inline constexpr std::int64_t WelcomeFun = 10000;

class OnlineSetupServer {
public:
    // Starts the server, writes the bets into its database and starts it again.
    bool Start() {
        if (!server.Start()) return false;
        server.Stop();
        std::string sql = "BEGIN;";
        for (const auto& [pool, amount] : PoolAmounts())
            sql += "INSERT INTO bets (pool, amount) VALUES ('" + pool + "', " + std::to_string(amount) + ");";
        for (const char* pool : {"FUN_LUDO_ONLINE_CLASSIC_2", "FUN_LUDO_PRIVATE_CLASSIC_2"})
            for (auto amount : {WelcomeFun, WelcomeFun + 1})
                sql += "INSERT INTO bets (pool, amount) VALUES ('" + std::string(pool) + "', " + std::to_string(amount) + ");";
        sql += "COMMIT;";
        if (!Sql(sql)) return false;
        return server.Restart();
    }
    bool Sql(const std::string& statement) {
        sqlite3* db = nullptr;
        char* err = nullptr;
        bool ok = sqlite3_open(server.Database().c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err) == SQLITE_OK;
        if (err) {
            ADD_FAILURE() << err;
            sqlite3_free(err);
        }
        sqlite3_close(db);
        return ok;
    }
    // One text column of the first row of a query; nothing without a row.
    std::optional<std::string> Query(const std::string& select) {
        sqlite3* db = nullptr;
        std::optional<std::string> out;
        if (sqlite3_open_v2(server.Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                if (auto* t = sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(t);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }
    ClientDriver::Options ClientOptions(const std::string& dataDir = {}) const {
        ClientDriver::Options o;
        o.roomServer = server.Address();
        o.payloadKey = ServerProcess::Key;
        o.networkReachable = true;
        o.dataDir = dataDir;
        return o;
    }
    ServerProcess server;
};

// The lobby's hooks for the two online screens: the screen the scene carries, or one built
// from its layout beside the lobby (the lobby's own hand-over is the same InitDialog call).
template <class T>
T* SetupScreen(ClientDriver& d, const std::string& name) {
    auto* screen = d.FindAs<T>(name);
    if (!screen) screen = d.Scenes().InstantiateAs<T>("Lobby/" + name, *d.Scenes().SceneRoot());
    if (!screen) ADD_FAILURE() << "no " << name;
    return screen;
}

inline void RouteOnlineScreens(ClientDriver& d) {
    auto& hooks = lobby::LobbyController::Instance()->GetHooks();
    hooks.OnlineGameSettings = [&d](app::Game g, app::PlayType t) {
        if (auto* s = SetupScreen<lobby::OnlineGameSettingsController>(d, "OnlineGameSettings")) s->InitDialog(g, t);
    };
    hooks.PrivateGameSettings = [&d](app::Game g, app::PlayType t) {
        if (auto* s = SetupScreen<lobby::PrivateGameSettingsController>(d, "PrivateGameSettings")) s->InitDialog(g, t);
    };
}

// A tap once the data loader (a request on its way) is gone, as a person waits for it.
inline bool TapFree(ClientDriver& d, const std::string& name) {
    if (!d.AdvanceUntil([&] { return !d.IsShown("DataLoaderDialog"); }, 10, "the data loader to go")) return false;
    return d.Tap(name);
}

// From the lobby: the game, the play button, then the chips in the play-type dialog.
inline bool OpenFromLobby(ClientDriver& d, app::Game game, const char* playButton, app::PlayType chips) {
    if (!d.AdvanceUntil([&] { return !d.IsShown("DataLoaderDialog"); }, 10, "the lobby's requests")) return false;
    // Back from a game the lobby reopens the set-up of the last kind of game; leave it first.
    for (const char* back : {"OnlineGameSettings/Header/Bar/BtnBack", "PrivateGameSettings/Header/Bar/BtnBack"})
        if (d.IsShown(back) && !d.Tap(back)) return false;
    if (d.IsShown("BtnHome") && !d.Tap("BtnHome")) return false;
    if (!d.Tap(game == app::Game::LUDO ? "BtnLudo" : "BtnSnakeAndLadders")) return false;
    if (!d.Tap(playButton)) return false;
    if (!d.AdvanceUntil([&] { return d.IsShown("GamePlayTypeDialog"); }, 5, "the play-type dialog")) return false;
    return d.Tap(chips == app::PlayType::CASH ? "ToggleCash" : "ToggleFun");
}

// Waits for the bet items on screen to be exactly these amounts, in this order.
template <class Item>
bool ShowsBets(ClientDriver& d, const std::vector<Item*>& items, const std::vector<std::int64_t>& amounts,
               const std::string& what) {
    auto now = [&] {
        std::vector<std::int64_t> shown;
        for (Item* i : items)
            if (!i->IsDestroyed() && i->ActiveInHierarchy()) {
                if constexpr (std::is_same_v<Item, lobby::ItemBet>) shown.push_back(i->Data().BetAmt);
                else shown.push_back(i->Bet());
            }
        return shown;
    };
    return d.AdvanceUntil([&] { return now() == amounts && !d.IsShown("DataLoaderDialog"); }, 10, what);
}

// A client logged in on the server as a fresh guest, at the lobby with the online screens routed.
class OnlineClient {
public:
    OnlineClient(OnlineSetupServer& server, const std::string& name, const std::string& dataDir = {}) {
        lobby = std::make_unique<LobbyDriver>(server.ClientOptions(dataDir));
        if (!lobby->d().Started()) return;
        profile = lobby->RegisterGuest(name);
        if (!profile || !lobby->LoadLobby()) return;
        RouteOnlineScreens(lobby->d());
        // The opening requests (notice, gifts, profile) are answered first.
        ready = lobby->d().AdvanceUntil([&] { return !lobby->d().IsShown("DataLoaderDialog"); }, 10, "the lobby's requests");
    }
    ClientDriver& d() { return lobby->d(); }
    std::unique_ptr<LobbyDriver> lobby;
    std::optional<app::UserProfileModel> profile;
    bool ready = false;
};

}  // namespace pellino::testing
