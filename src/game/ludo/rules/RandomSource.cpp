/*
 * Advances a 64-bit state by a fixed step and mixes it into each output, so the seed and the
 * number of draws alone determine the sequence.
 */
#include "game/ludo/rules/RandomSource.h"

namespace pellino::ludo::rules {

std::uint64_t SeededRandom::NextU64() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int SeededRandom::Next(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const auto range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hiExclusive) - lo);
    // Lemire's method on the top 32 bits; reject the few values that would bias small results.
    const std::uint32_t r32 = static_cast<std::uint32_t>(range);
    // This is 2^32 mod r32, computed in 32 bits. For a range of 6 it is 4, so a product whose low
    // half is 0 to 3 is drawn again.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-r32) % r32;
    for (;;) {
        const auto x = static_cast<std::uint32_t>(NextU64() >> 32);
        const std::uint64_t m = static_cast<std::uint64_t>(x) * r32;
        if (static_cast<std::uint32_t>(m) >= threshold) return lo + static_cast<int>(m >> 32);
    }
}

}  // namespace pellino::ludo::rules
