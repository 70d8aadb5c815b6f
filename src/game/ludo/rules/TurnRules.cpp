#include "game/ludo/rules/TurnRules.h"

#include <algorithm>

namespace pellino::ludo::rules {

TurnOrder::TurnOrder(std::vector<TurnRecord> seats) : records_(std::move(seats)) {
    std::stable_sort(records_.begin(), records_.end(),
                     [](const TurnRecord& a, const TurnRecord& b) { return a.Pos < b.Pos; });
}

std::optional<TurnRecord> TurnOrder::Next(std::optional<int> lastPos) {
    if (lastPos) {
        auto it = std::find_if(records_.begin(), records_.end(), [&](const TurnRecord& r) { return r.Pos == *lastPos; });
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

bool TurnFlags::OnDiceRolled(int dice) {
    if (dice == 6) {
        ++Player6Count;
    } else {
        Player6Count = 0;
        IsPlayerGet6 = IsPlayerBite = IsPlayerPawnInWinBox = false;
    }
    return Player6Count >= Player6MaxLimit;
}

void TurnFlags::OnMovesSearched(int dice, bool anyMovable) {
    IsPlayerGet6 = dice == 6 && anyMovable;
    IsPlayerBite = false;
}

bool TurnFlags::DecideSamePlayer(bool currentPlayerFinished) {
    if ((IsPlayerGet6 || IsPlayerBite || IsPlayerPawnInWinBox) && !currentPlayerFinished &&
        Player6Count < Player6MaxLimit) {
        IsPlayerPawnInWinBox = false;
        IsPlayerBite = false;
        return true;
    }
    Reset();
    return false;
}

}  // namespace pellino::ludo::rules
