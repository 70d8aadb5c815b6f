#pragma once

// Which pawns may move for a roll, when the choice is made without asking, and where a move goes.
//
// A roll other than 6 moves a pawn on the path (not won) that has at least that many cells left to
// index 56; a 6 also opens a pawn from home onto its start cell (index 0, whatever the roll says). A
// pawn in the win box never moves; entering it needs the exact count.
// Single choice: only one pawn can move, or more than one movable pawn is on the path and all movable
// pawns (home pawns included) stand on the same cell; the first movable pawn is then taken.

#include <array>
#include <span>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo::rules {

// One pawn of a seat.
struct PawnState {
    int Id = 0;
    int Position = HomePosition;
    bool IsWin = false;
};

bool IsPawnMovable(const PawnState& pawn, int roll);

// Ids of the movable pawns for the roll, in seat order.
std::vector<int> MovablePawns(std::span<const PawnState> pawns, int roll);

// Whether the movable pawns (`movableIds` into `pawns`) are a single choice.
bool IsSingleChoice(std::span<const PawnState> pawns, std::span<const int> movableIds);

// Path index a movable pawn lands on (0 when opening).
constexpr int TargetPosition(int from, int roll) { return from == HomePosition ? 0 : from + roll; }

// Path indices the pawn steps on, in order (the last one is where it lands).
std::vector<int> StepsOfMove(int from, int roll);

}  // namespace pellino::ludo::rules
