// The command line of `--play online|private`: what it fills in, and each wrong combination
// refused before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/Options.h"

namespace pellino::main {
namespace {

// Runs the real parser on the arguments as if they had been typed after the program name. args is
// taken by value, so the name can go in front without changing the caller's list, which the
// refusal loop still needs. The argv pointers point into this copy and are good only until the
// function returns.
ParsedCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "pellino");
    std::vector<char*> argv;
    // The pointers are taken only after the insert above, which may move every string in the
    // vector and would leave earlier pointers dangling.
    for (auto& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Both output streams are captured around the call and the text is dropped, so a test checks
    // only the parsed result. Each capture has to end before the next Parse, because googletest
    // allows one capture per stream at a time.
    auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(PlayOnlineOptions, FillTheTableChoice) {
    auto p = Parse({"--play", "online", "--game", "snakes", "--players", "4", "--bet", "50", "--chips", "cash"});
    ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run);
    // play is dereferenced on each line below, so the test stops here if the option left it empty.
    ASSERT_TRUE(p.client.play);
    EXPECT_EQ(p.client.play->mode, "online");
    EXPECT_EQ(p.client.play->game, "snakes");
    EXPECT_EQ(p.client.play->players, 4);
    EXPECT_EQ(p.client.play->bet, 50);
    EXPECT_EQ(p.client.play->chips, "cash");
    // No --mode was given, so this is the value the parser fills in by itself.
    EXPECT_EQ(p.client.play->gameMode, "classic");

    p = Parse({"--play", "private", "--code", "0012345678", "--login", "9876543210", "1234"});
    ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run);
    // The code is kept as text: as a number, 0012345678 would lose its two leading zeros.
    EXPECT_EQ(p.client.play->code, "0012345678");
    EXPECT_EQ(p.client.play->login, (std::vector<std::string>{"9876543210", "1234"}));

    p = Parse({"--play", "private", "--create", "--players", "3", "--bet", "10", "--mode", "twogoti"});
    ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Run);
    EXPECT_TRUE(p.client.play->create);
    EXPECT_EQ(p.client.play->chips, "fun") << "free chips unless cash is asked for";
}

TEST(PlayOnlineOptions, RefuseWhatNoTableCanBe) {
    // Every row is a complete argument list, parsed on its own. The loop below does not see which
    // rule refused a row, so a new row should be wrong in one way only.
    const std::vector<std::vector<std::string>> wrong = {
        {"--play", "online", "--players", "3", "--bet", "10"},           // online tables seat 2 or 4
        {"--play", "online"},                                              // no bet
        {"--play", "online", "--bet", "0"},                                // no bet
        {"--play", "online", "--bet", "1.5"},                              // bets are whole amounts
        {"--play", "online", "--bet", "10", "--chips", "gold"},
        {"--play", "online", "--bet", "10", "--mode", "fast"},
        {"--play", "online", "--game", "snakes", "--bet", "10", "--mode", "quick"},  // snakes: classic only
        {"--play", "online", "--bet", "10", "--color", "blue"},
        {"--play", "online", "--bet", "10", "--create"},
        {"--play", "private", "--bet", "10"},                              // neither create nor code
        {"--play", "private", "--create"},                                 // no bet
        {"--play", "private", "--create", "--bet", "10", "--code", "123"}, // both
        {"--play", "private", "--code", "12a4"},
        {"--play", "private", "--code", "12345678901"},                    // eleven digits
        {"--play", "private", "--code", "123", "--bet", "10"},             // the table has its bet
        {"--play", "private", "--code", "123", "--login", "9876543210"},   // ID and PIN
        {"--play", "computer", "--bet", "10"},
        {"--bet", "10"},
    };
    for (const auto& args : wrong) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        auto p = Parse(args);
        EXPECT_EQ(p.kind, ParsedCommandLine::Kind::Exit);
        EXPECT_NE(p.exitCode, 0);
    }
}

}  // namespace
}  // namespace pellino::main
