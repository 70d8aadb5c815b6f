#include "game/ludo/rules/CellOccupancy.h"

#include <algorithm>

namespace pellino::ludo::rules {

// A stable insertion sort: a cell holds a handful of pawns, and a general
// stable sort would allocate a buffer at every landing.
void SortCellPawns(std::vector<CellPawn>& pawns) {
    auto before = [](const CellPawn& a, const CellPawn& b) {
        if (a.OwnerId != b.OwnerId) return a.OwnerId < b.OwnerId;
        return a.SortIndexOnCell < b.SortIndexOnCell;
    };
    for (std::size_t i = 1; i < pawns.size(); ++i)
        for (std::size_t j = i; j > 0 && before(pawns[j], pawns[j - 1]); --j) std::swap(pawns[j - 1], pawns[j]);
}

std::vector<std::size_t> FindInsecurePawns(std::span<const CellPawn> pawns, bool cellIsSafe,
                                           const std::string& moverId) {
    std::vector<std::size_t> result;
    if (cellIsSafe || pawns.size() < 2) return result;
    // An opponent's pawn is insecure when it stands alone of its owner's pawns.
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        const auto& p = pawns[i];
        if (p.OwnerId == moverId) continue;
        const auto own = std::count_if(pawns.begin(), pawns.end(), [&](const CellPawn& q) { return q.OwnerId == p.OwnerId; });
        if (own == 1) result.push_back(i);
    }
    return result;
}

const CellPawn& CellOccupancy::Add(const std::string& ownerId, int pawnId) {
    Remove(ownerId, pawnId);
    pawns_.push_back(CellPawn{ownerId, pawnId, static_cast<int>(pawns_.size()) + 1});
    const CellPawn added = pawns_.back();
    Sort();
    return *std::find(pawns_.begin(), pawns_.end(), added);
}

bool CellOccupancy::Remove(const std::string& ownerId, int pawnId) {
    const auto it = std::find_if(pawns_.begin(), pawns_.end(),
                                 [&](const CellPawn& p) { return p.OwnerId == ownerId && p.PawnId == pawnId; });
    if (it == pawns_.end()) return false;
    pawns_.erase(it);
    return true;
}

void CellOccupancy::Sort() { SortCellPawns(pawns_); }

}  // namespace pellino::ludo::rules
