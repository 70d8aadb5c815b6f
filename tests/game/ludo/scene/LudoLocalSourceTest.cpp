// The local source of Ludo turns without a screen: per-seat computer choosers and leaving seats.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ludo/LudoLocalSource.h"

namespace pellino::ludo {
namespace {

std::vector<rules::SeatSetup> Bots(int n) {
    std::vector<rules::SeatSetup> seats;
    for (int p = 0; p < n; ++p) seats.push_back({p, "u" + std::to_string(p), "", true});
    return seats;
}

// Records the sink's events as short words.
struct Log final : table::TurnSink {
    std::vector<std::string> events;
    std::vector<table::SeatLeft> left;
    void OnTurnStarted(const table::TurnStarted& t) override { events.push_back("turn" + std::to_string(t.Seat)); }
    void OnRolled(const table::RollResult& r) override { events.push_back("roll" + std::to_string(r.Dice)); }
    void OnMoved(const table::MoveResult& m) override { events.push_back("move" + std::to_string(m.PawnId)); }
    void OnSkipped(int s) override { events.push_back("skip" + std::to_string(s)); }
    void OnSeatLeft(const table::SeatLeft& l) override { left.push_back(l); }
    void OnGameEnded(const std::vector<gameui::LWinningDataModel>&) override { events.push_back("end"); }
};

TEST(LudoLocalSource, EachComputerSeatMovesWithItsOwnChooser) {
    pellino::rules::SeededRandom random(11);
    LudoLocalSource source(Bots(2), {}, random.AsFunction());
    // Seat 0 always asks for the highest pawn id it may move; seat 1 names a pawn that cannot move.
    std::vector<std::pair<int, int>> asked;
    source.SetChooser(0, [&](const rules::LudoMatch& m, std::span<const int> movable) {
        asked.emplace_back(*m.CurrentSeat(), static_cast<int>(movable.size()));
        return movable.back();
    });
    source.SetChooser(1, [](const rules::LudoMatch&, std::span<const int>) { return 99; });
    // PlayToEnd is the sink; the moves are followed through the observer.
    struct Moves final : table::GameObserver {
        std::vector<std::array<int, 4>> moves;
        void OnMove(int pos, int pawn, int from, int to) override { moves.push_back({pos, pawn, from, to}); }
    } observed;
    source.SetObserver(&observed);
    ASSERT_TRUE(table::PlayToEnd(source));
    ASSERT_FALSE(asked.empty());
    for (const auto& [seat, n] : asked) {
        EXPECT_EQ(seat, 0);
        EXPECT_GE(n, 1);
    }
    EXPECT_TRUE(source.IsGameOver());
    // Seat 1's chooser never names a movable pawn: it still moves (a movable pawn stands in).
    EXPECT_TRUE(std::any_of(observed.moves.begin(), observed.moves.end(), [](const auto& m) { return m[0] == 1; }));
}

TEST(LudoLocalSource, APlayerOnTheDeviceChoosesAndALeavingSeatOnTurnEndsItsTurn) {
    // Seat 0 is the device's player with two pawns out; seat 1 and 2 are computers.
    auto seats = Bots(3);
    seats[0].IsBot = false;
    seats[0].PawnPositions = {3, 9, -1, -1};
    LudoLocalSource source(seats, {}, [](int lo, int) { return lo; });
    Log log;
    source.SetSink(&log);
    source.RequestTurn();
    ASSERT_EQ(log.events.back(), "turn0");
    source.Roll(0, 2);
    EXPECT_EQ(log.events.back(), "roll2") << "two pawns may move: the source waits for the choice";
    ASSERT_TRUE(source.SuggestMove(0).has_value());
    source.Move(1, 0);  // not that seat's turn: refused
    EXPECT_EQ(log.events.back(), "roll2");
    source.Move(0, 1);
    EXPECT_EQ(log.events.back(), "move1");
    EXPECT_EQ(source.Match().Seat(0)->Pawns[1].Position, 11);

    source.RequestTurn();
    ASSERT_EQ(log.events.back(), "turn1");
    source.Leave(1);
    ASSERT_EQ(log.left.size(), 1u);
    EXPECT_TRUE(log.left[0].WasOnTurn);
    source.Roll(1, 3);
    EXPECT_EQ(log.events.back(), "turn1") << "a vacated seat rolls no more";
    source.RequestTurn();
    EXPECT_EQ(log.events.back(), "turn2");
    source.Leave(0);
    EXPECT_FALSE(log.left.back().WasOnTurn);
    EXPECT_TRUE(source.IsGameOver()) << "one player left";
    source.RequestTurn();
    EXPECT_EQ(log.events.back(), "end");
}

}  // namespace
}  // namespace pellino::ludo
