#pragma once
// The one seam between a game screen and whoever decides the game.
//
// A game controller reads turns and outcomes from a TurnSource and sends it commands; it never knows
// which source it has. The local source (the match and the computer players, on the device) decides
// at once; a room source passes the commands to the server and reports the server's events when they
// come. Either way the events arrive in this order for one turn:
//
//   RequestTurn() -> OnTurnStarted (dice number fixed elsewhere)
//   Roll(seat, n) -> OnRolled (three sixes / nothing movable: the turn is over; AwaitsChoice: this
//                    device chooses and sends Move; otherwise OnMoved follows by itself)
//   Move(seat, p) -> OnMoved (steps, landing, captures, slide, rank)
//   ... RequestTurn() again once the screen has shown it all; OnGameEnded instead when the game is over.
//   Skip(seat) -> OnSkipped; Leave(seat) -> OnSeatLeft (the screen drops what it had pending).
//
// Every outcome is reported to the observers first (traces, simulations), then to the sink.
#include <optional>
#include <string>
#include <vector>

#include "game/table/GameObserver.h"

namespace pellino::table {

struct TurnStarted {
    int Seat = 0;
    std::string UserId;
    int DiceNumber = 0;
    bool SameSeat = false;  // an extra turn for the seat that just played
    // A room's turn runs against the table's clock: the whole turn time and what is left of it, in
    // seconds (a player who comes back mid-turn gets less than the whole). Untimed on the device.
    bool Timed = false;
    int TotalTime = 0;
    int RemainingTime = 0;
};

struct RollResult {
    int Seat = 0;
    int Dice = 0;
    bool ThreeSixes = false;   // third six in a row: nothing moves, the turn is over
    std::vector<int> Movable;  // pawn ids in seat order; empty: the turn is over
    bool AwaitsChoice = false; // this device picks one of Movable and sends Move
};

struct CaptureResult {
    int Seat = 0;   // the captured pawn's seat
    int PawnId = 0;
    int From = 0;   // where it stood on its own path
};

struct SlideResult {
    bool IsSnake = false;  // a snake (down) or a ladder (up)
    int From = 0;
    int To = 0;
};

struct MoveResult {
    int Seat = 0;
    int PawnId = 0;
    int From = -1;
    int To = 0;                 // where the walk lands
    bool EnteredWinBox = false;
    int Rank = 0;               // > 0 when this move finished the seat
    std::vector<CaptureResult> Captures;
    std::optional<SlideResult> Slide;  // the pawn then slides to Slide->To
};

struct SeatLeft {
    int Seat = 0;
    bool WasOnTurn = false;  // the turn it had pending is void; the screen asks for the next one
};

// What the screen is told; the controller implements it.
class TurnSink {
public:
    virtual ~TurnSink() = default;
    virtual void OnTurnStarted(const TurnStarted& turn) = 0;
    virtual void OnRolled(const RollResult& roll) = 0;
    virtual void OnMoved(const MoveResult& move) = 0;
    virtual void OnSkipped(int seat) = 0;
    virtual void OnSeatLeft(const SeatLeft& left) = 0;
    virtual void OnGameEnded(const std::vector<gameui::LWinningDataModel>& rows) = 0;
};

class TurnSource {
public:
    virtual ~TurnSource() = default;

    // Not owned; both may be null.
    void SetSink(TurnSink* sink) { sink_ = sink; }
    void SetObserver(GameObserver* observer) { observer_ = observer; }
    GameObserver* Observer() const { return observer_; }

    // The players are seated and the start countdown begins (reports OnGameStart).
    virtual void Start() = 0;
    // The screen is ready for the next turn.
    virtual void RequestTurn() = 0;
    // The seat on turn has rolled; `shownDice` is the number its dice showed (on the device the number
    // fixed for the turn; a room source lets the server decide).
    virtual void Roll(int seat, int shownDice) = 0;
    // The seat on turn moves a pawn after an OnRolled that awaited this device's choice.
    virtual void Move(int seat, int pawnId) = 0;
    // The seat on turn lets its turn pass (timed out or skipped).
    virtual void Skip(int seat) = 0;
    // The seat's player leaves the table.
    virtual void Leave(int seat) = 0;
    // A move for a seat whose choice this device would otherwise make by hand (the computer's choice),
    // nullopt when no choice is pending.
    virtual std::optional<int> SuggestMove(int seat) const = 0;
    virtual bool IsGameOver() const = 0;

protected:
    TurnSink* sink_ = nullptr;
    GameObserver* observer_ = nullptr;
};

// Plays a source to its end with no screen: every turn is rolled at once and every pending choice is
// the source's suggestion. The sink sees the same events in the same order as a screen would, and the
// observer the same calls. Returns false when the game did not end within `maxTurns` turns.
bool PlayToEnd(TurnSource& source, long maxTurns = 100000);

}  // namespace pellino::table
