#pragma once
// The random source the rules draw from. Games on the device pass a seeded
// SplitMix64 so that a game can be replayed; the server passes one backed by
// its CSPRNG. The rules never pick numbers any other way.

namespace pellino::snakes {

class SRandom {
public:
    virtual ~SRandom() = default;
    // A uniformly drawn index in 0..count-1; count must be at least 1.
    virtual int NextIndex(int count) = 0;
};

}  // namespace pellino::snakes
