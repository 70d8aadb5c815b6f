#pragma once
// One Snakes and Ladders game as a pure state machine. The device's game
// controller and the server's authoritative game both drive it one small step
// at a time and animate (or broadcast) what each step reports:
//
//   NextTurn  -> who plays and the dice number fixed for the roll (or game over)
//   Roll      -> the roll is applied: forfeited, unusable, or a move to make
//   Move      -> the pawn walks; reports a finish and any snake or ladder there
//   ResolveSlide -> the pawn slides down the snake or climbs the ladder
//   NextTurn  -> ...
//
// The rules: each seat has one pawn, waiting off the board (position -1) until
// a six puts it on cell 1 (index 0) whatever the six would otherwise reach. A
// pawn on the board moves the rolled number of cells and must land on cell 100
// (index 99) exactly; a roll that would overshoot is not played. Only the cell
// a walk ends on counts: a snake head sends the pawn to the tail, a ladder foot
// to the top, and the destination is not examined again. Nothing is captured.
// A six that moved the pawn gives the same seat another roll, unless it just
// finished; an unusable six gives none. The third six in a row is forfeited
// and the turn passes. Seats that finish get ranks 1, 2, ... in order; when
// one active seat is left the game is over and the seats without a rank are
// listed last with the table's player count as their rank.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/snakes/rules/SBoard.h"
#include "game/snakes/rules/SDiceWeighting.h"
#include "game/rules/DiceStatistics.h"
#include "game/rules/Random.h"
#include "game/rules/TurnOrder.h"

namespace pellino::snakes {

enum class SPlayerState { ACTIVE = 0, INACTIVE = 1, WIN = 2 };

struct SSeat {
    std::string UserId;
    std::string Name;
    std::string PicUrl = "1";
    int Pos = 0;
    bool IsBot = false;
    SPlayerState State = SPlayerState::ACTIVE;
    int Rank = 0;
    int Position = -1;  // the seat's single pawn: -1 waiting, 0..99 on the board
    bool IsWin = false;
};

struct STurn {
    std::string UserId;
    int Pos = -1;
    bool IsWin = false;
    int DiceNumber = 0;
};

enum class SMatchPhase { AwaitTurn, AwaitRoll, AwaitMove, AwaitSlide, GameOver };

struct STurnStep {
    bool Accepted = false;  // false when a move or slide is still pending
    bool GameOver = false;
    bool SameSeat = false;  // the seat on turn plays again (after a six)
    STurn Turn;
};

enum class SRollKind {
    Refused,          // not this seat's roll, or not the time to roll
    ThirdSixForfeit,  // third six in a row: nothing moves, the turn passes
    NoMove,           // the pawn cannot use the number; the turn passes
    Move,             // call Move next
};

struct SRollStep {
    SRollKind Kind = SRollKind::Refused;
    int DiceNumber = 0;
    int From = -1;  // the pawn's position before the move
    int To = -1;    // the cell the walk will end on (0 when entering)
};

struct SMoveStep {
    bool Accepted = false;
    int From = -1;
    int To = -1;  // cell reached by the walk
    bool Entered = false;
    bool Finished = false;  // reached cell 100
    int Rank = 0;           // rank given when Finished
    SSlide Slide;           // a snake or ladder to resolve next, if any
};

struct SSlideStep {
    bool Accepted = false;
    SSlide Slide;
    int Position = -1;  // where the pawn ends
};

struct SResultRow {
    std::string UserId;
    std::string Name;
    std::string PicUrl;
    int Pos = 0;
    int Rank = 0;
    double WinAmt = 0.0;
};

struct SMatchOptions {
    int Level = 0;
    int MaxPlayer = 0;          // 0: the number of seats
    bool WeightedDice = true;   // games on the device; false gives a fair 1..6
};

class SnakesMatch {
public:
    static constexpr int Player6MaxLimit = 3;
    static constexpr int TotalPosition = SBoard::TotalPosition;

    // Seats with duplicate user ids or positions outside 0..3 are dropped.
    SnakesMatch(std::vector<SSeat> seats, SMatchOptions options, pellino::rules::RandomFn random);

    STurnStep NextTurn();
    // Passes the turn to the next seat whatever the seat on turn rolled (a
    // skipped turn); refused while a move or slide is pending.
    STurnStep PassTurn();
    // Begins the turn another authority named (a room's server): `userId` rolls `diceNumber` (0: not
    // told yet, as the other seats of a room are; SetTurnDice fixes it before the roll). The same
    // seat as the turn just played, with nothing pending, keeps its six count (an extra turn); any
    // other seat starts afresh, and a turn cut short (a roll or move never made) is dropped.
    // Refused (Accepted false, nothing changes) for a seat that does not play, a number outside 0..6
    // or a game that is over.
    STurnStep BeginTurnAt(const std::string& userId, int diceNumber);
    // Replaces the number fixed for the pending roll (a number chosen by the
    // server); false outside AwaitRoll or for a value outside 1..6.
    bool SetTurnDice(int diceNumber);
    SRollStep Roll(const std::string& userId);
    SMoveStep Move(const std::string& userId);
    SSlideStep ResolveSlide(const std::string& userId);

    // A seat leaves: it plays no more turns; if it was on turn the turn passes.
    bool Leave(const std::string& userId);
    // Gives a rank (0 is ignored): the seat becomes WIN with that rank.
    bool SetWinRank(const std::string& userId, int rank);
    // Places a seat's pawn from stored or server data (-1..99).
    bool SetPawnPosition(const std::string& userId, int position);

    bool IsGameOver() const { return phase_ == SMatchPhase::GameOver; }
    // The seats still at the table (a vacated seat is left out) in position order, rank or MaxPlayer,
    // sorted by rank (stable).
    std::vector<SResultRow> Results() const;
    int ActiveSeatCount() const;
    // Whether an active seat's pawn still waits off the board: the start area is
    // shown while this holds.
    bool AnyPawnWaiting() const;

    SMatchPhase Phase() const { return phase_; }
    const std::optional<STurn>& CurrentTurn() const { return current_; }
    const std::vector<SSeat>& Seats() const { return seats_; }
    const SSeat* FindSeat(const std::string& userId) const;
    const SBoard& Board() const { return board_; }
    int Player6Count() const { return player6Count_; }
    bool IsPlayerGet6() const { return isPlayerGet6_; }
    int GameWinRank() const { return gameWinRank_; }
    int MaxPlayer() const { return maxPlayer_; }
    std::span<const DiceInfoData> TurnSixCountList() const { return diceStats_.Records(); }
    // Draws the next dice value for a user as the game on the device does.
    int GetDiceValue(const std::string& userId);

private:
    SSeat* Seat(const std::string& userId);
    bool OnTurn(const std::string& userId) const;
    std::optional<int> ManageTurnList();
    void MarkTurnRecord(const std::string& userId, bool win, bool absent);
    STurnStep GiveTurn(bool forceAdvance);

    std::vector<SSeat> seats_;
    SMatchOptions options_;
    pellino::rules::RandomFn random_;
    SBoard board_;
    int maxPlayer_ = 0;

    SMatchPhase phase_ = SMatchPhase::AwaitTurn;
    std::optional<STurn> current_;
    pellino::rules::TurnOrder turns_;
    bool isPlayerGet6_ = false;
    int player6Count_ = 0;
    int gameWinRank_ = 0;
    std::optional<SSlide> pendingSlide_;
    pellino::rules::DiceStatistics diceStats_;
};

}  // namespace pellino::snakes
