/*
 * Works out where pawns sharing a cell stand and in which order pawns are drawn.
 * ArrangePawnsOnCell first sorts the caller's list in place, so target i belongs to pawn i of the
 * sorted list.
 */
#include "game/ludo/PawnArrangement.h"

#include <algorithm>
#include <numeric>

namespace pellino::ludo {

namespace {
float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
}  // namespace

PawnTarget ArrangementTarget(const CellGeometry& cell, int i, int n) {
    PawnTarget t;
    // A lone pawn is handled apart, since 1.5 / n would enlarge it.
    if (n <= 1) {
        t.MoveX = t.MoveY = true;
        t.X = cell.Position.X;
        t.Y = cell.Position.Y;
        t.Scale = 1.0f;
        return t;
    }
    t.Scale = 1.5f / static_cast<float>(n);
    // Spreads n pawns evenly inside a span of 0.43. For two pawns the steps are 0.143 and 0.287,
    // which on a horizontal spread at positive X gives offsets of +0.072 and -0.072.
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
        t.Y = 0.215f * s + step * s;
    }
    return t;
}

std::vector<PawnTarget> ArrangePawnsOnCell(const CellGeometry& cell, std::vector<rules::CellPawn>& pawns) {
    rules::SortCellPawns(pawns);
    std::vector<PawnTarget> targets;
    const int n = static_cast<int>(pawns.size());
    targets.reserve(pawns.size());
    for (int i = 0; i < n; ++i) targets.push_back(ArrangementTarget(cell, i, n));
    return targets;
}

std::vector<int> PawnDrawOrder(std::span<const DrawKey> pawns) {
    std::vector<std::size_t> order(pawns.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (pawns[a].SortIndexOnBoard != pawns[b].SortIndexOnBoard)
            return pawns[a].SortIndexOnBoard < pawns[b].SortIndexOnBoard;
        return pawns[a].SortIndexOnCell < pawns[b].SortIndexOnCell;
    });
    // Pawns at home keep -1 and use up no number, so the others count 0, 1, 2 without gaps.
    std::vector<int> drawPos(pawns.size(), -1);
    int next = 0;
    for (std::size_t idx : order)
        if (pawns[idx].Position != rules::HomePosition) drawPos[idx] = next++;
    return drawPos;
}

}  // namespace pellino::ludo
