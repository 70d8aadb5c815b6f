// Whole online games: separate `pellino --headless --autoplay --exit-after-game` clients at one
// real pellino-server, each playing its own seat through its own screens; the money is checked
// in the server's database afterwards (and the ledger's balance after every test, in the fixture).
#include <signal.h>

#include <cstdlib>

#include "TableFixture.h"

namespace pellino::testing {
namespace {

std::vector<std::string> Table(const std::string& game, int players, const std::string& mode = "classic") {
    std::vector<std::string> t = {"--play", "online", "--game", game, "--players", std::to_string(players),
                                  "--bet", "10", "--chips", "cash"};
    if (game == "ludo") t.insert(t.end(), {"--mode", mode});
    return t;
}

struct TableCase {
    const char* label;
    const char* game;
    int players;
    const char* mode;
    bool isLong = false;  // a whole four-seat game of a minute or more: run with PELLINO_LONG_TESTS=1
    friend void PrintTo(const TableCase& c, std::ostream* os) { *os << c.label; }
};

class WholeGames : public OnlineTables, public ::testing::WithParamInterface<TableCase> {};

// Each mode to its result: every client prints the same room and its own rank, the winner is
// paid the pot less the table charge, the house keeps the charge, the game history has it.
TEST_P(WholeGames, PlayedToTheResultAndPaidOut) {
    const TableCase& c = GetParam();
    if (c.isLong && std::getenv("PELLINO_LONG_TESTS") == nullptr)
        GTEST_SKIP() << "a four-seat game of a minute or more; run it with PELLINO_LONG_TESTS=1";
    for (int i = 0; i < c.players; ++i) AddSeat("seat" + std::to_string(i));
    ASSERT_FALSE(HasFailure());
    for (auto& s : seats_) Launch(*s, Table(c.game, c.players, c.mode));
    const auto codes = WaitAll();
    for (std::size_t i = 0; i < seats_.size(); ++i) EXPECT_EQ(codes[i], 0) << seats_[i]->name << " did not finish";
    ExpectSameTable();
    ExpectSettled("Coins", 10);
    EXPECT_EQ(Rows("game_results"), c.players);
    if (std::string(c.game) != "ludo") return;
    // The game ended at the right moment: the winner has exactly the mode's pawns home (all
    // four, one for "1 Goti", two for "2 Goti") on every client's board, and the last seat fewer.
    const int target = std::string(c.mode) == "quick" ? 1 : std::string(c.mode) == "twogoti" ? 2 : 4;
    std::string winner;
    for (auto& s : seats_)
        if (auto r = s->Result(); r && (*r)["rank"] == 1) winner = s->userId;
    for (auto& s : seats_) {
        const auto board = s->BoardAtResult();
        ASSERT_EQ(board.size(), seats_.size()) << s->name << " logged no board at the result";
        ASSERT_EQ(board.count(winner), 1u) << s->name << " logged no line for the winner " << winner;
        EXPECT_EQ(board.at(winner), target) << s->name << ": the winner's pawns home";
        int fewer = 0;
        for (const auto& [user, home] : board) fewer += home < target ? 1 : 0;
        EXPECT_GE(fewer, 1) << s->name << ": every seat reached the mode's goal before the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeGames,
                         ::testing::Values(TableCase{"TwoPlayerClassic", "ludo", 2, "classic"},
                                           TableCase{"FourPlayerOneGoti", "ludo", 4, "quick"},
                                           TableCase{"TwoPlayerOneGoti", "ludo", 2, "quick"},
                                           TableCase{"TwoPlayerTwoGoti", "ludo", 2, "twogoti"},
                                           TableCase{"SnakesAndLadders", "snakes", 2, "classic"},
                                           TableCase{"FourPlayerClassic", "ludo", 4, "classic", true},
                                           TableCase{"FourPlayerTwoGoti", "ludo", 4, "twogoti", true},
                                           TableCase{"FourPlayerSnakesAndLadders", "snakes", 4, "classic", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A private table: one client creates it and prints its code, another joins by that code.
TEST_F(OnlineTables, PrivateTableCreatedAndJoinedByCode) {
    Seat& host = AddSeat("host");
    Seat& guest = AddSeat("guest");
    ASSERT_FALSE(HasFailure());
    const std::string code = HostPrivateTable(host, 2, "quick");
    ASSERT_FALSE(code.empty());
    Launch(guest, {"--play", "private", "--code", code, "--chips", "cash"});
    const auto codes = WaitAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    ExpectSameTable();
    ExpectSettled("Coins", 10);
}

// Four friends at a private table: the host's code brings in three guests; classic Ludo.
TEST_F(OnlineTables, FourPlayerPrivateTable) {
    if (std::getenv("PELLINO_LONG_TESTS") == nullptr)
        GTEST_SKIP() << "a four-seat game of a minute or more; run it with PELLINO_LONG_TESTS=1";
    Seat& host = AddSeat("host");
    for (int i = 1; i <= 3; ++i) AddSeat("guest" + std::to_string(i));
    ASSERT_FALSE(HasFailure());
    const std::string code = HostPrivateTable(host, 4, "classic");
    ASSERT_FALSE(code.empty());
    for (std::size_t i = 1; i < seats_.size(); ++i) Launch(*seats_[i], {"--play", "private", "--code", code, "--chips", "cash"});
    const auto codes = WaitAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0}));
    ExpectSameTable();
    ExpectSettled("Coins", 10);
    EXPECT_EQ(Rows("game_results"), 4);
}

// A client killed in the middle of a game and started again on its data folder goes back into
// its running game (the server kept the seat) and plays it to the end.
TEST_F(OnlineTables, AClientKilledMidGameComesBackAndFinishes) {
    Seat& a = AddSeat("a");
    Seat& b = AddSeat("b");
    ASSERT_FALSE(HasFailure());
    const auto table = Table("ludo", 2, "quick");
    Launch(a, table);
    Launch(b, table);
    ASSERT_TRUE(Eventually([&] { return Rows("hands WHERE status = 'running'") == 1; }, 60)) << "the game did not start";
    b.process.Kill();
    Launch(b, table);
    const auto codes = WaitAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    ExpectSameTable();
    ExpectSettled("Coins", 10);
}

// Sent to the background (SIGUSR1: the application's pause) while the game goes on, and brought
// back (SIGUSR2: resume): the client resynchronises with the table and finishes the game.
TEST_F(OnlineTables, ABackgroundedClientResynchronisesOnResume) {
    Seat& a = AddSeat("a");
    Seat& b = AddSeat("b");
    ASSERT_FALSE(HasFailure());
    const auto table = Table("ludo", 2, "quick");
    Launch(a, table);
    Launch(b, table);
    ASSERT_TRUE(Eventually([&] { return Rows("hands WHERE status = 'running'") == 1; }, 60)) << "the game did not start";
    a.process.Signal(SIGUSR1);
    ASSERT_TRUE(Eventually([&] { return a.process.Err().find("application paused") != std::string::npos; }, 10));
    // Away long enough for the other seat to play on, short of the table's turn time.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    a.process.Signal(SIGUSR2);
    ASSERT_TRUE(Eventually([&] { return a.process.Err().find("application resumed") != std::string::npos; }, 10));
    const auto codes = WaitAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    ExpectSettled("Coins", 10);
    // Back in the foreground the client asked the table for its whole state.
    const std::string log = a.process.Err();
    const auto resumed = log.find("application resumed");
    EXPECT_NE(log.find("ON_APPLICATION_FOCUS", resumed), std::string::npos) << "no resynchronisation after the resume";
}

// A chat line (typed into the chat dialog) and an emoji (from the player dialog of the other
// seat) reach the other seat; the emoji costs its sender one chip, kept by the house.
TEST_F(OnlineTables, ChatAndEmojiReachTheOtherSeat) {
    Seat& a = AddSeat("a");
    Seat& b = AddSeat("b");
    ASSERT_FALSE(HasFailure());
    const auto table = Table("ludo", 2, "quick");
    Launch(a, table, {"--say", "good luck"});
    Launch(b, table, {"--emoji", "like"});
    const auto codes = WaitAll();
    EXPECT_EQ(codes, (std::vector<int>{0, 0}));
    EXPECT_NE(b.process.Err().find("autoplay: chat shown: good luck"), std::string::npos) << "b never showed the line";
    EXPECT_NE(a.process.Err().find("autoplay: chat shown: good luck"), std::string::npos) << "a never saw its own line";
    EXPECT_NE(a.process.Err().find("autoplay: emoji shown"), std::string::npos) << "a never showed the emoji";
    EXPECT_EQ(QueryInt("SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE reason = 'emoji' AND user_id = " + b.userId), -Cents);
    EXPECT_EQ(Rows("ledger WHERE reason = 'emoji' AND user_id = " + a.userId), 0);
}

// The server killed in the middle of a game: at its next start the running game is settled by
// returning every stake, so no chip is lost; the clients end without a result.
TEST_F(OnlineTables, AServerKilledMidGameReturnsEveryStakeOnRestart) {
    Seat& a = AddSeat("a");
    Seat& b = AddSeat("b");
    ASSERT_FALSE(HasFailure());
    const auto table = Table("ludo", 2, "classic");
    Launch(a, table);
    Launch(b, table);
    ASSERT_TRUE(Eventually([&] { return Rows("hands WHERE status = 'running'") == 1; }, 60)) << "the game did not start";
    EXPECT_EQ(Balance(a, "Coins"), (WelcomeChips - 10) * Cents);
    const std::string address = server_->Address();
    server_->Kill();
    ASSERT_TRUE(server_->Start(address)) << server_->Error();
    EXPECT_EQ(Rows("hands WHERE status = 'returned'"), 1);
    EXPECT_EQ(Rows("hands WHERE status = 'running'"), 0);
    EXPECT_EQ(Balance(a, "Coins"), WelcomeChips * Cents);
    EXPECT_EQ(Balance(b, "Coins"), WelcomeChips * Cents);
    // The clients cannot finish a game that no longer exists: each ends with a reason, or is
    // still waiting for its table when the test stops it.
    for (auto* s : {&a, &b}) {
        const auto code = s->process.Wait(30);
        if (code) {
            EXPECT_NE(*code, 0) << s->name << " reported a result of a game that was called off";
            EXPECT_NE(s->process.Err().find("pellino: --exit-after-game: "), std::string::npos) << s->name << " gave no reason";
        }
        EXPECT_FALSE(s->Result()) << s->name;
    }
}

}  // namespace
}  // namespace pellino::testing
