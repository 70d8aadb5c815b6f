// The game's own rules as they play out through the controller, the seats'
// dice and the pawns: entering on a six, the extra roll that only a usable
// six gives, the exact finish on cell 100, the third six and the result.
#include <gtest/gtest.h>

#include <map>

#include "SnakesSceneFixture.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/snakes/SCell.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SHomePanel.h"
#include "game/snakes/SPinPositionPanel.h"

namespace pellino::snakes::testing {
namespace {

// Tolerance in seconds for comparing event times: one millisecond, far below the shortest delay
// checked here (0.1 s).
constexpr double kEps = 1e-3;

// A local two-player game with the pawns already on the board, run up to the first turn, which is
// a's. The arguments are position indexes, so Table(93, 40) puts a on cell 94 and b on cell 41.
struct Table {
    Table(int a, int b) {
        s.Store(app::GameType::LOCAL, {{"a", 0, false, "Anu", a}, {"b", 2, false, "Ben", b}}, 2);
        s.Start(1);
        s.RunToFirstTurn();
    }
    SnakesScene s;
};

TEST(SnakesRulesFlowTest, WaitingPawnNeedsASixAndTheSixRollsAgain) {
    SnakesScene s;
    s.Store(app::GameType::LOCAL, {{"a", 0, false}, {"b", 2, false}}, 2);
    s.Start(1);
    s.RunToFirstTurn();
    EXPECT_TRUE(s.game->defaultPinPosition->IsActive());
    // Neither pawn is on the board, so each number from 1 to 5 must be wasted. The turn passes
    // every time, and the loop therefore tries both players.
    for (int d = 1; d <= 5; ++d) {
        const int turns = s.Count("turn");
        const std::string who = s.game->CurrentTurn->UserId;
        const double rolledAt = s.Now();
        s.Roll(d);
        ASSERT_TRUE(s.RunTurns());
        EXPECT_EQ(s.Count("move"), 0) << d;
        EXPECT_EQ(s.PawnOf(who)->Position(), -1);
        EXPECT_NE(s.game->CurrentTurn->UserId, who) << "no move, the turn passes";
        // The roll animation, then 0.5 s.
        EXPECT_NEAR(s.Last("turn")->At - s.Last("roll")->At, 0.5, kEps);
        EXPECT_GT(s.Last("roll")->At, rolledAt);
        EXPECT_EQ(s.Count("turn"), turns + 1);
    }
    // Who is on turn after five passes is read from the game rather than assumed. The six must
    // move that player's pawn to index 0 and leave the turn with them.
    const std::string who = s.game->CurrentTurn->UserId;
    s.Roll(6);
    ASSERT_TRUE(s.RunTurns());
    EXPECT_EQ(s.PawnOf(who)->Position(), 0);
    EXPECT_EQ(s.game->CurrentTurn->UserId, who);
    EXPECT_TRUE(s.game->defaultPinPosition->IsActive()) << "the other pawn still waits";
    s.Roll(2);  // no extra roll for a two
    ASSERT_TRUE(s.RunTurns());
    EXPECT_NE(s.game->CurrentTurn->UserId, who);
    // The two passed the turn to the other player, whose pawn still waits. This six brings it in,
    // so the start area has nobody left to hold.
    s.Roll(6);
    ASSERT_TRUE(s.RunTurns());
    EXPECT_FALSE(s.game->defaultPinPosition->IsActive()) << "the last waiting pawn entered";
}

TEST(SnakesRulesFlowTest, SixFromNinetyFourFinishesWithoutAnExtraRollAndEndsTheGame) {
    Table t(93, 40);
    t.s.Roll(6);
    // The game ends here, so no further turn would come; the wait is for the result dialog
    // instead.
    ASSERT_TRUE(t.s.h.GetEngine().RunFastUntil([&] { return t.s.dialogOpened; }, 10.0));
    EXPECT_EQ(t.s.PawnOf("a")->Position(), 99);
    EXPECT_TRUE(t.s.PawnOf("a")->IsWin());
    EXPECT_EQ(t.s.Seat("a")->State(), app::PlayerState::WIN);
    EXPECT_EQ(t.s.Seat("a")->Rank(), 1);
    ASSERT_EQ(t.s.dialogRows.size(), 2u);
    EXPECT_EQ(t.s.dialogRows[0].UserId, "a");
    EXPECT_EQ(t.s.dialogRows[0].Rank, 1);
    EXPECT_EQ(t.s.dialogRows[1].UserId, "b");
    EXPECT_EQ(t.s.dialogRows[1].Rank, 2);  // no rank: the table's player count
    // The dialog opens at the next turn decision, 0.1 s after the landing.
    EXPECT_NEAR(t.s.Last("end")->At - t.s.Last("move")->At, 6 * 0.27 + 0.1, kEps);
    const Event* rank = t.s.Last("rank");
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->A, 1);
}

TEST(SnakesRulesFlowTest, OvershootingSixIsNotPlayedAndGivesNoExtraRoll) {
    // From 94 a six would reach index 100, one past the last cell at 99, so the roll cannot be
    // used. The turn then passes after the same 0.5 s as any roll without a move.
    Table t(94, 40);
    t.s.Roll(6);
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(t.s.Count("move"), 0);
    EXPECT_EQ(t.s.PawnOf("a")->Position(), 94);
    EXPECT_EQ(t.s.game->CurrentTurn->UserId, "b");
    // The six must not be remembered once the turn has passed, or b could be credited with it.
    EXPECT_FALSE(t.s.game->IsPlayerGet6());
    EXPECT_NEAR(t.s.Last("turn")->At - t.s.Last("roll")->At, 0.5, kEps);
}

TEST(SnakesRulesFlowTest, ExactRollReachesCellHundredFromAnyDistance) {
    for (int d = 1; d <= 5; ++d) {
        // A fresh table for each distance, since each one ends its game. For d = 1 the pawn starts
        // at 98, for d = 5 at 94, and both land on 99.
        Table t(99 - d, 40);
        t.s.Roll(d);
        ASSERT_TRUE(t.s.h.GetEngine().RunFastUntil([&] { return t.s.dialogOpened; }, 10.0)) << d;
        EXPECT_EQ(t.s.PawnOf("a")->Position(), 99);
    }
}

TEST(SnakesRulesFlowTest, ThirdSixInARowIsForfeitedAndTheTurnPasses) {
    // Cell 31 (index 30) is a ladder foot on level 0; start a little later.
    Table t(11, 40);
    t.s.Roll(6);  // 11 -> 17
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(t.s.game->CurrentTurn->UserId, "a");
    EXPECT_EQ(t.s.game->Player6Count(), 1);
    const int at = t.s.PawnOf("a")->Position();
    t.s.Roll(6);
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(t.s.game->CurrentTurn->UserId, "a");
    EXPECT_EQ(t.s.game->Player6Count(), 2);
    // Compared by inequality, not by a fixed cell, so the check holds even if the second landing
    // is moved on by a ladder or a snake.
    const int after2 = t.s.PawnOf("a")->Position();
    EXPECT_NE(after2, at);
    const int moves = t.s.Count("move");
    t.s.Roll(6);
    ASSERT_TRUE(t.s.RunTurns());
    EXPECT_EQ(t.s.Count("move"), moves) << "the third six is not played";
    EXPECT_EQ(t.s.PawnOf("a")->Position(), after2);
    EXPECT_EQ(t.s.game->CurrentTurn->UserId, "b");
    // The count goes back to 0 with the pass, so b starts without a's sixes.
    EXPECT_EQ(t.s.game->Player6Count(), 0);
    EXPECT_NEAR(t.s.Last("turn")->At - t.s.Last("roll")->At, 0.5, kEps);
}

TEST(SnakesRulesFlowTest, ComputerSeatRollsByItselfHalfASecondAfterItsTurn) {
    SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"me", 0, false, "Me", 50}, {"cpu", 2, true, "Cpu", 40}}, 2, 0, "me");
    s.Start(4);
    s.RunToFirstTurn();
    EXPECT_EQ(s.game->CurrentTurn->UserId, "me");
    EXPECT_TRUE(s.Seat("me")->IsMine());
    EXPECT_FALSE(s.Seat("cpu")->diceController->Interactable());
    s.Roll(1);  // 51 -> 52: nothing there on level 0
    ASSERT_TRUE(s.RunTurns());
    ASSERT_EQ(s.game->CurrentTurn->UserId, "cpu");
    const double turnAt = s.Last("turn")->At;
    // The player's own roll is already recorded, so Last("roll") is not null here; the wait ends
    // when the newest roll belongs to seat 2.
    ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return s.Last("roll")->Pos == 2; }, 5.0));
    const double rollDuration = s.Seat("cpu")->diceController->RollDuration();
    // The roll event is recorded when the dice comes to rest, so the 0.5 s pause and the full roll
    // animation both lie between it and the turn.
    EXPECT_NEAR(s.Last("roll")->At - turnAt, 0.5 + rollDuration, kEps);
}

}  // namespace
}  // namespace pellino::snakes::testing

namespace pellino::snakes::testing {
namespace {

TEST(SnakesRulesFlowTest, VacatedSeatLeavesTheBoardAndTheTurnOrder) {
    SnakesScene s;
    s.Store(app::GameType::LOCAL, {{"a", 0, false, "Anu", 10}, {"b", 1, false, "Ben", 20}, {"c", 2, false, "Cy", 30}},
            3);
    s.Start(1);
    s.RunToFirstTurn();
    // Taken before the seat is vacated, because looking the pawn up by its player may not work
    // afterwards.
    table::Pawn& pawn = *s.PawnOf("b");
    ASSERT_EQ(s.game->Path[20]->PawnCount(), 1);
    s.game->StandUpPlayerResponse({"b", 1});
    EXPECT_EQ(s.game->Path[20]->PawnCount(), 0);
    EXPECT_FALSE(pawn.ActiveSelf());
    // The seat may no longer be found under b's id, in which case home position 1 is used.
    EXPECT_FALSE(s.game->GetHomePanel(s.Seat("b") ? s.Seat("b")->HomePosition() : 1)->IsNamePlateShown());
    // a plays, then c: b is skipped.
    s.Roll(1);
    ASSERT_TRUE(s.RunTurns());
    EXPECT_EQ(s.game->CurrentTurn->UserId, "c");
}

}  // namespace
}  // namespace pellino::snakes::testing

namespace pellino::snakes::testing {
namespace {

TEST(SnakesRulesFlowTest, VacatingTheSeatOnTurnDropsItsRollAndTheNextSeatPlays) {
    // Three computer seats: the first turn is a's, whose roll is due 0.5 s later.
    SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"a", 0}, {"b", 1}, {"c", 2}}, 3);
    s.Start(4);
    s.RunToFirstTurn();
    ASSERT_EQ(s.game->CurrentTurn->UserId, "a");
    // Counted before the seat is vacated, while a's automatic roll is still pending. If that roll
    // were played after all, the count would grow.
    const int rolls = s.Count("roll");
    s.game->StandUpPlayerResponse({"a", 0});
    // The turn has to move on without a roll to trigger it; otherwise the game would stand still
    // with an empty seat on turn.
    ASSERT_TRUE(s.RunTurns()) << "a local game goes on after the seat on turn is vacated";
    EXPECT_EQ(s.Count("roll"), rolls) << "the vacated seat's pending roll is dropped";
    EXPECT_EQ(s.game->CurrentTurn->UserId, "b");
    // b leaves too: c is the only player left and the result lists only c.
    s.game->StandUpPlayerResponse({"b", 1});
    ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return s.dialogOpened; }, 10.0));
    ASSERT_EQ(s.dialogRows.size(), 1u);
    EXPECT_EQ(s.dialogRows[0].UserId, "c");
}

TEST(SnakesRulesFlowTest, OnlineMoveWalksTheServersCellsAndAppliesTheLocalSnake) {
    SnakesScene s;
    s.Store(app::GameType::ONLINE, {}, 2);
    s.Start(1);
    // The level is set to 0 explicitly because the walk below depends on that board's snake at
    // cell 22.
    app::TableInfoModel table = s.game->tableInfo;
    table.Level = 0;
    s.game->SetTableStructure(table);
    std::vector<app::LPlayerData> players(2);
    players[0].UserId = "a";
    players[0].Pos = 0;
    players[0].state = app::PlayerState::ACTIVE;
    players[0].PawnData = {{0, 19}};
    players[1].UserId = "b";
    players[1].Pos = 1;
    players[1].state = app::PlayerState::ACTIVE;
    players[1].PawnData = {{0, -1}};
    s.game->SetPlayersData(players);
    table::Pawn& pawn = *s.PawnOf("a");
    ASSERT_EQ(pawn.Position(), 19);
    // A tap asking for two steps is tried first and given a second to take effect. The pawn must
    // stay at 19, since an online pawn moves on the server's event.
    s.game->OnPawnClick(pawn, 2);  // the server moves pawns, not a tap
    s.h.Advance(1.0);
    EXPECT_EQ(pawn.Position(), 19);
    // The server's turn and roll come first; its move then names the walk.
    table::LTurnModel turn;
    turn.UserId = "a";
    turn.DiceNumber = 2;
    turn.SetTimer = true;
    s.game->SetPlayerTurn(turn);
    s.game->OnDiceRollResponse({"a", 0, 2});
    table::PawnClickData move;
    move.UserId = "a";
    move.FromPos = 19;
    // 19 plus the roll of 2 is 21, so the walk fits both the turn's number and the pawn's place.
    // The event names no slide; the drop to index 1 comes from the board on the device.
    move.ToPos = 21;  // cell 22: level 0's first snake head
    s.game->SetMovePawnData(move);
    s.h.Advance(0.5);  // the dice animation
    // The two steps take 0.54 s; the rest of the time leaves room for the slide before the
    // position is read.
    s.h.Advance(2 * 0.27 + 1.0 + 0.2);
    EXPECT_EQ(pawn.Position(), 1);
    EXPECT_EQ(s.Count("turn"), 1) << "online turns come from the server";
    EXPECT_EQ(std::count(s.sounds.begin(), s.sounds.end(), app::AUDIO::SNAKE_BITE), 1) << "the local snake slides";
}

}  // namespace
}  // namespace pellino::snakes::testing

namespace pellino::snakes::testing {
namespace {

TEST(SnakesRulesFlowTest, DiceAreDrawnOncePerTurnFromTheWeightedLists) {
    SnakesScene s;
    s.Store(app::GameType::COMPUTER, {{"a", 0}, {"b", 1}, {"c", 2}}, 3);
    s.Start(8);
    // A game may be won before 40 turns are reached, so either ending will do. The checks below
    // compare the recorded events with the game's own counts and do not depend on how many turns
    // there were.
    ASSERT_TRUE(s.h.GetEngine().RunFastUntil([&] { return s.Count("turn") >= 40 || s.rec->ended; }, 3600.0));
    // Turns per seat as the recorder saw them, to be compared with the controller's own
    // statistics.
    std::map<int, int> turns;
    for (const auto& e : s.rec->events)
        if (e.What == "turn") {
            ++turns[e.Pos];
            EXPECT_GE(e.A, 1);
            EXPECT_LE(e.A, 6);
        }
    const auto& stats = s.game->TurnSixCountList();
    ASSERT_EQ(stats.size(), 3u);
    for (const auto& d : stats) {
        // The statistics are kept by user id and the events by seat number, so the id is turned
        // into its seat before the counts are compared.
        const int pos = s.Seat(d.UserId)->Position();
        EXPECT_EQ(d.TurnCount, turns[pos]) << d.UserId;
        EXPECT_LE(d.SixCount, d.TurnCount);
    }
    // Every roll shows the number fixed for its turn.
    int lastTurnDice = 0;
    // Events are in the order they happened, so the newest turn seen is the one a roll belongs to.
    // A number drawn again at the roll would differ from the turn's sooner or later.
    for (const auto& e : s.rec->events) {
        if (e.What == "turn") lastTurnDice = e.A;
        if (e.What == "roll") {
            EXPECT_EQ(e.A, lastTurnDice);
        }
    }
}

}  // namespace
}  // namespace pellino::snakes::testing
