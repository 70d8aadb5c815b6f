/*
 * Exercises the store's stake ledger directly, without a table: stakes are taken when a hand
 * starts, held while it runs, then paid out or returned. The balances of A and B, which start at
 * 10000, are checked after each step, and LedgerTotal must equal issued, so a chip lost or made
 * between players, pot and house shows up.
 */
#include "TableFixture.h"
#include "games/TableManager.h"

namespace pellino::server::games::test {
namespace {

struct HandLedgerTest : TableFixture {
    HandStart Hand(const std::string& id, std::vector<UserKey> players, Cents bet = 1000) {
        return HandStart{id, "room-1", "LUDO", Currency::Coins, bet, std::move(players), now};
    }
};

TEST_F(HandLedgerTest, StakesAreTakenFromEveryPlayerOrFromNone) {
    // The poor player is listed last, so charging in order without undoing it would leave A and B
    // at 9000.
    const UserKey poor = NewPlayer("cy@pellino.test", "Cy", 500);
    EXPECT_EQ(store->StartHand(Hand("h1", {A, B, poor})), Outcome::Insufficient);
    EXPECT_EQ(store->BalanceOf(A).Coins, 10000);
    EXPECT_EQ(store->BalanceOf(B).Coins, 10000);
    EXPECT_TRUE(store->RunningHands().empty());
    EXPECT_EQ(store->StartHand(Hand("h2", {A, A})), Outcome::Refused);
    EXPECT_EQ(store->BalanceOf(A).Coins, 10000);

    ASSERT_EQ(store->StartHand(Hand("h3", {A, B})), Outcome::Done);
    EXPECT_EQ(store->StartHand(Hand("h3", {A, B})), Outcome::Refused);  // one hand id, one game
    EXPECT_EQ(store->BalanceOf(A).Coins, 9000);
    ASSERT_EQ(store->RunningHands().size(), 1u);
    EXPECT_EQ(LedgerTotal(), issued);  // the pot is held by the running hand, not lost
}

TEST_F(HandLedgerTest, PayOutsMustAddUpToThePotAndAreMadeOnce) {
    ASSERT_EQ(store->StartHand(Hand("h1", {A, B})), Outcome::Done);
    EXPECT_EQ(store->SettleHand("h1", {{A, 1900}}, 200, {}, now), Outcome::Refused);  // more than the pot
    EXPECT_EQ(store->SettleHand("h1", {{A, 1700}}, 200, {}, now), Outcome::Refused);  // chips would vanish
    const UserKey stranger = NewPlayer("dee@pellino.test", "Dee", 0);
    EXPECT_EQ(store->SettleHand("h1", {{stranger, 1800}}, 200, {}, now), Outcome::Refused);
    EXPECT_EQ(store->BalanceOf(A).Coins, 9000);

    // Two stakes of 1000 make a pot of 2000, and only 1800 paid plus 200 charged matches it
    // exactly.
    ASSERT_EQ(store->SettleHand("h1", {{A, 1800}}, 200, {}, now), Outcome::Done);
    EXPECT_EQ(store->SettleHand("h1", {{A, 1800}}, 200, {}, now), Outcome::Refused);
    EXPECT_EQ(store->ReturnHand("h1", "returned", now), Outcome::Refused);
    EXPECT_EQ(store->BalanceOf(A).Coins, 10800);
    EXPECT_EQ(LedgerTotal(), issued);
}

TEST_F(HandLedgerTest, HandsCutOffByAStopAreReturnedAtStart) {
    ASSERT_EQ(store->StartHand(Hand("h1", {A, B})), Outcome::Done);
    ASSERT_EQ(store->StartHand(Hand("h2", {A, B}, 250)), Outcome::Done);
    // Both hands are open, so A stands at 10000 - 1000 - 250 = 8750 before this. The second call
    // finds nothing running and must not refund again.
    EXPECT_EQ(TableManager::ReturnInterruptedHands(*store, now), 2);
    EXPECT_EQ(TableManager::ReturnInterruptedHands(*store, now), 0);
    EXPECT_EQ(store->BalanceOf(A).Coins, 10000);
    EXPECT_EQ(store->BalanceOf(B).Coins, 10000);
    EXPECT_TRUE(store->RunningHands().empty());
    EXPECT_EQ(LedgerTotal(), issued);
}

}  // namespace
}  // namespace pellino::server::games::test
