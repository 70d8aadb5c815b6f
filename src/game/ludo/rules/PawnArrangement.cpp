/*
 * Keeps the pawns of a cell sorted by owner and arrival, and derives from that order where each
 * one stands and how large it is. Adding a pawn sorts the list again, while removal only closes
 * the gap. The capture test reads the same list and reports indices, which hold only until the
 * list changes. Draw order is worked out separately, from keys covering the whole board.
 */
#include "game/ludo/rules/PawnArrangement.h"

#include <algorithm>
#include <numeric>

namespace pellino::ludo::rules {

namespace {

// A stable insertion sort: a cell holds a handful of pawns, and a general
// stable sort would allocate a buffer at every landing.
void SortForArrangement(std::vector<CellPawn>& pawns) {
    auto before = [](const CellPawn& a, const CellPawn& b) {
        if (a.OwnerId != b.OwnerId) return a.OwnerId < b.OwnerId;
        return a.SortIndexOnCell < b.SortIndexOnCell;
    };
    // The comparison is strict, so pawns with equal keys are never swapped and keep their list
    // order.
    for (std::size_t i = 1; i < pawns.size(); ++i)
        for (std::size_t j = i; j > 0 && before(pawns[j], pawns[j - 1]); --j) std::swap(pawns[j - 1], pawns[j]);
}

float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

}  // namespace

PawnTarget ArrangementTarget(const CellGeometry& cell, int i, int n) {
    PawnTarget t;
    if (n <= 1) {
        t.MoveX = t.MoveY = true;
        t.X = cell.Position.X;
        t.Y = cell.Position.Y;
        t.Scale = 1.0f;
        return t;
    }
    t.Scale = 1.5f / static_cast<float>(n);
    // The pawns split a 0.43 wide band around the centre into n + 1 equal gaps. For n = 2 on a
    // horizontal cell at x = 3 the steps are 0.143 and 0.287, giving x of about 3.072 and 2.928 at
    // scale 0.75.
    const float step = 0.43f / static_cast<float>(n + 1) * static_cast<float>(i + 1);
    if (!cell.IsVertical) {
        const float s = Sign(cell.Position.X);
        t.MoveX = true;
        t.X = cell.Position.X + 0.215f * s - step * s;
    } else if (!cell.IsSecondAdjusted) {
        const float s = Sign(cell.Position.Y);
        t.MoveY = true;
        t.Y = cell.Position.Y + 0.215f * s - step * s;
    } else {
        const float s = Sign(cell.Position.Y);
        t.MoveY = true;
        // Here the cell's own Y supplies only the sign: two pawns go to about 0.358 and 0.502 on
        // that side of the board centre.
        t.Y = 0.215f * s + step * s;
    }
    return t;
}

std::vector<PawnTarget> ArrangePawnsOnCell(const CellGeometry& cell, std::vector<CellPawn>& pawns) {
    SortForArrangement(pawns);
    std::vector<PawnTarget> targets;
    const int n = static_cast<int>(pawns.size());
    targets.reserve(pawns.size());
    for (int i = 0; i < n; ++i) targets.push_back(ArrangementTarget(cell, i, n));
    return targets;
}

std::vector<std::size_t> FindInsecurePawns(std::span<const CellPawn> pawns, bool cellIsSafe,
                                           const std::string& moverId) {
    std::vector<std::size_t> result;
    if (cellIsSafe || pawns.size() < 2) return result;
    // An opponent's pawn is insecure when it stands alone of its owner's pawns.
    for (std::size_t i = 0; i < pawns.size(); ++i) {
        const auto& p = pawns[i];
        if (p.OwnerId == moverId) continue;
        // Counting per owner finds blocks: with owners A, B, B, C and A moving, only index 3 is
        // returned.
        const auto own = std::count_if(pawns.begin(), pawns.end(), [&](const CellPawn& q) { return q.OwnerId == p.OwnerId; });
        if (own == 1) result.push_back(i);
    }
    return result;
}

const CellPawn& CellOccupancy::Add(const std::string& ownerId, int pawnId) {
    Remove(ownerId, pawnId);
    pawns_.push_back(CellPawn{ownerId, pawnId, static_cast<int>(pawns_.size()) + 1});
    // Sorting may move the new entry, so a copy is kept to find it again. The match is unique
    // because Remove cleared the same owner and id; the returned reference lasts until the list
    // next changes.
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

std::vector<PawnTarget> CellOccupancy::Targets(const CellGeometry& cell) const {
    std::vector<PawnTarget> targets;
    const int n = static_cast<int>(pawns_.size());
    for (int i = 0; i < n; ++i) targets.push_back(ArrangementTarget(cell, i, n));
    return targets;
}

void CellOccupancy::Sort() { SortForArrangement(pawns_); }

std::vector<int> PawnDrawOrder(std::span<const DrawKey> pawns) {
    std::vector<std::size_t> order(pawns.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (pawns[a].SortIndexOnBoard != pawns[b].SortIndexOnBoard)
            return pawns[a].SortIndexOnBoard < pawns[b].SortIndexOnBoard;
        return pawns[a].SortIndexOnCell < pawns[b].SortIndexOnCell;
    });
    std::vector<int> drawPos(pawns.size(), -1);
    int next = 0;
    // Home pawns use up no draw number: positions 5, -1, 3 with board indices 2, 0, 1 give 1, -1,
    // 0.
    for (std::size_t idx : order)
        if (pawns[idx].Position != HomePosition) drawPos[idx] = next++;
    return drawPos;
}

}  // namespace pellino::ludo::rules
