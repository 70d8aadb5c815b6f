#pragma once
// A random source that returns indexes from a script, for tests that need a
// particular draw. Once the script runs out it keeps returning 0.
#include <cstddef>
#include <vector>

#include "game/snakes/rules/SRandom.h"

namespace pellino::snakes::test {

class ScriptedRandom final : public SRandom {
public:
    explicit ScriptedRandom(std::vector<int> script = {}) : script_(std::move(script)) {}
    int NextIndex(int count) override {
        lastCounts.push_back(count);
        if (next_ >= script_.size()) return 0;
        const int v = script_[next_++];
        return v < count ? v : count - 1;
    }
    std::vector<int> lastCounts;

private:
    std::vector<int> script_;
    std::size_t next_ = 0;
};

}  // namespace pellino::snakes::test
