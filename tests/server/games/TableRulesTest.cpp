// The table's own rules around the match: auto roll, the pawn-selection time-out, even/odd
// power-ups, the number choice, the ready stage of a private table and leaving.
#include <algorithm>

#include "TableFixture.h"

namespace pellino::server::games::test {
namespace {

namespace lr = ludo::rules;

// Drives game tables through client requests and the clock, and checks what each seat is sent and
// what happens to the chips. A test scripts the coming numbers in dice, builds a table from
// settings, seats the players, then sends requests or moves now forward before Tick. Messages pile
// up in sent and are read back per player, so a test that uses several tables clears sent between
// them. The private-table tests add a stage in which the players must report ready before the bet
// is taken.
struct TableRulesTest : TableFixture {
    // The numbers of the rolls every seat saw, in order.
    std::vector<int> Rolls(UserKey to) const {
        std::vector<int> out;
        for (const auto& s : sent)
            if (s.To == to && s.Code == LEventCode::ON_DICE_ROLL_RESPONSE) out.push_back(s.Data["DiceNumber"].get<int>());
        return out;
    }
    // Tells one message from a repeat, which a look at the last message alone cannot: after a
    // second, refused purchase the count is still 1.
    std::size_t Count(UserKey to, LEventCode code) const {
        const auto codes = CodesTo(to);
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }
    Cents Coins(UserKey user) { return store->BalanceOf(user).Coins; }
};

TEST_F(TableRulesTest, AutoRollRollsAtOnceAndATimedOutChoiceMovesTheComputersPawn) {
    // In play order this gives A 2, B 3, A 4, B 5 and A 6. With all pawns still at home only the
    // six can move one, so the first four rolls pass the turn straight on.
    dice = {2, 3, 4, 5, 6, 1, 1};
    auto table = Make(Settings());
    Seat(*table);
    ASSERT_EQ(Current(*table), A);
    Request(*table, B, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "True"}});
    EXPECT_TRUE(Rolls(A).empty());  // not B's turn yet

    // A rolls by hand; the table rolls for B as soon as its turn starts.
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    EXPECT_EQ(Rolls(A), (std::vector<int>{2, 3}));
    EXPECT_EQ(Last(A, LEventCode::ON_DICE_ROLL_RESPONSE)->Data["UserId"], std::to_string(B));
    ASSERT_EQ(Current(*table), A);

    // Switched on during its own turn, the roll is made at once; both seats now roll by
    // themselves until a six asks A for a pawn.
    Request(*table, A, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "True"}});
    EXPECT_EQ(Rolls(B), (std::vector<int>{2, 3, 4, 5, 6}));
    ASSERT_EQ(table->Match()->Phase(), lr::MatchPhase::WaitingMove);
    ASSERT_EQ(Current(*table), A);

    // Nobody chose anything in that turn: the time-out moves a pawn for A and counts a skip.
    now += 15;
    table->Tick(now);
    const auto* move = Last(B, LEventCode::ON_PAWN_CLICK_RESPONSE);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->Data["UserId"], std::to_string(A));
    // From -1, the position of a pawn still at home, the six brings it to 0, the first square of
    // its path.
    EXPECT_EQ(move->Data["FromPos"], -1);
    EXPECT_EQ(move->Data["ToPos"], 0);
    ASSERT_TRUE(Last(B, LEventCode::TURN_SKIP));
    EXPECT_EQ(Last(B, LEventCode::TURN_SKIP)->Data["TurnSkiped"], 1);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(TableRulesTest, APlayerWhoRolledAndLetThePawnTimeRunOutIsMovedWithoutASkip) {
    dice = {6, 6, 5};
    auto table = Make(Settings());
    Seat(*table);
    // This roll by hand is what differs from the auto-rolled turn above: having acted once, A is
    // not counted as skipping when the pawn time runs out.
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    ASSERT_EQ(table->Match()->Phase(), lr::MatchPhase::WaitingMove);
    now += 15;
    table->Tick(now);
    ASSERT_TRUE(Last(B, LEventCode::ON_PAWN_CLICK_RESPONSE));
    EXPECT_EQ(Last(B, LEventCode::ON_PAWN_CLICK_RESPONSE)->Data["ToPos"], 0);
    EXPECT_FALSE(Last(B, LEventCode::TURN_SKIP));
    // The six gives A another turn, as a move of its own would.
    EXPECT_EQ(Current(*table), A);
    // The number is drawn when the turn opens and told to the seat in turn before it rolls; here
    // it is the second 6 of the script.
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 6);
}

TEST_F(TableRulesTest, AutoRollIsRefusedWhereTheTableDoesNotOfferIt) {
    auto settings = Settings();
    settings.AutoDiceRoll = false;
    auto table = Make(settings);
    Seat(*table);
    Request(*table, A, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "True"}});
    Request(*table, A, LEventCode::SET_AUTO_DICE_ROLL, Json{{"IsDiceAuto", "maybe"}});
    // A is in turn, so an accepted request would have rolled at once, as in the first test. No
    // roll at all shows that the switch was ignored.
    EXPECT_TRUE(Rolls(B).empty());
    EXPECT_FALSE(Last(A, LEventCode::TABLE_INFO)->Data["IsEnableAutoDiceRoll"].get<bool>());
}

TEST_F(TableRulesTest, EvenOddPowerUpsAreChargedOnceAndDecideTheCountedRolls) {
    // A gets 3, B gets 2, A gets 5 and, after a six, A again gets 1. Only A's two bought rolls are
    // changed: 3 becomes 4 and 5 becomes 6.
    dice = {3, 2, 5, 1};
    auto settings = Settings();
    settings.EvenOdd = true;
    // Settings hold cents and messages whole coins, so 500 here is sent as 5 and must come back as
    // an EOCost of 5.
    settings.EvenOddCost = 500;
    settings.EvenOddCount = 2;
    settings.EvenOddBuys = 1;
    auto table = Make(settings);
    Seat(*table);
    const Json& info = Last(A, LEventCode::TABLE_INFO)->Data;
    EXPECT_TRUE(info["IsEvenOddEnable"].get<bool>());
    EXPECT_EQ(info["EvenOddCost"], 5);
    EXPECT_EQ(info["EvenOddCount"], 2);
    ASSERT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 3);

    // A choice without uses changes nothing; a purchase at another price charges nothing.
    Request(*table, A, LEventCode::SET_EVEN_ODD, Json{{"NumberType", "EVEN"}});
    Request(*table, A, LEventCode::PURCHASES_EVEN_ODD, Json{{"EOCost", "4"}});
    EXPECT_EQ(Coins(A), 9000);
    EXPECT_FALSE(Last(A, LEventCode::PURCHASES_EVEN_ODD_RESPONSE));
    // SetTimer true belongs to the message that opened the turn. Were it false here, one of the
    // two refused requests would have sent an update.
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["SetTimer"], true);

    // Bought: one charge to the house, the uses, and the coming number follows the choice.
    Request(*table, A, LEventCode::PURCHASES_EVEN_ODD, Json{{"EOCost", "5"}});
    const auto* bought = Last(A, LEventCode::PURCHASES_EVEN_ODD_RESPONSE);
    ASSERT_TRUE(bought);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. 9000 less 500 leaves 8500 cents, sent as 85, and the one allowed purchase is used
    // up.
    EXPECT_EQ(bought->Data, (Json{{"UserId", std::to_string(A)}, {"EOCount", 2}, {"Coins", 85}, {"IsCanBuyEO", false}}));
    EXPECT_EQ(Coins(A), 8500);
    EXPECT_EQ(store->HouseBalance(Currency::Coins), 500);
    const auto* update = Last(A, LEventCode::SET_PLAYER_TURN);
    EXPECT_EQ(update->Data["SetTimer"], false);
    // The number drawn when the turn opened is changed on the spot, from 3 to 4, so the client
    // knows it before the roll.
    EXPECT_EQ(update->Data["DiceNumber"], 4);
    EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["SetTimer"], true);  // B hears nothing of it
    Request(*table, A, LEventCode::PURCHASES_EVEN_ODD, Json{{"EOCost", "5"}});  // only one purchase per game
    EXPECT_EQ(Coins(A), 8500);
    EXPECT_EQ(Count(A, LEventCode::PURCHASES_EVEN_ODD_RESPONSE), 1u);

    // Each roll the choice decided uses one up; then the fair number is back.
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    EXPECT_EQ(Last(B, LEventCode::ON_DICE_ROLL_RESPONSE)->Data["DiceNumber"], 4);
    EXPECT_EQ(Last(A, LEventCode::UPDATE_EVEN_ODD_COUNT)->Data["EOCount"], 1);
    Request(*table, B, LEventCode::ON_DICE_ROLL);  // 2: nothing moves
    ASSERT_EQ(Current(*table), A);
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 6);  // the fair 5 made even
    Request(*table, A, LEventCode::ON_DICE_ROLL);
    EXPECT_EQ(Last(A, LEventCode::UPDATE_EVEN_ODD_COUNT)->Data["EOCount"], 0);
    // The six brings a pawn out and earns A another turn. Both uses are spent by then, so the 1
    // drawn for that turn stays odd.
    Click(*table, A, 0, 6);
    ASSERT_EQ(Current(*table), A);
    EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 1);
    EXPECT_EQ(Count(A, LEventCode::UPDATE_EVEN_ODD_COUNT), 2u);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(TableRulesTest, EvenOddIsRefusedWithoutEnoughChipsAndWhereItIsNotSold) {
    // 1100 covers the bet of 1000 and leaves 100, which is short of the 500 the power-up costs.
    const UserKey poor = NewPlayer("cy@pellino.test", "Cy", 1100);
    auto settings = Settings();
    settings.EvenOdd = true;
    settings.EvenOddCost = 500;
    settings.EvenOddCount = 2;
    auto table = Make(settings);
    // Seated by hand because the second seat goes to the poor player; both must send GAME_INIT to
    // bring the table to Playing.
    ASSERT_TRUE(table->Join({A, "Asha", ""}, now));
    ASSERT_TRUE(table->Join({poor, "Cy", ""}, now));
    table->OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    table->OnEvent(poor, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    ASSERT_EQ(table->State(), GameTable::Phase::Playing);
    Request(*table, poor, LEventCode::PURCHASES_EVEN_ODD, Json{{"EOCost", "5"}});
    EXPECT_EQ(Last(poor, LEventCode::FLASH_MESSAGE)->Data["Msg"], "Insufficient coin to subscribe Even-Odd powerups!");
    EXPECT_FALSE(Last(poor, LEventCode::PURCHASES_EVEN_ODD_RESPONSE));
    EXPECT_EQ(Coins(poor), 100);

    auto plain = Make(Settings());  // even/odd not sold
    sent.clear();
    ASSERT_TRUE(plain->Join({A, "Asha", ""}, now));
    // Even a price of 0 buys nothing here: the refusal rests on the table's setting, not on the
    // price or the balance.
    Request(*plain, A, LEventCode::PURCHASES_EVEN_ODD, Json{{"EOCost", "0"}});
    EXPECT_EQ(Last(A, LEventCode::FLASH_MESSAGE)->Data["Msg"], "Out of Even-Odd Powerups!");
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(TableRulesTest, TheChosenNumberComesBackToTheSeatOnlyWhereTheTableAllowsIt) {
    struct Case {
        bool Allowed;
        const char* Number;
        int Rolled;
    };
    // The first case is the choice at work. 7 is no face of a die and the last table has the
    // choice switched off, so both fall back to the scripted 2.
    for (const Case c : {Case{true, "5", 5}, Case{true, "7", 2}, Case{false, "5", 2}}) {
        dice = {2};
        sent.clear();
        now += 100;  // a new hand id for each table
        auto settings = Settings();
        settings.DiceNumberChoice = c.Allowed;
        auto table = Make(settings);
        Seat(*table);
        Request(*table, A, LEventCode::SELECT_DICE_NUMBER, Json{{"DiceNumber", c.Number}});
        // The answer comes even when the choice is refused, and carries the number that will
        // really be rolled, so the client is not left waiting.
        const auto* answer = Last(A, LEventCode::SET_PLAYER_TURN);
        EXPECT_EQ(answer->Data["SetTimer"], false) << c.Number;
        EXPECT_EQ(answer->Data["DiceNumber"], c.Rolled) << c.Number;
        EXPECT_TRUE(Last(A, LEventCode::ON_APPLICATION_FOCUS_RESPONSE));  // the waiting client's loader goes
        EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["SetTimer"], true);
        Request(*table, A, LEventCode::ON_DICE_ROLL);
        EXPECT_EQ(Last(B, LEventCode::ON_DICE_ROLL_RESPONSE)->Data["DiceNumber"], c.Rolled) << c.Number;
        // Out of turn there is nothing to choose.
        Request(*table, A, LEventCode::SELECT_DICE_NUMBER, Json{{"DiceNumber", "6"}});
        EXPECT_EQ(Last(B, LEventCode::SET_PLAYER_TURN)->Data["UserId"], std::to_string(B));
        // A is told 0 instead of B's coming number, which stays hidden until B rolls.
        EXPECT_EQ(Last(A, LEventCode::SET_PLAYER_TURN)->Data["DiceNumber"], 0);
    }
}

// Adds the setup of a private table to the base fixture. Deriving from it shares the helpers only;
// googletest does not run the base's tests again for this type.
struct PrivateTableTest : TableRulesTest {
    TableSettings Private() {
        auto t = Settings();
        t.LobbyName = "PRIVATE";
        t.RoomName = "123456";
        t.GameType = "PRIVATE";
        // A's being the creator matters in the last test, where its leaving closes the table. The
        // two times below are measured on the same clock as now.
        t.Creator = A;
        t.ReadyTime = 30;
        t.WaitTime = 180;
        return t;
    }
    // Brings both seats to the ready stage, where the table waits instead of starting. A failed
    // ASSERT ends only this helper, so the caller checks InReadyStage itself.
    void Open(GameTable& table) {
        ASSERT_TRUE(table.Join({A, "Asha", ""}, now));
        ASSERT_TRUE(table.Join({B, "Bo", ""}, now));
        table.OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
        table.OnEvent(B, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    }
};

TEST_F(PrivateTableTest, AFullTableStartsWhenEveryoneIsReadyAndSendsAwayWhoIsNotInTime) {
    auto table = Make(Private());
    ASSERT_TRUE(table->Join({A, "Asha", ""}, now));
    table->OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    EXPECT_EQ(Last(A, LEventCode::SET_PRIVATE_GAME_INFO)->Data, (Json{{"RoomCode", "123456"}, {"ActionTime", 180}}));
    ASSERT_TRUE(table->Join({B, "Bo", ""}, now));
    table->OnEvent(B, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    ASSERT_TRUE(table->InReadyStage());
    const Json notReady = Json::array({{{"UserId", std::to_string(A)}, {"IsReady", false}}, {{"UserId", std::to_string(B)}, {"IsReady", false}}});
    EXPECT_EQ(Last(A, LEventCode::SET_READY_BUTTON_IS_ENABLE)->Data, notReady);
    EXPECT_EQ(Last(B, LEventCode::SET_READY_BUTTON_IS_ENABLE)->Data, notReady);

    Request(*table, A, LEventCode::SET_PLAYER_READY_STATUS, Json{{"IsReady", "True"}});
    EXPECT_EQ(Last(B, LEventCode::PLAYER_READY_STATUS_RESPONSE)->Data, (Json{{"UserId", std::to_string(A)}, {"IsReady", true}}));
    EXPECT_EQ(table->State(), GameTable::Phase::Waiting);

    // B lets the time run out: B is sent away, A waits again for a player; nobody paid.
    now += 30;
    table->Tick(now);
    EXPECT_TRUE(Last(B, LEventCode::GAME_LEAVE_RESPONSE));
    EXPECT_FALSE(table->HasSeat(B));
    EXPECT_FALSE(table->InReadyStage());
    EXPECT_EQ(Last(A, LEventCode::SET_READY_BUTTON_IS_ENABLE)->Data, Json::array({{{"UserId", std::to_string(A)}, {"IsReady", true}}}));
    // This is the full WaitTime, not the 150 that would be left if it were counted from A's
    // arrival 30 earlier.
    EXPECT_EQ(Last(A, LEventCode::SET_PRIVATE_GAME_INFO)->Data["ActionTime"], 180);
    EXPECT_EQ(Coins(A), 10000);
    EXPECT_EQ(Coins(B), 10000);

    // B comes back; both press ready and the game starts for the bet.
    ASSERT_TRUE(table->Join({B, "Bo", ""}, now));
    table->OnEvent(B, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    Request(*table, B, LEventCode::SET_PLAYER_READY_STATUS, Json{{"IsReady", "True"}});
    EXPECT_EQ(table->State(), GameTable::Phase::Waiting);  // A must press again
    Request(*table, A, LEventCode::SET_PLAYER_READY_STATUS, Json{{"IsReady", "True"}});
    EXPECT_EQ(table->State(), GameTable::Phase::Playing);
    EXPECT_TRUE(Last(A, LEventCode::GAME_START_RESPONSE));
    EXPECT_EQ(Coins(A), 9000);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(PrivateTableTest, AWaitThatRunsOutOrItsCreatorLeavingClosesTheTableAndChargesNobody) {
    auto timedOut = Make(Private());
    ASSERT_TRUE(timedOut->Join({A, "Asha", ""}, now));
    timedOut->OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
    // One short of the WaitTime of 180 keeps the table open; reaching 180 exactly closes it.
    now += 179;
    timedOut->Tick(now);
    EXPECT_EQ(timedOut->State(), GameTable::Phase::Waiting);
    now += 1;
    timedOut->Tick(now);
    EXPECT_EQ(timedOut->State(), GameTable::Phase::Over);
    EXPECT_TRUE(Last(A, LEventCode::GAME_LEAVE_RESPONSE));

    sent.clear();
    auto left = Make(Private());
    Open(*left);
    ASSERT_TRUE(left->InReadyStage());
    // The creator leaves with B still seated, so B gets two messages: that A stood up, and its own
    // dismissal.
    Request(*left, A, LEventCode::GAME_LEAVE_REQUEST);
    EXPECT_EQ(left->State(), GameTable::Phase::Over);
    EXPECT_EQ(Last(B, LEventCode::STANDUP_RESPONSE)->Data, (Json{{"UserId", std::to_string(A)}, {"Pos", 0}}));
    EXPECT_TRUE(Last(B, LEventCode::GAME_LEAVE_RESPONSE));
    EXPECT_EQ(Coins(A), 10000);
    EXPECT_EQ(Coins(B), 10000);
    // Neither table got as far as opening a hand in the store, so there is no bet to settle or
    // give back.
    EXPECT_TRUE(store->RunningHands().empty());
    EXPECT_EQ(LedgerTotal(), issued);
}

}  // namespace
}  // namespace pellino::server::games::test
