#pragma once

// How pawns share a cell: their order, where each one stands and how large it is drawn, which of them
// can be captured, and the draw order of all pawns on the board.
//
// Order on a cell: by owner user id (ordinal string order), then by arrival order (SortIndexOnCell),
// stable. One pawn stands in the cell's centre at scale 1. With n >= 2 pawns every pawn is drawn at
// 1.5 / n and moved along one axis only (the other coordinate stays where the pawn arrived); with
// s = +1 when the cell's coordinate on that axis is >= 0 and -1 otherwise, pawn i of n goes to
//   horizontal cell:                 x = cx + 0.215 s - (0.43 / (n + 1)) s (i + 1)
//   vertical cell:                   y = cy + 0.215 s - (0.43 / (n + 1)) s (i + 1)
//   vertical, second-adjusted cell:  y =      0.215 s + (0.43 / (n + 1)) s (i + 1)
//
// Capture: on a safe cell, or with fewer than two pawns on the cell, nobody. Otherwise every pawn of
// another owner that is that owner's only pawn on the cell; two or more pawns of one owner form a block
// and stay.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo::rules {

// A pawn as a cell sees it.
struct CellPawn {
    std::string OwnerId;
    int PawnId = 0;
    int SortIndexOnCell = 0;  // arrival order on the cell, 1-based
    friend bool operator==(const CellPawn&, const CellPawn&) = default;
};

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
    Vec2 Position;
    bool IsVertical = false;
    bool IsSecondAdjusted = false;
};

// Sorts `pawns` into arrangement order (in place) and returns one target per pawn in that order.
std::vector<PawnTarget> ArrangePawnsOnCell(const CellGeometry& cell, std::vector<CellPawn>& pawns);

// Target of pawn i among n on the cell, the pawns already in arrangement order.
PawnTarget ArrangementTarget(const CellGeometry& cell, int i, int n);

// Indices (into `pawns`, in their order) of the pawns a pawn of `moverId` captures on this cell.
std::vector<std::size_t> FindInsecurePawns(std::span<const CellPawn> pawns, bool cellIsSafe,
                                           const std::string& moverId);

// The pawn list of one cell, kept in arrangement order.
class CellOccupancy {
public:
    // Adds a pawn (replacing an earlier entry of the same owner and pawn id), gives it the next arrival
    // number and re-sorts. Returns the stored entry.
    const CellPawn& Add(const std::string& ownerId, int pawnId);
    // Removes the pawn when present; returns whether it was there.
    bool Remove(const std::string& ownerId, int pawnId);
    void Clear() { pawns_.clear(); }
    std::span<const CellPawn> Pawns() const { return pawns_; }
    std::size_t Count() const { return pawns_.size(); }
    std::vector<PawnTarget> Targets(const CellGeometry& cell) const;

private:
    void Sort();
    std::vector<CellPawn> pawns_;
};

// Draw-order input for one board pawn.
struct DrawKey {
    int Position = HomePosition;
    int SortIndexOnBoard = 0;
    int SortIndexOnCell = 0;
};

// Draw position of every pawn (index into `pawns`): pawns not at home ordered by SortIndexOnBoard, then
// SortIndexOnCell, ties in list order; later = drawn on top. Pawns at home get -1.
std::vector<int> PawnDrawOrder(std::span<const DrawKey> pawns);

}  // namespace pellino::ludo::rules
