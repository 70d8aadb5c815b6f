// Whole computer games through the real controller, seats, dice and pawns on
// the virtual clock: they must reach the result dialog with a consistent board.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "SnakesSceneFixture.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/snakes/SGameController.h"

namespace pellino::snakes::testing {
namespace {

struct GameCase {
    int players;
    std::uint64_t seed;
};

class SnakesWholeGameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(SnakesWholeGameTest, ComputerGameReachesTheResultDialog) {
    const GameCase c = GetParam();
    SnakesScene s;
    ASSERT_NE(s.game, nullptr);
    std::vector<PlayerSpec> players;
    const int positions2[] = {0, 2};
    for (int i = 0; i < c.players; ++i)
        players.push_back({"bot" + std::to_string(i), c.players == 2 ? positions2[i] : i, true});
    s.Store(app::GameType::COMPUTER, players, c.players);
    s.Start(c.seed);
    ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return s.dialogOpened; }, 4 * 3600.0));

    // Ranks 1..n, each once, the unranked seat last with the table's player count.
    ASSERT_EQ(static_cast<int>(s.dialogRows.size()), c.players);
    for (int i = 0; i < c.players; ++i) EXPECT_EQ(s.dialogRows[static_cast<std::size_t>(i)].Rank, i + 1);
    // Every finished seat's pawn stands on cell 100; the last one never got there.
    int onHundred = 0;
    for (auto* seat : s.game->GetPlayers())
        if (seat->Pawns.front()->Position() == 99 && seat->Pawns.front()->IsWin()) ++onHundred;
    EXPECT_EQ(onHundred, c.players - 1);

    // The event trace follows the rules: a move starts at the pawn's cell and,
    // except when entering, ends the roll's number of cells further on; a
    // slide starts where the move ended and is the level's snake or ladder.
    std::map<int, int> at;  // seat -> cell
    int lastRoll = 0;
    for (const Event& e : s.rec->events) {
        if (e.What == "start") for (const auto& seat : s.rec->seats) at[seat.Pos] = -1;
        if (e.What == "roll") lastRoll = e.A;
        if (e.What == "move") {
            EXPECT_EQ(e.A, at[e.Pos]);
            if (e.A == -1) {
                EXPECT_EQ(lastRoll, 6);
                EXPECT_EQ(e.B, 0);
            } else {
                EXPECT_EQ(e.B, e.A + lastRoll);
                EXPECT_LE(e.B, 99);
            }
            at[e.Pos] = e.B;
        }
        if (e.What == "slide") {
            EXPECT_EQ(e.A, at[e.Pos]);
            at[e.Pos] = e.B;
            EXPECT_EQ(e.Kind == "snake", e.B < e.A);
        }
    }
    EXPECT_FALSE(s.left);  // the dialog waits for the player
}

INSTANTIATE_TEST_SUITE_P(Players, SnakesWholeGameTest,
                         ::testing::Values(GameCase{2, 7}, GameCase{4, 11}, GameCase{3, 5}));

TEST(SnakesWholeGameTest, SameSeedPlaysTheSameGame) {
    auto play = [](std::uint64_t seed) {
        SnakesScene s;
        s.Store(app::GameType::COMPUTER, {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}}, 4);
        s.Start(seed);
        s.h.GetEngine().RunFastUntil([&] { return s.dialogOpened; }, 4 * 3600.0);
        std::vector<std::tuple<std::string, int, int, int>> trace;
        for (const auto& e : s.rec->events) trace.emplace_back(e.What, e.Pos, e.A, e.B);
        return trace;
    };
    const auto first = play(99);
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, play(99));
    EXPECT_NE(first, play(100));
}

TEST(SnakesWholeGameTest, LargeSimulationFramesPlayTheSameGameAsSmallOnes) {
    // Whole-game simulations run one-second frames; every timing fires inside
    // the frame at its exact time, so the trace (with its times) is the same.
    auto play = [](bool large) {
        SnakesScene s;
        s.Store(app::GameType::COMPUTER, {{"a", 0}, {"b", 2}}, 2);
        s.Start(17);
        if (large) s.h.GetEngine().SimulateUntil([&] { return s.dialogOpened; }, 4 * 3600.0, 1.0, true);
        else s.h.GetEngine().RunFastUntil([&] { return s.dialogOpened; }, 4 * 3600.0);
        std::vector<std::tuple<std::string, int, int, int, long>> trace;
        for (const auto& e : s.rec->events) trace.emplace_back(e.What, e.Pos, e.A, e.B, std::lround(e.At * 1000));
        return trace;
    };
    const auto small = play(false);
    ASSERT_FALSE(small.empty());
    EXPECT_EQ(std::get<0>(small.back()), "end");
    EXPECT_EQ(small, play(true));
}

}  // namespace
}  // namespace pellino::snakes::testing
