#include "game/rules/Random.h"

namespace pellino::rules {

namespace {
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

std::uint64_t SeededRandom::NextU64() { return Mix(state_ += 0x9E3779B97F4A7C15ull); }

int SeededRandom::Next(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const auto range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hiExclusive) - lo);
    // Lemire's method on the top 32 bits; reject the few values that would bias small results.
    const std::uint32_t r32 = static_cast<std::uint32_t>(range);
    const std::uint32_t threshold = static_cast<std::uint32_t>(-r32) % r32;
    for (;;) {
        const auto x = static_cast<std::uint32_t>(NextU64() >> 32);
        const std::uint64_t m = static_cast<std::uint64_t>(x) * r32;
        if (static_cast<std::uint32_t>(m) >= threshold) return lo + static_cast<int>(m >> 32);
    }
}

std::uint64_t MixSeed(std::uint64_t runSeed, std::uint64_t index) {
    // Two rounds of the finaliser: the index is spread over all bits before it meets the seed.
    return Mix(runSeed ^ Mix(index + 0x9E3779B97F4A7C15ull));
}

}  // namespace pellino::rules
