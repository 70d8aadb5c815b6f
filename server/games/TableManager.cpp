#include "games/TableManager.h"

#include <spdlog/spdlog.h>

#include "game/snakes/rules/SLevelTable.h"
#include "games/LudoTable.h"
#include "games/SnakesTable.h"

namespace pellino::server::games {

namespace {
// The table record the maker of a room sent with it ("TableInfo" of the room's properties).
Json MakerRecord(const Room& room) {
    for (const auto& [key, value] : room.CustomProperties)
        if (key == "TableInfo") {
            Json j = Json::parse(value, nullptr, false);
            if (j.is_object()) return j;
        }
    return Json::object();
}

// An enum member of the record, written by name or by its number (the engine's own writer
// writes numbers); nothing for anything else.
std::optional<std::string> RecordWord(const Json& record, const char* key, std::initializer_list<const char*> names) {
    if (!record.contains(key)) return std::nullopt;
    const Json& v = record[key];
    const std::vector<const char*> list(names);
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0 && i < static_cast<std::int64_t>(list.size())) return std::string(list[static_cast<std::size_t>(i)]);
        return std::nullopt;
    }
    if (v.is_string())
        for (const char* n : list)
            if (v.get<std::string>() == n) return std::string(n);
    return std::nullopt;
}
}  // namespace

TableManager::TableManager(Store& store, RandomFactory random, Deliver deliver, TableDefaults defaults)
    : store_(store), random_(std::move(random)), deliver_(std::move(deliver)), defaults_(defaults) {}

std::optional<TableSettings> TableManager::SettingsFor(const Room& room) {
    const std::string game = room.Plugin == "LudoPlugin" ? "LUDO" : room.Plugin == "SnakeAndLadderPlugin" ? "SNAKE_AND_LADDERS" : "";
    if (game.empty()) return std::nullopt;
    std::optional<TableSettings> settings;
    if (room.LobbyName == "PRIVATE") {
        auto table = store_.FindPrivateTable(room.Name);
        if (!table || table->Game != game) return std::nullopt;
        TableSettings t;
        t.Game = game;
        t.LobbyName = room.LobbyName;
        t.GameType = "PRIVATE";
        t.MaxPlayer = table->Players;
        t.Bet = table->Bet;
        t.Creator = table->Creator;
        const Json record = MakerRecord(room);
        t.PlayType = RecordWord(record, "playType", {"CASH", "FUN"}).value_or("CASH");
        if (game == "LUDO") t.GameMode = RecordWord(record, "gameMode", {"CLASSIC", "QUICK", "TWOGOTI"}).value_or("CLASSIC");
        t.WaitTime = defaults_.PrivateWaitTime;
        t.ReadyTime = defaults_.ReadyTime;
        settings = t;
    } else {
        settings = ParsePool(room.LobbyName);
        if (settings) settings->WaitTime = defaults_.WaitTime;
    }
    if (!settings || settings->Game != game) return std::nullopt;
    settings->RoomId = room.Id;
    settings->LobbyId = room.LobbyId;
    settings->RoomName = room.Name;
    settings->ChargePercent = defaults_.ChargePercent;
    settings->TableActionTime = defaults_.TableActionTime;
    settings->MaxTurnSkip = defaults_.MaxTurnSkip;
    settings->PlayerTtl = defaults_.PlayerTtl;
    settings->AutoDiceRoll = defaults_.AutoDiceRoll;
    settings->DiceNumberChoice = defaults_.DiceNumberChoice;
    settings->EvenOdd = defaults_.EvenOdd && defaults_.EvenOddCost > 0 && defaults_.EvenOddCount > 0;
    settings->EvenOddCost = defaults_.EvenOddCost;
    settings->EvenOddCount = defaults_.EvenOddCount;
    settings->EvenOddBuys = defaults_.EvenOddBuys;
    settings->PointsByRank = defaults_.PointsByRank;
    return settings;
}

void TableManager::Joined(const Room& room, UserKey user, std::int64_t now) {
    auto it = tables_.find(room.Id);
    if (it == tables_.end()) {
        // A closed room without a table has played its game: a member coming back gets no new one.
        if (room.Closed) return;
        auto settings = SettingsFor(room);
        if (!settings) return;
        const std::string roomId = room.Id, lobbyId = room.LobbyId;
        auto send = [this, roomId, lobbyId](UserKey to, LEventCode code, const Json& data) { deliver_(to, roomId, lobbyId, code, data); };
        rules::RandomFn random = random_();
        std::unique_ptr<GameTable> table;
        if (settings->Game == "LUDO") {
            table = std::make_unique<LudoTable>(*settings, store_, random, send, now);
        } else {
            settings->Level = random(0, snakes::SLevelTable::LevelCount);
            table = std::make_unique<SnakesTable>(*settings, store_, random, send, now);
        }
        it = tables_.emplace(room.Id, std::move(table)).first;
    }
    auto account = store_.GetAccount(user);
    TablePlayer player{user, account ? account->Name : std::string(), account ? account->Picture : std::string()};
    if (!it->second->Join(player, now)) spdlog::info("table {}: no seat for user {}", room.Id, user);
}

void TableManager::Left(const std::string& roomId, UserKey user, std::int64_t now) {
    if (GameTable* t = Find(roomId)) t->Leave(user, now);
    SettleTable(roomId);
}

bool TableManager::Event(const std::string& roomId, UserKey user, int code, const Json& data, std::int64_t now) {
    GameTable* t = Find(roomId);
    if (!t) return false;
    t->OnEvent(user, code, data, now);
    SettleTable(roomId);
    return true;
}

void TableManager::Tick(std::int64_t now) {
    for (auto& [id, table] : tables_) table->Tick(now);
    DropFinished();
}

GameTable* TableManager::Find(const std::string& roomId) {
    auto it = tables_.find(roomId);
    return it != tables_.end() ? it->second.get() : nullptr;
}

int TableManager::ReturnInterruptedHands(Store& store, std::int64_t now) {
    int returned = 0;
    for (const auto& hand : store.RunningHands()) {
        // Each player's history shows the game, unranked and without a win.
        std::vector<GameResult> results;
        const std::string winType = hand.Players.size() == 2 ? "TWO_PLAYER" : "FOUR_PLAYER";
        for (UserKey user : hand.Players) results.push_back({user, hand.Game, winType, hand.Bet, 0, 0, hand.StartedAt, now});
        if (store.ReturnHand(hand.HandId, "game stake returned (server restart)", now, results) == Outcome::Done) {
            ++returned;
            spdlog::warn("hand {} of room {} was cut off by a stop of the server; stakes returned", hand.HandId, hand.RoomId);
        }
    }
    return returned;
}

void TableManager::SettleTable(std::string roomId) {
    // A request or a leave changes its own table only: the others need no look (the clock's
    // full round does the rest once a second), so a step costs the same at any number of tables.
    auto it = tables_.find(roomId);
    if (it == tables_.end() || it->second->State() == GameTable::Phase::Waiting) return;
    if (it->second->State() == GameTable::Phase::Over) {
        // As in DropFinished: the game is nobody's current game any more.
        for (UserKey user : it->second->SeatedUsers()) store_.ClearCurrentGame(user, roomId);
        tables_.erase(it);
    }
    if (closed_) closed_(roomId);
}

void TableManager::DropFinished() {
    std::vector<std::string> closed;
    for (const auto& [id, table] : tables_)
        if (table->State() != GameTable::Phase::Waiting) closed.push_back(id);
    for (const auto& [id, table] : tables_) {
        if (table->State() != GameTable::Phase::Over) continue;
        // Nobody is in this game any more: "currentgame" no longer sends a restarted client back to it.
        for (UserKey user : table->SeatedUsers()) store_.ClearCurrentGame(user, id);
    }
    std::erase_if(tables_, [](const auto& entry) { return entry.second->State() == GameTable::Phase::Over; });
    // Closing a room twice changes nothing, so a running table is reported after every step.
    if (closed_)
        for (const auto& id : closed) closed_(id);
}

}  // namespace pellino::server::games
