#pragma once

// A whole classic Ludo game as a pure state machine, for the server's authoritative game, the whole-game
// simulation and benchmarks. The client controllers call the same small steps and animate between them:
//
//   BeginTurn()  -> whose turn, with the dice number fixed before the roll (weighted draw on the device)
//   Roll()       -> six count, three-sixes rule, movable pawns, single choice
//   Move(pawn)   -> walk, landing, win box, captures, finishing and rank
//   ... BeginTurn() again decides extra turns; nullopt once at most one seat is still playing.
//
// Seat position p plays from home area p of LudoBoardLayout (a device turns the board so that its own
// seat is area 0; turning every seat by the same amount changes no rule).

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ludo/rules/DiceRules.h"
#include "game/ludo/rules/LudoAi.h"
#include "game/ludo/rules/MoveRules.h"
#include "game/ludo/rules/CellOccupancy.h"
#include "game/rules/Random.h"
#include "game/ludo/rules/RankRules.h"
#include "game/ludo/rules/RulesTypes.h"
#include "game/ludo/rules/TurnRules.h"

namespace pellino::ludo::rules {

class LudoBoardLayout;
struct CellInfo;

struct SeatSetup {
    int Position = 0;  // 0..3, unique
    std::string UserId;
    std::string Name;
    bool IsBot = false;
    // Starting path index of each pawn (-1 home, 56 already in the win box); for resumed games and tests.
    std::array<int, PawnsPerSeat> PawnPositions = {HomePosition, HomePosition, HomePosition, HomePosition};
    int Rank = 0;  // a rank already given (resumed games): the seat has finished
};

struct MatchOptions {
    int MaxPlayer = 0;          // rank of a player left without one; 0 = number of seats
    bool WeightedDice = true;   // the device's weighted draw; false = a fair 1..6 from the random source
    // Pawns a player brings into the win box to finish: 4 in the classic game, 1 or 2 in the short
    // games played at online tables.
    int PawnsToFinish = PawnsPerSeat;
};

struct MatchSeat {
    int Position = 0;
    std::string UserId;
    std::string Name;
    bool IsBot = false;
    SeatState State = SeatState::Active;
    int Rank = 0;
    std::array<PawnState, PawnsPerSeat> Pawns{};
};

enum class MatchPhase { WaitingTurn, WaitingRoll, WaitingMove, GameOver };

struct TurnStart {
    int Seat = 0;
    int DiceNumber = 0;
    bool SamePlayer = false;  // an extra turn for the player who just moved
};

struct RollOutcome {
    int Dice = 0;
    bool ThreeSixes = false;          // third six in a row: nothing moves, the turn passes
    std::vector<int> Movable;         // pawn ids in seat order
    std::optional<int> SingleChoice;  // the pawn to move without asking, when the choice is single
};

struct CaptureInfo {
    int Seat = 0;
    int PawnId = 0;
    int FromPosition = 0;  // the victim's index on its own path before it went home
    int CellId = 0;
};

struct MoveOutcome {
    int Seat = 0;
    int PawnId = 0;
    int From = HomePosition;
    int To = 0;
    std::vector<int> Steps;  // path indices stepped on, the last is the landing
    int LandingCellId = 0;
    CellType LandingType = CellType::None;
    bool LandedSafe = false;
    bool EnteredWinBox = false;
    bool SeatFinished = false;  // the last pawn needed to finish arrived
    int Rank = 0;               // the rank given when SeatFinished
    std::vector<CaptureInfo> Captures;
};

class LudoMatch {
public:
    // Seats outside 0..3, or repeating an earlier seat's position or user id, are left out (see Seats()).
    LudoMatch(std::vector<SeatSetup> seats, RandomFn random, MatchOptions options = {});

    // Decides who plays next and fixes the dice number. nullopt when the game is over (or not waiting
    // for a turn).
    std::optional<TurnStart> BeginTurn();
    // Begins the turn another authority named (a room's server): the seat at `position` rolls
    // `diceNumber` (0: not told; the roll brings it). The same seat as the turn just played, with
    // nothing pending, is an extra turn and keeps its six count; anything else starts afresh (a turn
    // cut short is passed). nullopt, and no change, for a seat that does not play, a number not 0..6
    // or a game that is over.
    std::optional<TurnStart> BeginTurnAt(int position, int diceNumber);
    // Plays the pending roll (or the given number). nullopt outside WaitingRoll or for a number not 1..6.
    std::optional<RollOutcome> Roll();
    std::optional<RollOutcome> Roll(int dice);
    // Moves a pawn of the current seat by the roll. nullopt when the pawn may not move.
    std::optional<MoveOutcome> Move(int pawnId);
    // The computer opponent's choice for the current seat and roll (nullopt outside WaitingMove).
    std::optional<AiChoice> ChooseComputerPawn() const;
    // The current player's turn passes without a move (a skipped or timed-out turn).
    void PassTurn();
    // The seat's player left: its pawns go home, it no longer plays and gets no rank.
    void LeaveSeat(int position);

    MatchPhase Phase() const { return phase_; }
    bool IsGameOver() const { return phase_ == MatchPhase::GameOver; }
    std::optional<int> CurrentSeat() const { return current_; }
    int PendingDice() const { return dice_; }
    const TurnFlags& Flags() const { return flags_; }
    int GameWinRank() const { return gameWinRank_; }
    int ActiveSeatCount() const;
    std::span<const MatchSeat> Seats() const { return seats_; }
    const MatchSeat* Seat(int position) const;
    const DiceStatistics& Dice() const { return diceStats_; }
    // The pawns on a cell in arrangement order.
    std::span<const CellPawn> CellPawns(int cellId) const;
    // Opponent indices on the seat's own path, in board-list order (the computer opponent's view).
    std::vector<int> OpponentIndicesFor(int position) const;
    // Result rows of the seats still at the table (ranked, then seat order; a vacated seat is left out);
    // meaningful once the game is over.
    std::vector<ResultRow> Results() const;

private:
    MatchSeat* FindSeat(int position);
    const CellInfo* CellOf(int position, int pathIndex) const;
    void AddActive(int seat, int pawnId);
    void RemoveActive(int seat, int pawnId);

    const LudoBoardLayout& layout_;
    RandomFn random_;
    MatchOptions options_;
    std::vector<MatchSeat> seats_;
    TurnOrder turns_;
    TurnFlags flags_;
    DiceStatistics diceStats_;
    std::map<int, CellOccupancy> cells_;
    std::vector<std::pair<int, int>> activePawns_;  // (seat, pawn id) on the board, in landing order
    MatchPhase phase_ = MatchPhase::WaitingTurn;
    std::optional<int> current_;
    int dice_ = 0;
    int gameWinRank_ = 0;
};

}  // namespace pellino::ludo::rules
