#pragma once

// Ranks and the result list.
//
// Players get ranks 1, 2, 3 ... in the order they bring their fourth pawn into the win box. The game on
// the device ends when at most one seat is still active; the result has one row per seat with a player
// (ascending position), a seat without rank taking rank MaxPlayer, sorted by rank with equal ranks in
// seat order.

#include <span>
#include <string>
#include <vector>

namespace pellino::ludo::rules {

struct RankedSeat {
    std::string UserId;
    std::string Name;
    int Pos = 0;
    int Rank = 0;  // 0 = no rank
};

struct ResultRow {
    std::string UserId;
    std::string Name;
    int Rank = 0;
    int Pos = 0;
};

std::vector<ResultRow> BuildResultRows(std::span<const RankedSeat> seats, int maxPlayer);

}  // namespace pellino::ludo::rules
