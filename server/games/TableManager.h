#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "games/GameTable.h"
#include "rooms/RoomManager.h"

namespace pellino::server::games {

// Defaults of every table the server opens (from its configuration).
struct TableDefaults {
    int ChargePercent = 10;
    int TableActionTime = 15;
    int MaxTurnSkip = 3;
    int WaitTime = 60;
    int PrivateWaitTime = 180;  // a private table waits longer: its code is passed on by hand
    int ReadyTime = 30;         // the ready stage of a full private table (0: none)
    int PlayerTtl = 120;        // seconds a lost connection keeps its seat (whatever the client asks)
    bool AutoDiceRoll = true;
    bool DiceNumberChoice = false;
    bool EvenOdd = true;
    Cents EvenOddCost = 500;    // hundredths of the table's chips
    int EvenOddCount = 3;
    int EvenOddBuys = 1;
    std::vector<int> PointsByRank = {10, 5, 3, 1};
    Cents EmojiCost = 100;      // hundredths of a chip, charged to the sender of an emoji
    int ChatMaxLength = 120;    // characters of a chat message (longer ones are cut)
};

// The game table of each room: made when the first player of a pool (or of a private table)
// joins (a private table plays the game, bet and seats its "createpvttable" stored, and the play
// type and Ludo mode of its maker's table record), a LudoTable for "LudoPlugin" rooms and a SnakesTable (on a level drawn from the table's
// random source) for "SnakeAndLadderPlugin" rooms; handed the room's members, requests and the
// clock, and dropped once its game is over or its room is empty.
class TableManager {
public:
    // Delivers one event of a room's table to one user.
    using Deliver = std::function<void(UserKey to, const std::string& roomId, const std::string& lobbyId, LEventCode code,
                                       const Json& data)>;
    using RandomFactory = std::function<rules::RandomFn()>;

    TableManager(Store& store, RandomFactory random, Deliver deliver, TableDefaults defaults = {});

    // A member entered (or re-entered) the room.
    void Joined(const Room& room, UserKey user, std::int64_t now);
    void Left(const std::string& roomId, UserKey user, std::int64_t now);
    // A game request of a member; false when the room has no table.
    bool Event(const std::string& roomId, UserKey user, int code, const Json& data, std::int64_t now);
    void Tick(std::int64_t now);

    // Told once per room when its game starts or its table is dropped: the room takes nobody new.
    void SetRoomClosed(std::function<void(const std::string& roomId)> closed) { closed_ = std::move(closed); }

    GameTable* Find(const std::string& roomId);
    const TableDefaults& Defaults() const { return defaults_; }
    // Gives back the stakes of every hand still running in the store (tables do not outlive the
    // process); returns how many hands were returned.
    static int ReturnInterruptedHands(Store& store, std::int64_t now);
    std::size_t Count() const { return tables_.size(); }

private:
    std::optional<TableSettings> SettingsFor(const Room& room);
    void DropFinished();
    // DropFinished for the one table a request or a leave went to.
    void SettleTable(std::string roomId);

    Store& store_;
    RandomFactory random_;
    Deliver deliver_;
    TableDefaults defaults_;
    std::map<std::string, std::unique_ptr<GameTable>> tables_;
    std::function<void(const std::string&)> closed_;
};

}  // namespace pellino::server::games
