#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/ludo/rules/LudoMatch.h"
#include "game/rules/Random.h"
#include "games/GameEvents.h"
#include "store/Store.h"

namespace pellino::server::games {

using Json = nlohmann::ordered_json;

// How a table is played, from its pool name and the server's settings.
struct TableSettings {
    std::string RoomId;
    std::string LobbyId;
    std::string LobbyName;  // e.g. CASH_LUDO_ONLINE_CLASSIC_2_10
    std::string RoomName;
    std::string PlayType = "CASH";   // CASH (Coins) or FUN (FunCoins)
    std::string GameType = "ONLINE";  // ONLINE or PRIVATE
    std::string GameMode = "CLASSIC";  // CLASSIC, QUICK (one pawn finishes), TWOGOTI (two pawns)
    int MaxPlayer = 2;
    Cents Bet = 0;  // per player, in hundredths
    int ChargePercent = 10;   // the table charge: this share of the pot stays with the house
    int TableActionTime = 15;  // seconds for a roll, and again for choosing a pawn
    int MaxTurnSkip = 3;       // timed-out turns after which the seat is removed (0: never)
    int WaitTime = 60;         // seconds a table waits for its players
};

// Reads "{playType}_{game}_{gameType}_{gameMode}_{MaxPlayer}_{BetAmount}"; nothing when the name
// is not a Ludo pool this server plays (unknown words, seat count outside 2..4, a bad bet).
std::optional<TableSettings> ParsePool(const std::string& lobbyName);

// A seat's player as the other seats see it.
struct TablePlayer {
    UserKey User = 0;
    std::string Name;
    std::string PicUrl;
};

// One online Ludo table: seats fill as players join; once full the stakes are taken and the
// match (the device's LudoMatch, with dice from the injected source) runs with timed turns.
// Every request is checked against the match for the user who sent it: anything out of turn,
// for another pawn or roll, or after the game is refused and changes nothing. At the end the
// pot minus the table charge goes to the winner; a table that cannot start returns every stake.
// Times are seconds from the caller (Tick), so time-outs are tested without waiting.
class LudoTable {
public:
    // Sends one event to one user.
    using Sender = std::function<void(UserKey to, EventCode code, const Json& data)>;

    LudoTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now);

    // A player sits down (or a seated player comes back: a full resynchronisation). False when
    // the table is full or already playing without this user.
    bool Join(const TablePlayer& player, std::int64_t now);
    // The player left the room (by request or timed out); a running game goes on without them.
    void Leave(UserKey user, std::int64_t now);
    // A numbered request of a seated user.
    void OnEvent(UserKey user, int code, const Json& data, std::int64_t now);
    // Runs the timers: the wait for players, the roll and the pawn choice.
    void Tick(std::int64_t now);

    enum class Phase { Waiting, Playing, Over };
    Phase State() const { return phase_; }
    const std::string& HandId() const { return handId_; }
    const TableSettings& Settings() const { return settings_; }
    bool HasSeat(UserKey user) const { return FindSeat(user) != nullptr; }
    const ludo::rules::LudoMatch* Match() const { return match_.get(); }
    // The deadline of the running timer (0 when none).
    std::int64_t Deadline() const { return deadline_; }

private:
    struct Seat {
        TablePlayer Player;
        int Pos = 0;
        int Skips = 0;
        bool Left = false;
        bool Ready = false;  // the client has joined its game screen (GAME_INIT) and reads events
        int Rank = 0;  // the final rank once the game is over
        Cents Won = 0;
    };

    Seat* FindSeat(UserKey user);
    const Seat* FindSeat(UserKey user) const;
    const Seat* SeatAt(int pos) const;
    Currency Kind() const { return settings_.PlayType == "FUN" ? Currency::FunCoins : Currency::Coins; }
    Cents BalanceOf(UserKey user);
    void SendAll(EventCode code, const Json& data);
    Json TableInfo() const;
    Json PlayerData();
    Json SeatPositions() const;
    Json PawnData() const;
    Json TurnData(bool setTimer, std::int64_t now) const;
    Json SelectionData(bool joiner, std::int64_t now) const;
    void SendState(UserKey user, std::int64_t now);
    void SendSeats();

    void Start(std::int64_t now);
    void CloseUnstarted(const std::string& message);
    void NextTurn(std::int64_t now);
    void TimeOut(std::int64_t now);
    void Roll(Seat& seat, std::int64_t now);
    void Click(Seat& seat, const Json& data, std::int64_t now);
    void RemoveSeat(Seat& seat, std::int64_t now);
    void Finish(std::int64_t now);

    TableSettings settings_;
    Store& store_;
    rules::RandomFn random_;
    Sender send_;
    std::vector<Seat> seats_;
    std::unique_ptr<ludo::rules::LudoMatch> match_;
    Phase phase_ = Phase::Waiting;
    std::string handId_;
    std::int64_t startedAt_ = 0;
    std::int64_t deadline_ = 0;
};

}  // namespace pellino::server::games
