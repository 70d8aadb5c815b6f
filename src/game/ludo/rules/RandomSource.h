#pragma once

// The random source the rules draw from, and a seeded generator that gives the same sequence on every
// machine and standard library (plain 64-bit integer arithmetic, no standard distributions).

#include <cstdint>
#include <functional>

namespace pellino::ludo::rules {

// Returns a uniformly drawn integer in [lo, hiExclusive). Callers always pass lo < hiExclusive.
using RandomFn = std::function<int(int lo, int hiExclusive)>;

// SplitMix64 with an unbiased range reduction (multiply-shift with rejection).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t NextU64();
    // Uniform integer in [lo, hiExclusive); returns lo when the range is empty.
    int Next(int lo, int hiExclusive);

    // A RandomFn drawing from this generator; the generator must outlive it.
    RandomFn AsFunction() {
        return [this](int lo, int hi) { return Next(lo, hi); };
    }

private:
    std::uint64_t state_;
};

}  // namespace pellino::ludo::rules
