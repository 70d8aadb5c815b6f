#pragma once
// SnakesRoomSource: the turns of a Snakes and Ladders game at a room's table. The server decides every
// turn, number and move; this source keeps a mirror of the rules' SnakesMatch fed with what the
// server says, so that the walk's end, the finish, the rank and the snake or ladder of the reached
// cell come from the same rules (and the same level table) as on the device, and reports them as
// TurnSink outcomes.
//
// The server sends a roll, its move and the next turn in one burst; the screen shows one thing at a
// time. Outcomes therefore wait in order until the screen is ready for them: a turn is reported as
// soon as nothing is being shown, a roll or a move (or the result) marks the screen busy until it
// calls RequestTurn() (after the dice animation, after the walk and its slide). A turn that waited
// reports the time it has left when it is finally shown.
//
// The device's roll raises ON_DICE_ROLL with the turn's number; there is never a pawn choice here.
// A server move the mirror cannot make (a roll or move out of turn, another start or end cell) is not
// shown: the source asks the room for a resynchronisation instead, and the board sync that follows
// rebuilds the mirror.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "game/snakes/rules/SnakesMatch.h"
#include "game/table/OnlineModels.h"
#include "game/table/OnlineTable.h"
#include "game/table/TurnSource.h"

namespace pellino::snakes {

class SnakesRoomSource final : public table::TurnSource {
public:
    // `room` may be null until the table is joined; `ownUserId` is the device user's id; `clock`
    // gives the screen's time in seconds (null: turns report the server's remaining time as sent).
    SnakesRoomSource(table::RoomRequests* room, std::string ownUserId, std::function<double()> clock = nullptr);

    void SetRoom(table::RoomRequests* room) { room_ = room; }
    void SetOwnUser(std::string userId) { own_ = std::move(userId); }

    // ---- what the server says --------------------------------------------------------------
    // The seats as the server lists them (the full list each time a seat fills or empties) and the
    // table's level. Rebuilds the mirror: an ACTIVE record's pawn position counts, a rank always.
    void SetPlayers(const std::vector<app::LPlayerData>& players, const app::TableInfoModel& table);
    // A turn that starts (the event with its timer).
    void OnServerTurn(const table::LTurnModel& turn);
    // The number of the pending roll changed (the device user picked one on the number chooser).
    void OnServerDiceNumber(const std::string& userId, int diceNumber);
    // A seat's roll.
    void OnServerRoll(const table::DiceRollData& roll);
    // The server's walk of the seat's pawn from FromPos to ToPos; false (and a resynchronisation is
    // asked for) when the mirror disagrees.
    bool OnServerMove(const table::PawnClickData& move);
    // The board as the server has it: waiting outcomes are dropped and the mirror takes these
    // positions (its turn starts afresh with the server's next turn).
    void OnServerSync(const std::vector<table::SyncGameDataModel>& list);
    // The result rows: reported once everything before them was shown.
    void OnServerResult(const std::vector<gameui::LWinningDataModel>& rows);

    // ---- TurnSource --------------------------------------------------------------------------
    void Start() override;
    void RequestTurn() override;
    void Roll(int seat, int shownDice) override;
    void Move(int, int) override {}  // the server moves the pawn by itself
    void Skip(int) override {}       // the server's clock passes a turn
    void Leave(int seat) override;
    std::optional<int> SuggestMove(int) const override { return std::nullopt; }
    bool IsGameOver() const override { return ended_; }

    const SnakesMatch& Match() const { return match_; }
    // The device's seat position (nullopt when the device user has no seat).
    std::optional<int> OwnSeat() const;
    // Resynchronisations asked for so far.
    int ResyncRequests() const { return resyncs_; }
    // Outcomes waiting for the screen.
    std::size_t Pending() const { return queue_.size(); }

private:
    struct TimedTurn {
        table::TurnStarted Turn;
        double ReceivedAt = 0.0;
    };
    struct Result {
        std::vector<gameui::LWinningDataModel> Rows;
    };
    using Outcome = std::variant<TimedTurn, table::RollResult, table::MoveResult, Result>;

    int SeatOf(const std::string& userId) const;
    double Now() const { return clock_ ? clock_() : 0.0; }
    void Rebuild();
    void AskResync(const std::string& why);
    void Push(Outcome outcome);
    void Pump();

    table::RoomRequests* room_ = nullptr;
    std::string own_;
    std::function<double()> clock_;
    SMatchOptions options_;
    std::vector<SSeat> seats_;
    std::vector<table::SeatInfo> info_;
    SnakesMatch match_;
    std::deque<Outcome> queue_;
    bool busy_ = false;       // the screen shows a roll, a move or the result
    bool started_ = false;    // the game has begun (an INACTIVE record is a seat that left)
    bool rollSent_ = false;   // ON_DICE_ROLL raised for the running turn
    bool awaitSync_ = false;  // a resynchronisation was asked for; rolls and moves wait for the board
    bool ended_ = false;
    int resyncs_ = 0;
};

}  // namespace pellino::snakes
