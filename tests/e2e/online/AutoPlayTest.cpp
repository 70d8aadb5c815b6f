// `--autoplay --exit-after-game` on games against the computer: the client plays the human seat
// through its own screen to the result and prints the one result line.
#include "TableFixture.h"

namespace pellino::testing {
namespace {

struct ComputerCase {
    const char* label;
    const char* game;
    int players;
    friend void PrintTo(const ComputerCase& c, std::ostream* os) { *os << c.label; }
};

class AutoPlayComputer : public ::testing::TestWithParam<ComputerCase> {};

TEST_P(AutoPlayComputer, PlaysTheHumanSeatToTheResultLine) {
    const ComputerCase& c = GetParam();
    TempDir data;
    ChildProcess client;
    ASSERT_TRUE(client.Start({PELLINO_CLIENT_BINARY, "--headless", "--data-dir", data.Path(), "--play", "computer",
                              "--game", c.game, "--players", std::to_string(c.players), "--seed", "7", "--time-scale",
                              "50", "--autoplay", "--exit-after-game"},
                             data.File("out"), data.File("err")));
    const auto code = client.Wait(120);
    ASSERT_TRUE(code) << "the game did not end";
    EXPECT_EQ(*code, 0) << client.Err();
    // Exactly one line on standard output, the result.
    const std::string out = client.Out();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    auto j = nlohmann::json::parse(out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << out;
    EXPECT_EQ(j.size(), 4u) << out;
    EXPECT_TRUE(j["room"].is_null()) << out;
    EXPECT_GE(j["rank"].get<int>(), 1) << out;
    EXPECT_LE(j["rank"].get<int>(), c.players) << out;
    EXPECT_EQ(j["amount"], 0) << out;
    EXPECT_EQ(j["players"], c.players) << out;
    // The human seat was played by taps on the dice (and, in Ludo, on pawns).
    const std::string err = client.Err();
    EXPECT_NE(err.find("autoplay: tap"), std::string::npos) << err;
    if (std::string(c.game) == "ludo") {
        EXPECT_NE(err.find("(Pawn)"), std::string::npos) << "no pawn was tapped";
    }
}

INSTANTIATE_TEST_SUITE_P(Games, AutoPlayComputer,
                         ::testing::Values(ComputerCase{"LudoTwo", "ludo", 2}, ComputerCase{"LudoFour", "ludo", 4},
                                           ComputerCase{"Snakes", "snakes", 3}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace pellino::testing
