#include "game/snakes/rules/SplitMix64.h"

#include <cassert>

namespace pellino::snakes {

std::uint64_t SplitMix64::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int SplitMix64::NextIndex(int count) {
    assert(count >= 1);
    if (count <= 1) return 0;
    const auto n = static_cast<std::uint64_t>(count);
    // Largest multiple of n that fits: draws at or above it would favour small values.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % n);
    std::uint64_t v = Next();
    while (v >= limit) v = Next();
    return static_cast<int>(v % n);
}

}  // namespace pellino::snakes
