#pragma once
// SplitMix64: a tiny deterministic generator. The same seed gives the same
// sequence on every machine and compiler, which keeps seeded games and tests
// reproducible (standard distributions are not portable, so none are used).
#include <cstdint>

#include "game/snakes/rules/SRandom.h"

namespace pellino::snakes {

class SplitMix64 final : public SRandom {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next();
    // Unbiased: values from the short tail of the 64-bit range are redrawn.
    int NextIndex(int count) override;

private:
    std::uint64_t state_;
};

}  // namespace pellino::snakes
