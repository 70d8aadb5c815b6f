#pragma once
// A random source that returns indexes from a script, for tests that need a
// particular draw. Once the script runs out it keeps returning the low end.
#include <cstddef>
#include <vector>

#include "game/rules/Random.h"

namespace pellino::snakes::test {

class ScriptedRandom {
public:
    explicit ScriptedRandom(std::vector<int> script = {}) : script_(std::move(script)) {}
    // A RandomFn drawing from the script; this object must outlive it.
    rules::RandomFn Fn() {
        return [this](int lo, int hi) {
            const int count = hi - lo;
            lastCounts.push_back(count);
            if (next_ >= script_.size()) return lo;
            const int v = script_[next_++];
            return lo + (v < count ? v : count - 1);
        };
    }
    std::vector<int> lastCounts;

private:
    std::vector<int> script_;
    std::size_t next_ = 0;
};

}  // namespace pellino::snakes::test
