#include "game/rules/Random.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace pellino::rules {
namespace {

TEST(SeededRandom, SameSeedSameSequenceOnEveryMachine) {
    SeededRandom a(0);
    EXPECT_EQ(a.NextU64(), 0xE220A8397B1DCDAFull);  // the reference SplitMix64 output for seed 0
    SeededRandom b(42), c(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(b.Next(0, 1000), c.Next(0, 1000));
}

TEST(SeededRandom, DrawsStayInRangeAndCoverItEvenly) {
    SeededRandom r(7);
    std::map<int, int> counts;
    for (int i = 0; i < 60000; ++i) {
        const int v = r.Next(-2, 4);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        ++counts[v];
    }
    EXPECT_EQ(counts.size(), 6u);
    for (const auto& [v, n] : counts) EXPECT_NEAR(n, 10000, 500) << v;
    EXPECT_EQ(r.Next(5, 5), 5);
}

TEST(SeededRandom, SecondReferenceDrawAndIndexRange) {
    SeededRandom r(0);
    r.NextU64();
    EXPECT_EQ(r.NextU64(), 0x6E789E6AA1B965F4ull);
    // One range reduction for every caller: an index is the same draw as Next(0, count).
    SeededRandom a(9), b(9);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.NextIndex(6), b.Next(0, 6));
    EXPECT_EQ(a.NextIndex(0), 0);
}

TEST(MixSeed, NeighbouringGamesDrawUnrelatedStreams) {
    // Seeds that step by the generator's own increment replay one stream shifted by a draw; mixed seeds
    // must not: the first draws of consecutive games share no value with the next game's stream.
    std::set<std::uint64_t> firsts;
    for (std::uint64_t g = 0; g < 64; ++g) {
        SeededRandom game(MixSeed(5, g));
        SeededRandom next(MixSeed(5, g + 1));
        const std::uint64_t second = (game.NextU64(), game.NextU64());
        EXPECT_NE(second, next.NextU64()) << g;
        firsts.insert(SeededRandom(MixSeed(5, g)).NextU64());
    }
    EXPECT_EQ(firsts.size(), 64u);
    EXPECT_NE(MixSeed(5, 0), MixSeed(6, 0));
    EXPECT_EQ(MixSeed(5, 3), MixSeed(5, 3));
}

}  // namespace
}  // namespace pellino::rules
