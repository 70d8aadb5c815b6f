/*
 * Keeps the pawns that share a cell and works out where each one stands and how far it shrinks.
 */
#include "game/snakes/board/SCellStack.h"

#include <algorithm>

namespace pellino::snakes {

// Removing the pawn first keeps it in the stack once; adding it again moves it to the end with a
// new sort index.
int SCellStack::Add(const std::string& userId, int pawnId) {
    Remove(userId, pawnId);
    pawns_.push_back({userId, pawnId, 0});
    pawns_.back().SortIndexOnCell = static_cast<int>(pawns_.size());
    return pawns_.back().SortIndexOnCell;
}

bool SCellStack::Remove(const std::string& userId, int pawnId) {
    auto it = std::find_if(pawns_.begin(), pawns_.end(),
                           [&](const SStackedPawn& p) { return p.UserId == userId && p.PawnId == pawnId; });
    if (it == pawns_.end()) return false;
    pawns_.erase(it);
    return true;
}

bool SCellStack::Contains(const std::string& userId, int pawnId) const {
    return std::any_of(pawns_.begin(), pawns_.end(),
                       [&](const SStackedPawn& p) { return p.UserId == userId && p.PawnId == pawnId; });
}

float SCellStack::OffsetX(float cellX, int count, int k) {
    if (count <= 1) return cellX;
    const float s = cellX < 0.0f ? -1.0f : 1.0f;
    // Spreads the pawns evenly over 0.43 units around the cell centre, starting on the side away
    // from the board's middle. Two pawns at cellX 1.0 stand at about 1.072 and 0.928; left of the
    // centre the order is mirrored.
    return cellX + s * 0.215f - (0.43f / static_cast<float>(count + 1)) * s * static_cast<float>(k + 1);
}

// A lone pawn keeps full size, two are drawn at 0.75 and three at 0.5.
float SCellStack::ScaleFor(int count) {
    return count <= 1 ? 1.0f : 1.5f / static_cast<float>(count);
}

std::vector<SStackSlot> SCellStack::Layout(float cellX) {
    // Sorting the stored list by user, then by arrival, makes the slots independent of the order
    // in which different users arrived.
    std::stable_sort(pawns_.begin(), pawns_.end(), [](const SStackedPawn& a, const SStackedPawn& b) {
        if (a.UserId != b.UserId) return a.UserId < b.UserId;  // std::string compares bytes: ordinal order
        return a.SortIndexOnCell < b.SortIndexOnCell;
    });
    const int n = Count();
    std::vector<SStackSlot> out;
    out.reserve(pawns_.size());
    for (int k = 0; k < n; ++k) {
        const SStackedPawn& p = pawns_[k];
        out.push_back({p.UserId, p.PawnId, OffsetX(cellX, n, k), ScaleFor(n), n == 1});
    }
    return out;
}

}  // namespace pellino::snakes
