/*
 * Holds the turn rotation in the order of the list itself: the constructor sorts by seat, and Next
 * moves the last player back before it picks.
 */
#include "game/rules/TurnOrder.h"

#include <algorithm>

namespace pellino::rules {

TurnOrder::TurnOrder(std::vector<TurnRecord> seats) : records_(std::move(seats)) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const TurnRecord& a, const TurnRecord& b) { return a.Pos < b.Pos; });
}

std::optional<TurnRecord> TurnOrder::Next(std::optional<int> lastPos) {
    if (lastPos) {
        auto it = std::find_if(records_.begin(), records_.end(), [&](const TurnRecord& r) { return r.Pos == *lastPos; });
        // Records before `it` keep their place: from 0, 1, 2 a lastPos of 1 gives 0, 2, 1.
        if (it != records_.end()) std::rotate(it, it + 1, records_.end());
    }
    for (const auto& r : records_)
        if (!r.IsWin && !r.IsAbsent) return r;
    return std::nullopt;
}

TurnRecord* TurnOrder::Find(int pos) {
    auto it = std::find_if(records_.begin(), records_.end(), [&](const TurnRecord& r) { return r.Pos == pos; });
    return it != records_.end() ? &*it : nullptr;
}

}  // namespace pellino::rules
