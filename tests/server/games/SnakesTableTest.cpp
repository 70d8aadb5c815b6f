/*
 * Plays snakes and ladders on a real table through the fixture, with no network. Each test makes a
 * SnakesTable, seats A and B, drives it with client requests or with the clock, then compares the
 * captured events with the state of the match and the store. One test rolls by hand and checks
 * each move against its own copy of the board, one lets a turn time out, and one leaves both seats
 * to automatic rolls.
 */
#include "TableFixture.h"
#include "game/snakes/rules/SBoard.h"

namespace pellino::server::games::test {
namespace {

namespace sn = snakes;

struct SnakesTableTest : TableFixture {
    static TableSettings SnakesSettings(int level) {
        auto t = ParsePool("CASH_SNAKE_AND_LADDERS_ONLINE_CLASSIC_2_10");
        EXPECT_TRUE(t);
        t->RoomId = "room-s";
        t->LobbyId = "lobby-1";
        t->Level = level;
        return *t;
    }
};

TEST_F(SnakesTableTest, TheTableMovesThePawnsAndPaysTheFirstToCellHundred) {
    auto table = Make<SnakesTable>(SnakesSettings(3));
    Seat(*table);
    EXPECT_EQ(To(A)[0].Data["Level"], 3);
    EXPECT_EQ(To(A)[0].Data["Plugin"], "SnakeAndLadderPlugin");
    EXPECT_EQ(To(A)[0].Data["game"], "SNAKE_AND_LADDERS");
    sn::SBoard board;
    // Has to be the level given to the table above, because the slides expected below are looked
    // up on this board.
    board.ApplyLevel(3);
    int walks = 0, slides = 0;
    // The cap ends a game that never finishes; the state check after the loop then fails instead
    // of the test hanging.
    for (int step = 0; step < 5000 && table->State() == GameTable::Phase::Playing; ++step) {
        // Copied before the roll, since the request may pass the turn on and the checks below
        // still need the old user and number.
        const sn::STurn turn = *table->Match()->CurrentTurn();
        const UserKey user = std::stoll(turn.UserId);
        const UserKey other = user == A ? B : A;
        // Only the seat on turn rolls, and nobody moves a pawn by hand.
        const std::size_t before = sent.size();
        Request(*table, other, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", "6"}});
        Click(*table, user, 0, turn.DiceNumber);
        ASSERT_EQ(sent.size(), before);
        const int from = table->Match()->FindSeat(turn.UserId)->Position;
        const std::size_t beforeRoll = sent.size();
        Request(*table, user, LEventCode::ON_DICE_ROLL, Json{{"DiceNumber", std::to_string(turn.DiceNumber)}});
        const auto* roll = Last(other, LEventCode::ON_DICE_ROLL_RESPONSE);
        ASSERT_TRUE(roll);
        EXPECT_EQ(roll->Data["DiceNumber"], turn.DiceNumber);
        const Sent* walk = nullptr;
        // Looks only at events added by this roll, so a walk from an earlier step can't be taken
        // for this one. It stays null when the roll moved no pawn.
        for (std::size_t i = beforeRoll; i < sent.size(); ++i)
            if (sent[i].To == other && sent[i].Code == LEventCode::ON_PAWN_CLICK_RESPONSE) walk = &sent[i];
        const int after = table->Match()->FindSeat(turn.UserId)->Position;
        if (!walk) {
            EXPECT_EQ(after, from);
            continue;
        }
        ++walks;
        EXPECT_EQ(walk->Data["FromPos"], from);
        const int to = walk->Data["ToPos"];
        // A pawn at -1 enters on cell 0 whatever the number; one on cell 12 with a 5 must report
        // 17.
        EXPECT_EQ(to, from == -1 ? 0 : from + turn.DiceNumber);
        // The walk ends on the cell; the snake or ladder there is the client's to apply from the same level.
        const sn::SSlide slide = board.SlideAt(to);
        // The event carries the cell before the slide while the match holds the one after it: with
        // a slide from 17 to 7, ToPos is 17 and Position is 7.
        EXPECT_EQ(after, slide.Kind == sn::SSlideKind::None ? to : slide.ToPos);
        if (slide.Kind != sn::SSlideKind::None) ++slides;
    }
    ASSERT_EQ(table->State(), GameTable::Phase::Over);
    // Keeps the checks in the loop from passing unused: pawns must have walked and at least one
    // slide must have been met.
    EXPECT_GT(walks, 10);
    EXPECT_GT(slides, 0);
    const auto* result = Last(A, LEventCode::SET_WINNER);
    ASSERT_TRUE(result);
    const std::string winner = result->Data[0]["UserId"];
    EXPECT_EQ(table->Match()->FindSeat(winner)->Position, sn::SnakesMatch::TotalPosition);
    EXPECT_DOUBLE_EQ(result->Data[0]["WinAmt"].get<double>(), 18.0);
    // The store counts hundredths of a chip: 10000 less the stake of 1000 plus the 1800 won is
    // 10800.
    EXPECT_EQ(store->BalanceOf(std::stoll(winner)).Coins, 10800);
    ASSERT_EQ(store->GameHistory(std::stoll(winner), "TWO_PLAYER").size(), 1u);
    EXPECT_EQ(store->GameHistory(std::stoll(winner), "TWO_PLAYER")[0].Game, "SNAKE_AND_LADDERS");
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(SnakesTableTest, TimedOutTurnPassesToTheNextSeat) {
    dice = {4};
    auto table = Make<SnakesTable>(SnakesSettings(0));
    Seat(*table);
    ASSERT_EQ(table->Match()->CurrentTurn()->UserId, std::to_string(A));
    // Time moves only when a test moves it, so the turn runs out at this Tick without waiting.
    now += 15;
    table->Tick(now);
    EXPECT_EQ(Last(B, LEventCode::TURN_SKIP)->Data["TurnSkiped"], 1);
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["UserId"], std::to_string(B));
    EXPECT_EQ(table->State(), GameTable::Phase::Playing);
}

TEST_F(SnakesTableTest, TwoSeatsOnAutoRollPlayTheWholeGameByThemselves) {
    auto table = Make<SnakesTable>(SnakesSettings(1));
    Seat(*table);
    // B switches first and the game must still be running, which shows that the finish below comes
    // from A's switch.
    Request(*table, B, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "True"}});
    EXPECT_EQ(table->State(), GameTable::Phase::Playing);
    // A's switch starts the rolls; the table then plays every turn of both seats in one go.
    Request(*table, A, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "True"}});
    ASSERT_EQ(table->State(), GameTable::Phase::Over);
    ASSERT_TRUE(Last(A, LEventCode::SET_WINNER));
    ASSERT_TRUE(Last(B, LEventCode::SET_WINNER));
    EXPECT_FALSE(Last(A, LEventCode::TURN_SKIP));
    // Every turn showed its coming number only to the seat on turn.
    for (const auto& s : sent) {
        if (s.Code == LEventCode::SET_PLAYER_TURN && s.Data["UserId"] != std::to_string(s.To)) {
            EXPECT_EQ(s.Data["DiceNumber"], 0);
        }
    }
}

}  // namespace
}  // namespace pellino::server::games::test
