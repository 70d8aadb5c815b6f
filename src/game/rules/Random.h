#pragma once
// The random source every game rule draws from, and the seeded generator games on the device use.
//
// A rule asks for a uniformly drawn integer in [lo, hiExclusive) and never picks numbers any other way,
// so one seed means one game whichever game it is. The device passes a SeededRandom (the same sequence
// on every machine and standard library: plain 64-bit arithmetic, no standard distributions); the
// server passes one backed by its CSPRNG; tests pass scripted draws.
#include <cstdint>
#include <functional>

namespace pellino::rules {

// Returns a uniformly drawn integer in [lo, hiExclusive). Callers always pass lo < hiExclusive.
using RandomFn = std::function<int(int lo, int hiExclusive)>;

// SplitMix64 with one unbiased range reduction (multiply-shift on the top 32 bits with rejection).
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t NextU64();
    // Uniform integer in [lo, hiExclusive); returns lo when the range is empty.
    int Next(int lo, int hiExclusive);
    // Uniform index in [0, count); 0 when count < 1.
    int NextIndex(int count) { return Next(0, count); }

    // A RandomFn drawing from this generator; the generator must outlive it.
    RandomFn AsFunction() {
        return [this](int lo, int hi) { return Next(lo, hi); };
    }

private:
    std::uint64_t state_;
};

// A seed for game `index` of a run seeded with `runSeed`: the two are mixed (not offset), so
// neighbouring games draw unrelated streams.
std::uint64_t MixSeed(std::uint64_t runSeed, std::uint64_t index);

}  // namespace pellino::rules
