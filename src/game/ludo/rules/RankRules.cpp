/*
 * Sorts a copy by seat, fills in missing ranks, then sorts by rank; the second sort must be
 * stable, or players sharing a rank would lose the seat order set by the first.
 */
#include "game/ludo/rules/RankRules.h"

#include <algorithm>

namespace pellino::ludo::rules {

std::vector<ResultRow> BuildResultRows(std::span<const RankedSeat> seats, int maxPlayer) {
    std::vector<RankedSeat> bySeat(seats.begin(), seats.end());
    std::stable_sort(bySeat.begin(), bySeat.end(), [](const RankedSeat& a, const RankedSeat& b) { return a.Pos < b.Pos; });
    std::vector<ResultRow> rows;
    for (const auto& s : bySeat) rows.push_back(ResultRow{s.UserId, s.Name, s.Rank != 0 ? s.Rank : maxPlayer, s.Pos});
    std::stable_sort(rows.begin(), rows.end(), [](const ResultRow& a, const ResultRow& b) { return a.Rank < b.Rank; });
    return rows;
}

}  // namespace pellino::ludo::rules
