#include "game/ludo/rules/CellOccupancy.h"

#include <algorithm>
#include <map>

namespace pellino::ludo::rules {

void SortCellPawns(std::vector<CellPawn>& pawns) {
    std::stable_sort(pawns.begin(), pawns.end(), [](const CellPawn& a, const CellPawn& b) {
        if (a.OwnerId != b.OwnerId) return a.OwnerId < b.OwnerId;
        return a.SortIndexOnCell < b.SortIndexOnCell;
    });
}

std::vector<std::size_t> FindInsecurePawns(std::span<const CellPawn> pawns, bool cellIsSafe,
                                           const std::string& moverId) {
    std::vector<std::size_t> result;
    if (cellIsSafe || pawns.size() < 2) return result;
    std::map<std::string, int> perOwner;
    for (const auto& p : pawns)
        if (p.OwnerId != moverId) ++perOwner[p.OwnerId];
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        const auto& p = pawns[i];
        if (p.OwnerId != moverId && perOwner[p.OwnerId] == 1) result.push_back(i);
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
