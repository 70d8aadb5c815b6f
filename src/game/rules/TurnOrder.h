#pragma once
// Whose turn it is: the turn rotation both games use.
//
// One record per seat with a player, ascending seat position; after a turn its record moves to the end
// of the list and the first record that has not finished and whose seat is still taken plays next, so
// turns cycle in ascending position and the lowest position starts.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellino::rules {

// One record of the turn order.
struct TurnRecord {
    std::string UserId;
    int Pos = 0;
    bool IsWin = false;     // the player has finished
    bool IsAbsent = false;  // the seat was vacated; skipped like a finished player
};

class TurnOrder {
public:
    TurnOrder() = default;
    // Records for the seats (user id, position), sorted by ascending position.
    explicit TurnOrder(std::vector<TurnRecord> seats);

    // The first turn (no last turn) or the turn after `lastPos`: that record moves to the end and the
    // first playable record is returned. nullopt when no record can play.
    std::optional<TurnRecord> Next(std::optional<int> lastPos);

    TurnRecord* Find(int pos);
    std::span<const TurnRecord> Records() const { return records_; }

private:
    std::vector<TurnRecord> records_;
};

}  // namespace pellino::rules
