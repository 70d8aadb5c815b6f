// Two scripted clients (on auto play) play a whole online game against the real pellino-server
// over loopback, each through its own hub connection. The money is checked in the server's
// database afterwards.
#include <gtest/gtest.h>

#include "server/LedgerCheck.h"
#include "server/games/OnlinePlayers.h"

using namespace pellino::testing::online;

TEST(OnlineGame, TwoClientsPlayAOneGotiGameToTheResultAndTheLedgerBalances) {
    ConfiguredServer configured;
    auto& server = *configured.server;
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<std::unique_ptr<Player>> players;
    SeatTwo(server, players);
    if (HasFatalFailure()) return;

    auto bothDone = [&] { return players[0]->Got("13") && players[1]->Got("13"); };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bothDone() && std::chrono::steady_clock::now() < end)
        for (auto& p : players) p->Pump();
    ASSERT_TRUE(bothDone());

    for (auto& p : players) {
        EXPECT_EQ(p->events.front()["Method"], "2");
        EXPECT_TRUE(p->Got("106"));
        EXPECT_TRUE(p->Got("108"));
        EXPECT_TRUE(p->Got("109"));
        EXPECT_EQ(p->events.back()["Method"], "13");
    }
    const json result = (*players[0]->Last("13"))["Data"];
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result, (*players[1]->Last("13"))["Data"]);
    EXPECT_EQ(result[0]["Rank"], 1);
    EXPECT_DOUBLE_EQ(result[0]["WinAmt"].get<double>(), 18.0);
    const std::string winner = result[0]["UserId"], loser = result[1]["UserId"];

    // The stop of the server is not awaited: the database already holds the settled game.
    const std::string db = server.Database();
    auto balance = [&](const std::string& user) {
        return QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins' AND user_id = " + user);
    };
    EXPECT_EQ(balance(winner), 10000 - 1000 + 1800);
    EXPECT_EQ(balance(loser), 10000 - 1000);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM house_ledger"), 200);
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM game_results WHERE win_rank = 1 AND won = 1800 AND user_id = " + winner), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'settled'"), 1);
}

TEST(OnlineGame, AServerKilledMidGameGivesEveryStakeBackAtTheNextStartAndNotesIt) {
    ConfiguredServer configured;
    auto& server = *configured.server;
    ASSERT_TRUE(server.Start()) << server.Error();
    std::vector<std::unique_ptr<Player>> players;
    SeatTwo(server, players);
    if (HasFatalFailure()) return;
    // The game starts (stakes taken), a few moves are played, and the process is killed.
    auto played = [&] { return players[0]->Got("109") && players[1]->Got("109"); };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!played() && std::chrono::steady_clock::now() < end)
        for (auto& p : players) p->Pump();
    ASSERT_TRUE(played());
    server.Kill();
    const std::string db = server.Database();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'running'"), 1);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins'"), 18000);
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);

    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM hands WHERE status = 'returned'"), 1);
    for (auto& p : players) {
        EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = 'Coins' AND user_id = " + p->userId), 10000);
        // Noted: a ledger row naming the restart, and the game in the player's history without a win.
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM ledger WHERE amount = 1000 AND reason = 'game stake returned (server restart)' "
                               "AND user_id = " + p->userId),
                  1);
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM game_results WHERE win_rank = 0 AND won = 0 AND bet = 1000 AND user_id = " + p->userId), 1);
    }
    EXPECT_EQ(QueryInt(db, pellino::server::test::HeldChipsSql("Coins")), 20000);
    EXPECT_EQ(QueryInt(db, "SELECT COALESCE(SUM(amount), 0) FROM house_ledger"), 0);
}
