#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    std::string Game = "LUDO";         // LUDO or SNAKE_AND_LADDERS
    std::string PlayType = "CASH";     // CASH (Coins) or FUN (FunCoins)
    std::string GameType = "ONLINE";   // ONLINE or PRIVATE
    std::string GameMode = "CLASSIC";  // Ludo: CLASSIC, QUICK (one pawn finishes), TWOGOTI (two pawns)
    int MaxPlayer = 2;
    Cents Bet = 0;              // per player, in hundredths
    int ChargePercent = 10;     // the table charge: this share of the pot stays with the house
    int TableActionTime = 15;   // seconds for a roll, and again for choosing a pawn
    int MaxTurnSkip = 3;        // timed-out turns after which the seat is removed (0: never)
    int WaitTime = 60;          // seconds a table waits for its players
    int Level = 0;              // Snakes and Ladders board level
};

// Reads "{playType}_{game}_{gameType}_{gameMode}_{MaxPlayer}_{BetAmount}" (game LUDO or
// SNAKE_AND_LADDERS); nothing when the name is not a pool this server plays (unknown words,
// seat count outside 2..4, a bad bet).
std::optional<TableSettings> ParsePool(const std::string& lobbyName);

// A seat's player as the other seats see it.
struct TablePlayer {
    UserKey User = 0;
    std::string Name;
    std::string PicUrl;
};

// What every online table does whatever its game: seats fill as players join; once full and
// every client has opened its game screen the stakes are taken (all or none) and the match
// starts; turns are timed, a timed-out turn counts as a skip and the seat is removed at the
// limit; a player may leave; at the end the pot minus the table charge goes to the winner and
// the result is sent. A table that cannot start charges nobody. Times are seconds from the
// caller (Tick), so time-outs are tested without waiting. The game's own rules live in the
// match a subclass runs.
class GameTable {
public:
    // Sends one event to one user.
    using Sender = std::function<void(UserKey to, EventCode code, const Json& data)>;
    enum class Phase { Waiting, Playing, Over };

    GameTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now);
    virtual ~GameTable() = default;
    GameTable(const GameTable&) = delete;
    GameTable& operator=(const GameTable&) = delete;

    // A player sits down (a seated player coming back keeps the seat). False when the table is
    // full or already playing without this user.
    bool Join(const TablePlayer& player, std::int64_t now);
    // The player left the room (by request or timed out); a running game goes on without them.
    void Leave(UserKey user, std::int64_t now);
    // A numbered request of a seated user; anything else is refused.
    void OnEvent(UserKey user, int code, const Json& data, std::int64_t now);
    // Runs the timers: the wait for players, the roll and the pawn choice.
    void Tick(std::int64_t now);

    Phase State() const { return phase_; }
    const std::string& HandId() const { return handId_; }
    const TableSettings& Settings() const { return settings_; }
    bool HasSeat(UserKey user) const { return FindSeat(user) != nullptr; }
    // The deadline of the running timer (0 when none).
    std::int64_t Deadline() const { return deadline_; }

protected:
    struct Seat {
        TablePlayer Player;
        int Pos = 0;
        int Skips = 0;
        bool Left = false;
        bool Ready = false;  // the client has opened its game screen (GAME_INIT) and reads events
        int Rank = 0;        // the final rank once the game is over
        Cents Won = 0;
    };

    // The game's match: made at the start from the seats, then driven through these.
    virtual void StartMatch(std::int64_t now) = 0;
    virtual std::string Plugin() const = 0;
    // The seat's pawns as LPawnDataModel records, its PlayerState name and its rank (0: none).
    virtual Json PawnsOf(int pos) const = 0;
    virtual std::string StateOf(int pos) const = 0;
    virtual int RankOf(int pos) const = 0;
    virtual bool StillPlays(int pos) const = 0;
    virtual std::optional<int> CurrentPos() const = 0;
    virtual bool MatchOver() const = 0;
    // Starts the next turn (sending it), or finishes the game when there is none.
    virtual void NextTurn(std::int64_t now) = 0;
    // A game request of the seat (a roll, a pawn); refused requests change nothing.
    virtual void Play(Seat& seat, EventCode code, const Json& data, std::int64_t now) = 0;
    // The running turn to a returning user (the turn or the pawn-selection timer).
    virtual void SendRunningTurn(UserKey user, std::int64_t now) = 0;
    // The seat on turn let its time run out (not removed): the match passes the turn.
    virtual void PassTurn() = 0;
    // The seat no longer plays.
    virtual void RemoveFromMatch(int pos) = 0;

    void SendAll(EventCode code, const Json& data);
    void Send(UserKey user, EventCode code, const Json& data) { send_(user, code, data); }
    Json TurnData(const std::string& userId, int pos, int diceNumber, bool isWin, std::int64_t now) const;
    Json SelectionData(const std::string& userId, int pos, int diceNumber, bool joiner, std::int64_t now) const;
    void Finish(std::int64_t now);
    Seat* SeatOf(int pos);
    std::vector<Seat>& Seats() { return seats_; }
    void SetDeadline(std::int64_t at) { deadline_ = at; }
    rules::RandomFn& Random() { return random_; }

    TableSettings settings_;

private:
    Seat* FindSeat(UserKey user);
    const Seat* FindSeat(UserKey user) const;
    const Seat* SeatAt(int pos) const;
    Currency Kind() const { return settings_.PlayType == "FUN" ? Currency::FunCoins : Currency::Coins; }
    Cents BalanceOf(UserKey user);
    Json TableInfo() const;
    Json PlayerData();
    Json SeatPositions() const;
    Json PawnData() const;
    void SendState(UserKey user, std::int64_t now);
    void SendSeats();
    void Start(std::int64_t now);
    void CloseUnstarted(const std::string& message);
    void TimeOut(std::int64_t now);
    void RemoveSeat(Seat& seat);

    Store& store_;
    rules::RandomFn random_;
    Sender send_;
    std::vector<Seat> seats_;
    Phase phase_ = Phase::Waiting;
    std::string handId_;
    std::int64_t startedAt_ = 0;
    std::int64_t deadline_ = 0;
};

}  // namespace pellino::server::games
