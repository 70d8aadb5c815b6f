/*
 * Searches one vector by user id; For appends a zeroed record on a miss, while Find changes
 * nothing and returns nullptr.
 */
#include "game/rules/DiceStatistics.h"

#include <algorithm>

namespace pellino::rules {

DiceInfoData& DiceStatistics::For(const std::string& userId) {
    auto it = std::find_if(records_.begin(), records_.end(), [&](const DiceInfoData& d) { return d.UserId == userId; });
    if (it != records_.end()) return *it;
    // Growth can move the records, so references from earlier calls may dangle.
    return records_.emplace_back(DiceInfoData{userId, 0, 0, 0});
}

const DiceInfoData* DiceStatistics::Find(const std::string& userId) const {
    auto it = std::find_if(records_.begin(), records_.end(), [&](const DiceInfoData& d) { return d.UserId == userId; });
    return it != records_.end() ? &*it : nullptr;
}

}  // namespace pellino::rules
