#pragma once
// The pawns standing on one cell and how they share it.
//
// Adding a pawn that is already on the cell (same user, same pawn number)
// replaces it rather than duplicating it; each added pawn gets the new pawn
// count as its SortIndexOnCell. The layout orders the pawns by user id
// (ordinal string order), then by SortIndexOnCell. A lone pawn stands on the
// cell centre at scale 1. Two or more shrink to 1.5 / n and fan out along x
// only, towards the board's centre line: pawn k (0-based) of n goes to
// x + s*0.215 - (0.43 / (n + 1)) * s * (k + 1), where x is the cell's x and s
// its sign (+1 at x == 0).
#include <string>
#include <vector>

namespace pellino::snakes {

struct SStackedPawn {
    std::string UserId;
    int PawnId = 0;
    int SortIndexOnCell = 0;
};

struct SStackSlot {
    std::string UserId;
    int PawnId = 0;
    // Target x; a lone pawn also takes the cell's y (MovesToCellCentre).
    float X = 0.0f;
    float Scale = 1.0f;
    bool MovesToCellCentre = false;
};

class SCellStack {
public:
    // Returns the SortIndexOnCell given to the pawn.
    int Add(const std::string& userId, int pawnId);
    // Removes the pawn if present; true when it was there.
    bool Remove(const std::string& userId, int pawnId);
    void Clear() { pawns_.clear(); }
    bool Contains(const std::string& userId, int pawnId) const;
    int Count() const { return static_cast<int>(pawns_.size()); }
    const std::vector<SStackedPawn>& Pawns() const { return pawns_; }

    // Reorders the pawns as the layout does and returns where each goes.
    std::vector<SStackSlot> Layout(float cellX);

    static float OffsetX(float cellX, int count, int k);
    static float ScaleFor(int count);

private:
    std::vector<SStackedPawn> pawns_;
};

}  // namespace pellino::snakes
