// The command line: numbers are checked whole (no nan, no wrap-around, sane
// bounds in the messages).
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "main/Options.h"

using pellino::main::ParseCommandLine;
using pellino::main::ParsedCommandLine;

namespace {

struct Parsed {
    ParsedCommandLine cmd;
    std::string err;
};

// Runs the parser on a writable argv, with the program name put in front. The pointers are taken
// only after that insert, because inserting may move the strings. Both output streams are captured
// and joined, so a message is found whichever one it went to.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pellino");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    Parsed p{ParseCommandLine(static_cast<int>(argv.size()), argv.data()), {}};
    p.err = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    return p;
}

}  // namespace

TEST(Options, OutOfRangeNumbersAreRefusedWithSaneBounds) {
    struct Case {
        std::vector<std::string> args;
        const char* bound;  // what the message must name
    };
    // Values that a loose parser lets through: nan compares false with both bounds,
    // 18446744073709551616 is 2^64 and would wrap to 0, -1 would wrap to the largest seed, and 1e3
    // read as an integer would stop after the 1.
    const std::vector<Case> cases = {
        {{"--time-scale", "nan"}, "0.001 to 1000"},
        {{"--time-scale", "inf"}, "0.001 to 1000"},
        {{"--time-scale", "0"}, "0.001 to 1000"},
        {{"--screenshot", "/dev/null", "--at", "nan"}, "0 to 3600"},
        {{"--screenshot", "/dev/null", "--at", "1e9"}, "0 to 3600"},
        {{"--screenshot", "/dev/null", "--at", "-1"}, "0 to 3600"},
        {{"--seed", "18446744073709551616"}, "0 to 18446744073709551615"},
        {{"--seed", "-1"}, "0 to 18446744073709551615"},
        {{"--seed", "1e3"}, "0 to 18446744073709551615"},
        {{"sim", "--seed", "99999999999999999999999"}, "0 to 18446744073709551615"},
        {{"sim", "--frame", "6"}, "0.001 to 5"},
        {{"sim", "--frame", "nan"}, "0.001 to 5"},
        {{"sim", "--games", "0"}, "1 to 100000000"},
        {{"sim", "--players", "5"}, "2 to 4"},
    };
    // A run of 25 or more digits means a bound was printed as a raw floating-point limit. The
    // largest seed, 20 digits long, is cut out of the message before the search.
    const std::regex longNumber("[0-9]{25,}");
    for (const auto& c : cases) {
        const auto p = Parse(c.args);
        EXPECT_EQ(p.cmd.kind, ParsedCommandLine::Kind::Exit) << c.args.back();
        EXPECT_NE(p.cmd.exitCode, 0) << c.args.back();
        EXPECT_NE(p.err.find(c.bound), std::string::npos) << c.args.back() << ": " << p.err;
        std::string withoutBound = p.err;
        for (std::size_t at; (at = withoutBound.find("18446744073709551615")) != std::string::npos;)
            withoutBound.erase(at, 20);
        EXPECT_FALSE(std::regex_search(withoutBound, longNumber)) << p.err;
    }
}

// The bounds themselves are accepted. The seeds 2^64 - 1 and 2^64 - 2 also show that no double is
// involved on the way, since both would round to 2^64 there.
TEST(Options, NumbersAtTheBoundsAreKept) {
    auto p = Parse({"--seed", "18446744073709551615", "--time-scale", "1000", "--screenshot", "x.png", "--at", "3600"});
    ASSERT_EQ(p.cmd.kind, ParsedCommandLine::Kind::Run) << p.err;
    EXPECT_EQ(p.cmd.client.seed, std::numeric_limits<uint64_t>::max());
    EXPECT_FLOAT_EQ(p.cmd.client.timeScale, 1000.0f);
    EXPECT_DOUBLE_EQ(p.cmd.client.at, 3600.0);

    // Three strategies for three players, which must come back in the order given.
    p = Parse({"sim", "--seed", "18446744073709551614", "--frame", "5", "--players", "3", "--bots",
               "advanced,random,heuristic", "--fast"});
    ASSERT_EQ(p.cmd.kind, ParsedCommandLine::Kind::Sim) << p.err;
    EXPECT_EQ(p.cmd.sim.seed, std::numeric_limits<uint64_t>::max() - 1);
    EXPECT_TRUE(p.cmd.sim.fast);
    using pellino::main::BotStrategy;
    EXPECT_EQ(p.cmd.sim.bots,
              (std::vector<BotStrategy>{BotStrategy::Advanced, BotStrategy::Random, BotStrategy::Heuristic}));
}
