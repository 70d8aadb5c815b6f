/*
 * Plays Ludo tables through the same requests a client sends and judges them by the messages they
 * send back, the match state and the ledger. The fixture records outgoing messages in sent, feeds
 * scripted rolls from dice and holds the clock in now, which moves only when a test advances it
 * and passes it to Tick. A test sets dice before it makes and seats a table, because a turn's
 * number is already drawn when the turn is announced. Most money checks rest on a bet of 1000 for
 * each of two players, with 200 of the pot going to the house.
 */
#include <algorithm>

#include "TableFixture.h"

namespace pellino::server::games::test {
namespace {

namespace lr = ludo::rules;

// Gives the position of the first occurrence, or -1 when the code was not sent. The first one
// matters because codes such as SET_PLAYER_TURN recur throughout a game.
std::ptrdiff_t IndexOf(const std::vector<LEventCode>& codes, LEventCode code) {
    auto it = std::find(codes.begin(), codes.end(), code);
    return it == codes.end() ? -1 : it - codes.begin();
}

struct LudoTableTest : TableFixture {
    // Plays the game out: the player on turn rolls, then tries its pawns in order until one moves
    // (the refused tries change nothing). Returns the number of moves made.
    int PlayOut(LudoTable& table) {
        int moves = 0;
        // The step limit turns a game that never finishes into a failed Phase::Over check in the
        // caller instead of a test that hangs.
        for (int step = 0; step < 20000 && table.State() == GameTable::Phase::Playing; ++step) {
            const UserKey user = Current(table);
            if (table.Match()->Phase() == lr::MatchPhase::WaitingRoll) {
                Request(table, user, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", std::to_string(table.Match()->PendingDice())}});
                continue;
            }
            const int diceNumber = table.Match()->PendingDice();
            // A refused click sends nothing, so a longer sent list is the sign that the pawn
            // moved. The loop must stop there, because the move may have passed the turn, drawn a
            // new roll or ended the game.
            for (int pawn = 0; pawn < lr::PawnsPerSeat; ++pawn) {
                const std::size_t before = sent.size();
                Click(table, user, pawn, diceNumber);
                if (sent.size() != before) {
                    ++moves;
                    break;
                }
            }
        }
        return moves;
    }
};

TEST_F(LudoTableTest, TwoPlayerGameIsPlayedToTheWinnerAndPaidInOrder) {
    auto table = Make(Settings());
    Seat(*table);
    // The lower bound shows that the game was really played with pawn moves and did not end early
    // for another reason.
    EXPECT_GT(PlayOut(*table), 20);
    ASSERT_EQ(table->State(), GameTable::Phase::Over);

    const auto* result = Last(A, LEventCode::SET_WINNER);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Data.size(), 2u);
    const Json& first = result->Data[0];
    const Json& second = result->Data[1];
    EXPECT_EQ(first["Rank"], 1);
    EXPECT_EQ(second["Rank"], 2);
    EXPECT_DOUBLE_EQ(first["WinAmt"].get<double>(), 18.0);  // pot 20 less the 10 % table charge
    EXPECT_DOUBLE_EQ(second["WinAmt"].get<double>(), 0.0);
    const UserKey winner = std::stoll(first["UserId"].get<std::string>());
    const UserKey loser = winner == A ? B : A;
    ASSERT_TRUE(Last(B, LEventCode::SET_WINNER));
    EXPECT_EQ(Last(B, LEventCode::SET_WINNER)->Data, result->Data);

    // The ledger counts in hundredths, so the bet of 10 is 1000 and the pot 2000. The house keeps
    // 200 and the winner gets 1800, ending at 10800, while the loser stays at 9000.
    EXPECT_EQ(store->BalanceOf(winner).Coins, 10000 - 1000 + 1800);
    EXPECT_EQ(store->BalanceOf(loser).Coins, 10000 - 1000);
    EXPECT_EQ(store->HouseBalance(Currency::Coins), 200);
    EXPECT_EQ(LedgerTotal(), issued);
    auto history = store->GameHistory(winner, "TWO_PLAYER");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].Rank, 1);
    EXPECT_EQ(history[0].Won, 1800);
    EXPECT_EQ(history[0].Bet, 1000);
    ASSERT_EQ(store->GameHistory(loser, "TWO_PLAYER").size(), 1u);
    EXPECT_TRUE(store->RunningHands().empty());
    // Leaderboard points by rank for the month the game ended in.
    const auto board = store->Leaderboard("2025-12", 10);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].User, winner);
    EXPECT_EQ(board[0].Points, 10);
    EXPECT_EQ(board[1].Points, 5);

    // The order is part of the contract with the client: the table comes first, players and the
    // game start come before the first turn, and nothing follows the result.
    for (UserKey user : {A, B}) {
        auto codes = CodesTo(user);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), LEventCode::TABLE_INFO);
        EXPECT_LT(IndexOf(codes, LEventCode::SET_PLAYER_DATA), IndexOf(codes, LEventCode::SET_PLAYER_TURN));
        EXPECT_LT(IndexOf(codes, LEventCode::GAME_HAND_ID), IndexOf(codes, LEventCode::SET_WINNER));
        EXPECT_LT(IndexOf(codes, LEventCode::GAME_START_RESPONSE), IndexOf(codes, LEventCode::SET_PLAYER_TURN));
        EXPECT_EQ(codes.back(), LEventCode::SET_WINNER);
    }
    // Every seat sees every roll and every move.
    auto count = [&](UserKey u, LEventCode c) {
        const auto codes = CodesTo(u);
        return std::count(codes.begin(), codes.end(), c);
    };
    EXPECT_EQ(count(A, LEventCode::ON_DICE_ROLL_RESPONSE), count(B, LEventCode::ON_DICE_ROLL_RESPONSE));
    EXPECT_EQ(count(A, LEventCode::ON_PAWN_CLICK_RESPONSE), count(B, LEventCode::ON_PAWN_CLICK_RESPONSE));
    // Requests after the end change nothing.
    const std::size_t before = sent.size();
    Request(*table, winner, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "6"}});
    EXPECT_EQ(sent.size(), before);
}

// Pairs a game mode with the number of pawns that must be home to win it.
struct ModeCase {
    const char* Mode;
    int PawnsHome;
};

struct LudoTableModeTest : LudoTableTest, ::testing::WithParamInterface<ModeCase> {};

TEST_P(LudoTableModeTest, GameEndsWhenTheModesPawnCountIsHome) {
    auto table = Make(Settings(GetParam().Mode));
    Seat(*table);
    PlayOut(*table);
    ASSERT_EQ(table->State(), GameTable::Phase::Over);
    const auto* result = Last(A, LEventCode::SET_WINNER);
    ASSERT_TRUE(result);
    const std::string winner = result->Data[0]["UserId"];
    // The winner must have exactly the mode's count, since the game has to stop on the deciding
    // pawn: QUICK ends with one home, not four. Every other seat must have fewer, or the game
    // should have ended sooner.
    for (const auto& seat : table->Match()->Seats()) {
        const auto home = std::count_if(seat.Pawns.begin(), seat.Pawns.end(), [](const lr::PawnState& p) { return p.IsWin; });
        if (seat.UserId == winner) EXPECT_EQ(home, GetParam().PawnsHome) << GetParam().Mode;
        else EXPECT_LT(home, GetParam().PawnsHome) << GetParam().Mode;
    }
    EXPECT_EQ(LedgerTotal(), issued);
}

// The mode string becomes the suffix of the test's name, so it must be unique and hold only
// characters GoogleTest accepts there, which rules out spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Modes, LudoTableModeTest,
                         ::testing::Values(ModeCase{"CLASSIC", 4}, ModeCase{"QUICK", 1}, ModeCase{"TWOGOTI", 2}),
                         [](const auto& info) { return std::string(info.param.Mode); });

TEST_F(LudoTableTest, RequestsOutOfTurnForAnotherPawnOrAnotherRollChangeNothing) {
    // Both numbers go to A: the six brings a pawn out and earns another turn, and the three is
    // used in that turn.
    dice = {6, 3};
    auto table = Make(Settings());
    Seat(*table);
    ASSERT_EQ(Current(*table), A);  // the lowest seat starts
    const auto* turn = Last(A, LEventCode::SET_PLAYER_TURN);
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->Data["UserId"], std::to_string(A));
    // The player on turn is told the number before rolling, while the other seat gets 0 in the
    // same message, so a roll cannot be known early across the table.
    EXPECT_EQ(turn->Data["DiceNumber"], 6);
    // The other seat learns the number only with the roll.
    ASSERT_TRUE(Last(B, LEventCode::SET_PLAYER_TURN));
    EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["UserId"], std::to_string(A));
    EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 0);
    EXPECT_EQ(turn->Data["SetTimer"], true);
    EXPECT_EQ(turn->Data["TableActionTime"], 15);
    EXPECT_EQ(turn->Data["ActionTime"], 15);

    // Runs one request and checks that no message went out and that neither the phase nor seat 0's
    // pawns changed. The const auto pawns is a copy on purpose: a reference would follow the table
    // and hide a move.
    auto unchanged = [&](auto&& request, const char* what) {
        const std::size_t before = sent.size();
        const auto pawns = table->Match()->Seat(0)->Pawns;
        const auto phase = table->Match()->Phase();
        request();
        EXPECT_EQ(sent.size(), before) << what;
        EXPECT_EQ(table->Match()->Phase(), phase) << what;
        for (int i = 0; i < lr::PawnsPerSeat; ++i)
            EXPECT_EQ(table->Match()->Seat(0)->Pawns[static_cast<std::size_t>(i)].Position, pawns[static_cast<std::size_t>(i)].Position) << what;
    };
    unchanged([&] { Request(*table, B, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "6"}}); }, "roll out of turn");
    // The number is the right one, but the match still waits for the roll, so the phase alone must
    // refuse the click.
    unchanged([&] { Click(*table, A, 0, 6); }, "click before the roll");

    Request(*table, A, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "1"}});  // the client's number is not used
    const auto* roll = Last(B, LEventCode::ON_DICE_ROLL_RESPONSE);
    ASSERT_TRUE(roll);
    EXPECT_EQ(roll->Data["DiceNumber"], 6);
    EXPECT_EQ(roll->Data["UserId"], std::to_string(A));
    ASSERT_TRUE(Last(A, LEventCode::PAWN_SELECTION_TIMER));
    EXPECT_EQ(Last(A, LEventCode::PAWN_SELECTION_TIMER)->Data["IsJoiner"], false);

    unchanged([&] { Request(*table, A, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "6"}}); }, "second roll");
    unchanged([&] { Click(*table, B, 0, 6); }, "click by the other seat");
    // The click must name the pending roll. Five does not match the six just rolled, so a late
    // click meant for an earlier roll cannot move a pawn.
    unchanged([&] { Click(*table, A, 0, 5); }, "stale roll");
    unchanged([&] { Click(*table, A, 7, 6); }, "no such pawn");
    unchanged([&] { Request(*table, A, LEventCode::ON_PAWN_CLICK, Json{{"Index", "zero"}, {"DiceNumber", "6"}}); }, "bad index");

    Click(*table, A, 0, 6);
    const auto* move = Last(B, LEventCode::ON_PAWN_CLICK_RESPONSE);
    ASSERT_TRUE(move);
    // Position -1 is home and 0 is the first square. The six is used up by bringing the pawn out,
    // so it lands on 0 and not further on.
    EXPECT_EQ(move->Data, (Json{{"UserId", std::to_string(A)}, {"Index", 0}, {"DiceNumber", 6}, {"FromPos", -1}, {"ToPos", 0}}));
    // A six gives another turn.
    ASSERT_EQ(Current(*table), A);
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 3);
    EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 0);

    Request(*table, A, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "3"}});
    // Pawn 0 can use the three, so the table waits for a choice, but pawn 1 is still at home and
    // needs a six to come out.
    unchanged([&] { Click(*table, A, 1, 3); }, "a pawn at home with a three");
    Click(*table, A, 0, 3);
    EXPECT_EQ(Last(A, LEventCode::ON_PAWN_CLICK_RESPONSE)->Data["ToPos"], 3);
    EXPECT_EQ(Current(*table), B);
    unchanged([&] { Request(*table, A, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "3"}}); }, "roll after the turn passed");
}

TEST_F(LudoTableTest, AThirdSixInARowMovesNothingAndPassesTheTurn) {
    // The first six brings pawn 0 out to 0 and the second takes it to 6. The third would make it
    // 12, but the position checked at the end is still 6. The two is left for B's turn.
    dice = {6, 6, 6, 2};
    auto table = Make(Settings());
    Seat(*table);
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    Click(*table, A, 0, 6);
    ASSERT_EQ(Current(*table), A);
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    Click(*table, A, 0, 6);
    ASSERT_EQ(Current(*table), A);
    const std::size_t before = sent.size();
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    std::vector<LEventCode> after;
    for (std::size_t i = before; i < sent.size(); ++i)
        if (sent[i].To == B) after.push_back(sent[i].Code);
    // Comparing the whole list proves that nothing lies between the roll and B's turn: no pawn
    // move and no selection timer.
    EXPECT_EQ(after, (std::vector<LEventCode>{LEventCode::ON_DICE_ROLL_RESPONSE, LEventCode::SET_PLAYER_TURN}));
    EXPECT_EQ(Current(*table), B);
    EXPECT_EQ(table->Match()->Seat(0)->Pawns[0].Position, 6);
}

TEST_F(LudoTableTest, TimedOutTurnsAreSkippedAndTheSeatIsRemovedAtTheLimit) {
    // One number is drawn for each turn: A's, which times out, then B's, then A's second. A two
    // cannot bring a pawn out, so B's turn ends with its roll.
    dice = {2, 2, 2};
    auto settings = Settings();
    settings.MaxTurnSkip = 2;
    auto table = Make(settings);
    Seat(*table);
    ASSERT_EQ(Current(*table), A);

    // A turn lasts 15 seconds. At 14 it must still be open, and at exactly 15 it is skipped.
    now += 14;
    table->Tick(now);
    EXPECT_FALSE(Last(B, LEventCode::TURN_SKIP));
    now += 1;
    table->Tick(now);
    const auto* skip = Last(B, LEventCode::TURN_SKIP);
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->Data, (Json{{"UserId", std::to_string(A)}, {"Pos", 0}, {"TurnSkiped", 1}}));
    ASSERT_EQ(Current(*table), B);
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["UserId"], std::to_string(B));

    // B rolls a two with every pawn at home: nothing moves and the turn comes back to A.
    Request(*table, B, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "2"}});
    ASSERT_EQ(Current(*table), A);
    // This is A's second skip. B's turn in between does not reset the count, so A reaches the
    // limit of 2 and is removed, which leaves B as the only player and the winner.
    now += 15;
    table->Tick(now);
    EXPECT_EQ(Last(B, LEventCode::TURN_SKIP)->Data["TurnSkiped"], 2);
    const auto* standUp = Last(B, LEventCode::STANDUP_RESPONSE);
    ASSERT_TRUE(standUp);
    EXPECT_EQ(standUp->Data["UserId"], std::to_string(A));
    // The removed player is told and sent back to the lobby; the one who stays is not.
    ASSERT_TRUE(Last(A, LEventCode::GAME_LEAVE_RESPONSE));
    EXPECT_FALSE(Last(B, LEventCode::GAME_LEAVE_RESPONSE));
    ASSERT_TRUE(Last(A, LEventCode::FLASH_MESSAGE));
    ASSERT_EQ(table->State(), GameTable::Phase::Over);
    const auto* result = Last(B, LEventCode::SET_WINNER);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Data[0]["UserId"], std::to_string(B));
    EXPECT_DOUBLE_EQ(result->Data[0]["WinAmt"].get<double>(), 18.0);
    EXPECT_EQ(store->BalanceOf(B).Coins, 10800);
    EXPECT_EQ(store->BalanceOf(A).Coins, 9000);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(LudoTableTest, LeavingAGameHandsItToTheOtherSeat) {
    auto table = Make(Settings());
    Seat(*table);
    Request(*table, B, LEventCode::GAME_LEAVE_REQUEST);
    EXPECT_TRUE(Last(B, LEventCode::GAME_LEAVE_RESPONSE));
    EXPECT_FALSE(Last(B, LEventCode::STANDUP_RESPONSE));  // the others see the seat vacated
    ASSERT_TRUE(Last(A, LEventCode::STANDUP_RESPONSE));
    EXPECT_EQ(Last(A, LEventCode::STANDUP_RESPONSE)->Data, (Json{{"UserId", std::to_string(B)}, {"Pos", 2}}));
    EXPECT_FALSE(Last(B, LEventCode::SET_WINNER));  // gone before the result
    ASSERT_EQ(table->State(), GameTable::Phase::Over);
    EXPECT_EQ(Last(A, LEventCode::SET_WINNER)->Data[0]["UserId"], std::to_string(A));
    // Leaving forfeits the stake: B stays at 9000, and A gets the same 1800 as for a game played
    // to the end.
    EXPECT_EQ(store->BalanceOf(A).Coins, 10800);
    EXPECT_EQ(store->BalanceOf(B).Coins, 9000);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(LudoTableTest, ReturningPlayerGetsTheWholeTableWithTheRunningTurn) {
    dice = {6};
    auto table = Make(Settings());
    Seat(*table);
    Request(*table, A, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "6"}});
    // Five of the turn's 15 seconds pass, so the timer sent on return must show the 10 that remain
    // and not start afresh. Clearing sent leaves only the messages caused by the return.
    now += 5;
    sent.clear();
    EXPECT_TRUE(table->Join({A, "Asha", ""}, now));  // the same seat again
    Request(*table, A, LEventCode::ON_APPLICATION_FOCUS);
    // A has already rolled, so the running turn comes back as the pawn selection timer and not as
    // SET_PLAYER_TURN. The checks below on toA[0] and toA[1] rely on this order.
    EXPECT_EQ(CodesTo(A), (std::vector<LEventCode>{LEventCode::TABLE_INFO, LEventCode::SET_PLAYER_DATA, LEventCode::SEAT_POSITION,
                                                  LEventCode::GAME_HAND_ID, LEventCode::SYNC_GAME_DATA, LEventCode::PAWN_SELECTION_TIMER,
                                                  LEventCode::ON_APPLICATION_FOCUS_RESPONSE}));
    const auto* timer = Last(A, LEventCode::PAWN_SELECTION_TIMER);
    EXPECT_EQ(timer->Data["IsJoiner"], true);
    EXPECT_EQ(timer->Data["ActionTime"], 10);
    EXPECT_EQ(timer->Data["DiceNumber"], 6);
    // The return is a matter for A alone, so the other seat's screen is not disturbed.
    EXPECT_TRUE(CodesTo(B).empty());
    const auto toA = To(A);
    const Json& info = toA[0].Data;
    EXPECT_EQ(info["RoomId"], "room-1");
    EXPECT_EQ(info["gameMode"], "CLASSIC");
    EXPECT_DOUBLE_EQ(info["BetAmount"].get<double>(), 10.0);
    const Json& players = toA[1].Data;
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1]["Pos"], 2);  // two players sit opposite each other
    // Clients see whole chips: 10000 less the stake of 1000 is 9000 in the ledger, shown as 90.
    EXPECT_EQ(players[0]["Coins"], 90);
    EXPECT_EQ(players[0]["state"], "ACTIVE");
}

TEST_F(LudoTableTest, PlayerWhoCannotPayIsSentAwayAndNobodyIsCharged) {
    const UserKey poor = NewPlayer("cy@pellino.test", "Cy", 500);
    auto table = Make(Settings());
    ASSERT_TRUE(table->Join({A, "Asha", ""}, now));
    // Taking a seat costs nothing and does not check the balance. The stake is only asked for once
    // both players have sent GAME_INIT, which is where this player fails.
    ASSERT_TRUE(table->Join({poor, "Cy", ""}, now));
    EXPECT_FALSE(table->Join({B, "Bo", ""}, now));  // full
    table->OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    EXPECT_EQ(Last(A, LEventCode::SET_PRIVATE_GAME_INFO)->Data["ActionTime"], 60);
    table->OnEvent(poor, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    EXPECT_TRUE(Last(poor, LEventCode::FLASH_MESSAGE));
    EXPECT_TRUE(Last(poor, LEventCode::GAME_LEAVE_RESPONSE));
    // The failed start puts the table back to waiting with A still seated, so the freed seat can
    // be taken by someone else.
    EXPECT_EQ(table->State(), GameTable::Phase::Waiting);
    EXPECT_FALSE(table->HasSeat(poor));
    EXPECT_EQ(store->BalanceOf(A).Coins, 10000);
    EXPECT_EQ(store->BalanceOf(poor).Coins, 500);

    // Nobody else comes within the 60 seconds announced above, so the table closes and sends A
    // away with the full balance.
    now += 60;
    table->Tick(now);
    EXPECT_EQ(table->State(), GameTable::Phase::Over);
    EXPECT_TRUE(Last(A, LEventCode::GAME_LEAVE_RESPONSE));
    EXPECT_EQ(store->BalanceOf(A).Coins, 10000);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST(LudoPoolTest, PoolNamesAreReadOrRefused) {
    // The name carries play type, game, mode, player count and bet in that order, split at
    // underscores. The bet may have decimals and is kept in hundredths, so 2.5 becomes 250.
    auto t = ParsePool("FUN_LUDO_ONLINE_TWOGOTI_4_2.5");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->PlayType, "FUN");
    EXPECT_EQ(t->GameMode, "TWOGOTI");
    EXPECT_EQ(t->MaxPlayer, 4);
    EXPECT_EQ(t->Bet, 250);
    // Each name breaks one rule, such as five players, a negative bet, an unknown mode, play type
    // or game, or a missing bet. 1.001 is refused because hundredths cannot hold it, and rounding
    // would change the stake unnoticed.
    for (const char* bad : {"CASH_LUDO_ONLINE_CLASSIC_5_10", "CASH_LUDO_ONLINE_CLASSIC_2_-1", "CASH_LUDO_ONLINE_FAST_2_10",
                            "GOLD_LUDO_ONLINE_CLASSIC_2_10", "CASH_SNAKE_ONLINE_CLASSIC_2_10", "CASH_LUDO_ONLINE_CLASSIC_2",
                            "CASH_LUDO_ONLINE_CLASSIC_2_1.001", "PRIVATE", ""})
        EXPECT_FALSE(ParsePool(bad)) << bad;
}

}  // namespace
}  // namespace pellino::server::games::test
