#pragma once

// How pawns share a cell: their order and which of them can be captured.
//
// Order on a cell: by owner user id (ordinal string order), then by arrival order (SortIndexOnCell),
// stable.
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

// Sorts `pawns` into the cell's order (in place).
void SortCellPawns(std::vector<CellPawn>& pawns);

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

private:
    void Sort();
    std::vector<CellPawn> pawns_;
};

}  // namespace pellino::ludo::rules
