#pragma once
// Where pawns sharing a Ludo cell stand and how large they are drawn, and the draw order of all
// pawns on the board (the cell's pawn order itself is the rules', rules::SortCellPawns).
//
// One pawn stands in the cell's centre at scale 1. With n >= 2 pawns every pawn is drawn at
// 1.5 / n and moved along one axis only (the other coordinate stays where the pawn arrived); with
// s = +1 when the cell's coordinate on that axis is >= 0 and -1 otherwise, pawn i of n goes to
//   horizontal cell:                 x = cx + 0.215 s - (0.43 / (n + 1)) s (i + 1)
//   vertical cell:                   y = cy + 0.215 s - (0.43 / (n + 1)) s (i + 1)
//   vertical, second-adjusted cell:  y =      0.215 s + (0.43 / (n + 1)) s (i + 1)
#include <span>
#include <vector>

#include "game/ludo/rules/CellOccupancy.h"
#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo {

// Where the arrangement sends one pawn. With MoveX/MoveY false that coordinate is left unchanged.
struct PawnTarget {
    bool MoveX = false;
    bool MoveY = false;
    float X = 0.0f;
    float Y = 0.0f;
    float Scale = 1.0f;
};

// The geometry of a cell that the arrangement needs.
struct CellGeometry {
    rules::Vec2 Position;
    bool IsVertical = false;
    bool IsSecondAdjusted = false;
};

// Sorts `pawns` into the cell's order (in place) and returns one target per pawn in that order.
std::vector<PawnTarget> ArrangePawnsOnCell(const CellGeometry& cell, std::vector<rules::CellPawn>& pawns);
// Target of pawn i among n on the cell, the pawns already in the cell's order.
PawnTarget ArrangementTarget(const CellGeometry& cell, int i, int n);

// Draw-order input for one board pawn.
struct DrawKey {
    int Position = rules::HomePosition;
    int SortIndexOnBoard = 0;
    int SortIndexOnCell = 0;
};

// Draw position of every pawn (index into `pawns`): pawns not at home ordered by SortIndexOnBoard, then
// SortIndexOnCell, ties in list order; later = drawn on top. Pawns at home get -1.
std::vector<int> PawnDrawOrder(std::span<const DrawKey> pawns);

}  // namespace pellino::ludo
