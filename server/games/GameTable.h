#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/rules/Random.h"
#include "net/wire/GameEvents.h"
#include "store/Store.h"

namespace pellino::server::games {
// An even/odd choice as the client names it.
enum class NumberChoice { All, Even, Odd };
}  // namespace pellino::server::games

namespace pellino::server::games {

using net::LEventCode;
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
    UserKey Creator = 0;        // a private table's maker (0: a public table)
    int PlayerTtl = 120;        // seconds a player whose connection is lost keeps the seat
    int ReadyTime = 0;          // seconds every player has to press ready once the table is full (0: no ready stage)
    bool AutoDiceRoll = true;   // a player may let the table roll for them
    bool DiceNumberChoice = false;  // a player may choose the number of the coming roll
    bool EvenOdd = false;       // even/odd power-ups are sold at this table
    Cents EvenOddCost = 0;      // price of one purchase, in hundredths of the table's chips
    int EvenOddCount = 0;       // rolls one purchase draws from the chosen parity
    int EvenOddBuys = 1;        // purchases a player may make in one game
    std::vector<int> PointsByRank = {10, 5, 3, 1};  // leaderboard points for rank 1, 2, ...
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
// every client has opened its game screen (and, where the table has a ready stage, every player
// pressed ready in time) the stakes are taken (all or none) and the match starts; turns are
// timed, a timed-out roll counts as a skip and the seat is removed at the limit; a pawn-selection
// time-out moves a pawn for the seat; a player may let the table roll, buy even/odd power-ups
// (charged to the house in one ledger transaction) and, where allowed, choose the coming number;
// a player may leave; at the end the pot minus the table charge goes to the winner, the game
// history and leaderboard points are written, and the result is sent. A table that cannot start
// charges nobody. Times are seconds from the
// caller (Tick), so time-outs are tested without waiting. The game's own rules live in the
// match a subclass runs.
class GameTable {
public:
    // Sends one event to one user.
    using Sender = std::function<void(UserKey to, LEventCode code, const Json& data)>;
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
    // Every user the table seated (players who left included).
    std::vector<UserKey> SeatedUsers() const;
    // The deadline of the running timer (0 when none).
    std::int64_t Deadline() const { return deadline_; }
    // Waiting for every player to press ready (a full table that has not started).
    bool InReadyStage() const { return readyStage_; }
    // The table's chips: Coins at CASH tables, FunCoins at FUN tables.
    Currency Kind() const { return settings_.PlayType == "FUN" ? Currency::FunCoins : Currency::Coins; }

protected:
    struct Seat {
        TablePlayer Player;
        int Pos = 0;
        int Skips = 0;
        bool Left = false;
        bool Ready = false;  // the client has opened its game screen (GAME_INIT) and reads events
        bool Confirmed = false;  // pressed ready in the ready stage
        bool AutoRoll = false;   // the table rolls for this player at the start of its turns
        bool Acted = false;      // the player did something in its running turn
        NumberChoice Parity = NumberChoice::All;  // the even/odd choice for the coming rolls
        int EvenOddLeft = 0;     // rolls left that follow the choice
        int EvenOddBought = 0;   // purchases made in this game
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
    virtual void Play(Seat& seat, LEventCode code, const Json& data, std::int64_t now) = 0;
    // The running turn to a returning user (the turn or the pawn-selection timer).
    virtual void SendRunningTurn(UserKey user, std::int64_t now) = 0;
    // The seat on turn let its time run out (not removed): the match passes the turn.
    virtual void PassTurn() = 0;
    // The seat no longer plays.
    virtual void RemoveFromMatch(int pos) = 0;
    // The match waits for the roll of the seat on turn.
    virtual bool WaitingRoll() const = 0;
    // The match waits for the seat on turn to choose a pawn.
    virtual bool WaitingMove() const { return false; }
    // The pawn-selection time of the seat on turn ran out: a pawn is moved for it.
    virtual void MoveForSeat(Seat& seat, std::int64_t now) { (void)seat, (void)now; }

    void SendAll(LEventCode code, const Json& data);
    void SendOthers(UserKey except, LEventCode code, const Json& data);
    void Send(UserKey user, LEventCode code, const Json& data) { send_(user, code, data); }
    // The fair number the match fixed for the turn that starts at `pos`; the number the roll
    // shows follows from it (ComingDice).
    void TurnBegun(int pos, int fairDice);
    // The number the coming roll of the seat on turn shows: the chosen number, else the fair
    // draw moved to the seat's even/odd choice while it has uses left, else the fair draw.
    int ComingDice() const;
    // The seat on turn rolled: an even/odd use is counted when the choice decided the number.
    void Rolled(Seat& seat);
    // The turn to every seat; the coming number goes only to the seat on turn (the others see
    // it with the roll).
    void SendTurn(const std::string& userId, int pos, bool isWin, std::int64_t now);
    void SendTurnTo(UserKey user, const std::string& userId, int pos, bool isWin, std::int64_t now);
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
    Cents BalanceOf(UserKey user);
    Json EvenOddData(const Seat& seat);
    bool CanBuyEvenOdd(const Seat& seat) const;
    void BuyEvenOdd(Seat& seat, const Json& data, std::int64_t now);
    void ChooseParity(Seat& seat, const Json& data, std::int64_t now);
    void ChooseDiceNumber(Seat& seat, const Json& data, std::int64_t now);
    void SetAutoRoll(Seat& seat, const Json& data, std::int64_t now);
    void SetReadyStatus(Seat& seat, const Json& data, std::int64_t now);
    void OpenReadyStage(std::int64_t now);
    Json ReadyData() const;
    bool AllSeatsReady() const;
    // Ends the ready stage; with a message the players who are not ready are sent away with it.
    void SendAway(const std::string& message, std::int64_t now);
    void RunAutoRolls(std::int64_t now);
    // Counts a skipped turn; true when that removed the seat.
    bool CountSkip(Seat& seat);
    // The seat's coming number changed during its turn (SET_PLAYER_TURN without a new timer).
    void SendTurnUpdate(const Seat& seat, std::int64_t now);
    Json TableInfo() const;
    Json PlayerData();
    Json SeatPositions() const;
    Json PawnData() const;
    void SendState(UserKey user, std::int64_t now);
    void SendSeats();
    void Start(std::int64_t now);
    void CloseUnstarted(const std::string& message);
    void TimeOut(std::int64_t now);
    // The seat stops playing; `tellSeat`: its own client hears it too (a removal, not a leave).
    void RemoveSeat(Seat& seat, bool tellSeat);

    Store& store_;
    rules::RandomFn random_;
    Sender send_;
    std::vector<Seat> seats_;
    Phase phase_ = Phase::Waiting;
    std::string handId_;
    std::int64_t startedAt_ = 0;
    std::int64_t deadline_ = 0;
    bool readyStage_ = false;
    // The running turn's dice: whose turn, the match's fair draw, a number the player chose.
    int turnPos_ = -1;
    int fairDice_ = 0;
    std::optional<int> chosenDice_;
};

}  // namespace pellino::server::games
