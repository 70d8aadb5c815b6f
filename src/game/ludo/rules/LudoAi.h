#pragma once

// The computer opponent: a fixed chain of heuristics over the movable pawns.
//
// Opponent indices: for every opponent pawn on the board (in board-list order) the index, on the
// computer seat's own path, of the cell it stands on; -1 when that cell is not on the path (an opponent
// in its own home column or win box, or on the track cell just behind the computer's start). -1 is
// then used like any other index.
//
// Chain, first hit wins (single choice is handled before it):
//  1. capture: first pawn with p + d equal to an opponent index (home pawns test -1 + 6 = 5);
//  2. only on a 6: open the first pawn at home;
//  3. win box: first pawn with p + d = 56;
//  4. flee: unsafe pawns in ascending position, opponents in descending index, gap g = p - x:
//     g < -47 always takes the pawn (an opponent just behind across the start of the path), otherwise
//     0 <= g <= 5 takes it when g is below the best gap so far (which starts at 56); the last choice wins;
//  5. safe landing: the highest pawn whose p + d is a safe index;
//  6. follow: for each pawn in seat order and each opponent x < p, g = p - x; g < 5 and below the best;
//  7. the most advanced pawn (first in seat order on ties).

#include <optional>
#include <span>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo::rules {

class LudoBoardLayout;

// A movable pawn as the computer sees it.
struct AiPawn {
    int Id = 0;
    int Position = HomePosition;
    bool IsSafe = true;  // the cell under it is safe; true at home
};

// Opponent indices for the computer at `area` from the cell ids of the opponents' pawns on the board.
std::vector<int> OpponentIndices(const LudoBoardLayout& layout, int area, std::span<const int> opponentCellIds);

std::optional<int> GetAIPawnToKillOpponent(std::span<const AiPawn> movable, std::span<const int> opponents, int roll);
std::optional<int> GetAIPawnToOpen(std::span<const AiPawn> movable);
std::optional<int> GetAIPawnToSetWinBox(std::span<const AiPawn> movable, int roll);
std::optional<int> GetAIInsecurePawn(std::span<const AiPawn> movable, std::span<const int> opponents);
std::optional<int> GetAIPawnToMoveSafeCell(std::span<const AiPawn> movable, int roll);
std::optional<int> GetAIPawnToFollowOpponent(std::span<const AiPawn> movable, std::span<const int> opponents);
std::optional<int> GetAIHighestIndexPawn(std::span<const AiPawn> movable);

// Which step of the chain chose the pawn.
enum class AiReason { SingleChoice, Kill, Open, WinBox, Flee, SafeCell, Follow, Highest };

struct AiChoice {
    int PawnId = 0;
    AiReason Reason = AiReason::Highest;
};

// The whole choice for a roll: single choice first, then the chain. nullopt when nothing can move.
std::optional<AiChoice> ChooseAiPawn(std::span<const AiPawn> movable, std::span<const int> opponents, int roll);

}  // namespace pellino::ludo::rules
