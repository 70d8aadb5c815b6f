/*
 * Tests the store directly on a real database file, without the hub. Each test gets a new file in
 * its own temporary directory, and times are plain numbers passed into the calls. Balances change
 * only through ledger rows, so many tests compare the outcome of a call with the balance and the
 * number of rows left behind. Refused calls must leave no trace in either.
 */
#include "store/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/TempDir.h"

using namespace pellino::server;

namespace {
struct Fixture : ::testing::Test {
    // Declared before store, so it is destroyed after it and the database is closed before the
    // directory object goes.
    TempDir dir;
    std::unique_ptr<SqliteStore> store;
    void SetUp() override {
        std::string error;
        store = SqliteStore::Open(dir.File("server.db"), error);
        ASSERT_TRUE(store) << error;
    }
    // Amounts are hundredths of a chip. EXPECT is used because ASSERT can't return from a function
    // with a result, so a failed creation gives 0.
    UserKey NewUser(const std::string& login, Cents coins = 0, Cents fun = 0) {
        NewAccount a;
        a.Login = login;
        a.Kind = "MOBILE";
        a.Name = "User " + login;
        a.PinHash = "x";
        a.WelcomeCoins = coins;
        a.WelcomeFunCoins = fun;
        auto id = store->CreateAccount(a, 1000);
        EXPECT_TRUE(id);
        return id.value_or(0);
    }
    // A table name can't be bound as a parameter, so it is joined into the SQL. Pass only fixed
    // names.
    std::int64_t Count(const std::string& table) {
        auto& st = store->Database().Prepare("SELECT COUNT(*) FROM " + table);
        st.Next();
        auto n = st.Int(0);
        // The number is copied out first, because after the reset the row can no longer be read.
        st.Reset();
        return n;
    }
};
}  // namespace

TEST_F(Fixture, MigratesOnceAndReopensAtTheSameVersion) {
    int version = store->SchemaVersion();
    // The version equals the number of migrations, so a new migration raises it by one.
    EXPECT_EQ(version, static_cast<int>(SqliteStore::Migrations().size()));
    NewUser("9876543210", 500);
    // Closes the database before it is opened a second time. The account written above must still
    // be found afterwards.
    store.reset();
    std::string error;
    store = SqliteStore::Open(dir.File("server.db"), error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->SchemaVersion(), version);
    EXPECT_TRUE(store->FindAccount("9876543210"));
    auto& st = store->Database().Prepare("PRAGMA journal_mode");
    ASSERT_TRUE(st.Next());
    EXPECT_EQ(st.Text(0), "wal");
    st.Reset();
}

TEST_F(Fixture, RefusesADatabaseFromANewerServer) {
    // Plants a version far above the known migrations, as a newer server would have left it.
    // Opening must fail with a message and not run on an unknown schema.
    store->Database().ExecScript("INSERT INTO schema_migrations (version, applied_at) VALUES (999, 0)");
    store.reset();
    std::string error;
    EXPECT_FALSE(SqliteStore::Open(dir.File("server.db"), error));
    EXPECT_NE(error.find("newer"), std::string::npos);
}

TEST_F(Fixture, NewAccountsGetTheirWelcomeChipsAsLedgerRowsAndLoginsAreUnique) {
    UserKey id = NewUser("9876543210", 1000, 50000);
    auto b = store->BalanceOf(id);
    EXPECT_EQ(b.Coins, 1000);
    EXPECT_EQ(b.FunCoins, 50000);
    // One row for each currency, so even the first balance can be explained from the ledger.
    EXPECT_EQ(store->Ledger(id, 10).size(), 2u);
    NewAccount again;
    again.Login = "9876543210";
    again.Kind = "MOBILE";
    again.Name = "Other";
    again.PinHash = "y";
    // If the refused creation were half done, these 5 would show up as a third ledger row.
    again.WelcomeCoins = 5;
    EXPECT_FALSE(store->CreateAccount(again, 1));
    EXPECT_EQ(Count("users"), 1);
    EXPECT_EQ(Count("ledger"), 2);
    auto a = store->GetAccount(id);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ReferralCode.empty());
}

TEST_F(Fixture, LedgerNeverGoesNegativeAndBalanceIsTheSumOfRows) {
    UserKey id = NewUser("1111111111", 1000);
    EXPECT_EQ(store->Post(id, Currency::Coins, -400, "bet", "r1", 2), Outcome::Done);
    // 1000 less 400 leaves 600, which does not cover 700. The post is refused whole and not cut
    // down to what is there.
    EXPECT_EQ(store->Post(id, Currency::Coins, -700, "bet", "r2", 3), Outcome::Insufficient);
    // Each currency has a balance of its own: the 600 coins do not help an account with no fun
    // chips.
    EXPECT_EQ(store->Post(id, Currency::FunCoins, -1, "bet", "r3", 3), Outcome::Insufficient);
    EXPECT_EQ(store->Post(id, Currency::Coins, 250, "win", "r4", 4), Outcome::Done);
    EXPECT_EQ(store->Post(9999, Currency::Coins, 250, "win", "r5", 4), Outcome::NotFound);
    auto rows = store->Ledger(id, 10);
    // Three rows are the welcome chips, the bet and the win. The refused posts wrote none.
    ASSERT_EQ(rows.size(), 3u);
    // The newest row comes first: 600 and 250 make 850.
    EXPECT_EQ(rows[0].BalanceAfter, 850);
    Cents sum = 0;
    for (auto& r : rows) sum += r.Amount;
    EXPECT_EQ(sum, store->BalanceOf(id).Coins);
    // The database itself refuses a row that leaves a negative balance.
    EXPECT_THROW(store->Database().ExecScript("INSERT INTO ledger (user_id, currency, amount, balance_after, reason, created_at) "
                                              "VALUES (1, 'Coins', -5000, -4150, 'x', 0)"),
                 std::exception);
}

TEST_F(Fixture, OneTimePasswordsExpireAreUsedOnceAndLockAfterWrongTries) {
    store->CreateOtp("register", "9876543210", "1234", 1300, 1000);
    // The expiry time itself is already too late, while 1299 below is still in time.
    EXPECT_EQ(store->ConsumeOtp("register", "9876543210", "1234", 1300), Outcome::Refused);  // expired at 1300
    store->CreateOtp("register", "9876543210", "1234", 1300, 1000);
    // A code counts only for its own purpose, and asking under another one does not use it up.
    EXPECT_EQ(store->ConsumeOtp("withdraw", "9876543210", "1234", 1100), Outcome::NotFound);  // other purpose
    EXPECT_EQ(store->ConsumeOtp("register", "9876543210", "1234", 1299), Outcome::Done);
    EXPECT_EQ(store->ConsumeOtp("register", "9876543210", "1234", 1299), Outcome::NotFound);  // used up

    store->CreateOtp("register", "x@y.in", "5555", 2000, 1000);
    // Four wrong tries are plain refusals. The fifth reaches the limit and ends the code, so
    // afterwards even the right one is not found.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(store->ConsumeOtp("register", "x@y.in", "0000", 1100), Outcome::Refused);
    EXPECT_EQ(store->ConsumeOtp("register", "x@y.in", "0000", 1100), Outcome::LimitReached);
    EXPECT_EQ(store->ConsumeOtp("register", "x@y.in", "5555", 1100), Outcome::NotFound);

    // A newer code replaces the older one.
    store->CreateOtp("register", "a@b.in", "1111", 2000, 1000);
    store->CreateOtp("register", "a@b.in", "2222", 2000, 1001);
    // The replaced code counts as a wrong try against the newer one, which still works after it.
    EXPECT_EQ(store->ConsumeOtp("register", "a@b.in", "1111", 1100), Outcome::Refused);
    EXPECT_EQ(store->ConsumeOtp("register", "a@b.in", "2222", 1100), Outcome::Done);
}

TEST_F(Fixture, GiftClaimsAndPurchasesWriteLedgerRowsInTheSameTransaction) {
    UserKey id = NewUser("2222222222", 100 * 100);
    store->ReplaceGifts({{1, "Phone", "p.png", 60}, {2, "Watch", "w.png", 50}});
    EXPECT_EQ(store->ClaimGift(id, 1, 5), Outcome::Done);
    // The watch costs 50 and only 40 chips are left.
    EXPECT_EQ(store->ClaimGift(id, 2, 6), Outcome::Insufficient);  // 40 left
    EXPECT_EQ(store->ClaimGift(id, 7, 6), Outcome::NotFound);
    EXPECT_EQ(Count("gift_claims"), 1);  // the refused claim left no row
    EXPECT_EQ(store->BalanceOf(id).Coins, 40 * 100);
    ASSERT_EQ(store->ClaimsOf(id).size(), 1u);
    // A rejection gives back what the claim took, even after the gift's price changed.
    store->ReplaceGifts({{1, "Phone", "p.png", 90}, {2, "Watch", "w.png", 50}});
    std::int64_t claim = store->PendingClaims().at(0).Id;
    EXPECT_EQ(store->DecideClaim(claim, false, "out of stock", 7), Outcome::Done);
    // A claim is decided once. A second decision could pay back or hand out the same gift again.
    EXPECT_EQ(store->DecideClaim(claim, true, "", 7), Outcome::Refused);
    // The 60 chips taken come back, not the new price of 90, so the balance is 100 again.
    EXPECT_EQ(store->BalanceOf(id).Coins, 100 * 100);
    EXPECT_TRUE(store->PendingClaims().empty());
    EXPECT_EQ(store->ClaimGift(id, 1, 7), Outcome::Done);
    EXPECT_EQ(store->DecideClaim(store->PendingClaims().at(0).Id, true, "", 8), Outcome::Done);
    // The second claim pays the new price: 100 less 90 leaves 10. Approving it moves no more
    // chips.
    EXPECT_EQ(store->BalanceOf(id).Coins, 10 * 100);

    store->ReplacePlans({{3, "Starter", "99", 100, "100 chips"}});
    EXPECT_EQ(store->BuyPlan(id, 3, "pay-1", 7), Outcome::Done);
    // The payment id makes a purchase count once, so a repeated notice of the same payment adds
    // nothing.
    EXPECT_EQ(store->BuyPlan(id, 3, "pay-1", 8), Outcome::Refused);  // same payment twice
    EXPECT_EQ(store->BuyPlan(id, 4, "pay-2", 8), Outcome::NotFound);
    // 10 chips left and 100 from the plan make 110. The refused purchases added none.
    EXPECT_EQ(store->BalanceOf(id).Coins, 110 * 100);
}

TEST_F(Fixture, RejectedWithdrawalsAreRefundedWithASecondRow) {
    UserKey id = NewUser("3333333333", 1000 * 100);
    WithdrawalRequest r;
    r.Type = "UPI";
    r.Upi = "me@bank";
    r.Amount = 500 * 100;
    r.Charge = 10 * 100;
    r.Gst = 180;
    Outcome o;
    auto wid = store->RequestWithdrawal(id, r, 10, o);
    ASSERT_TRUE(wid);
    // Amount, charge and GST leave the balance together when the request is made: 50000 and 1000
    // and 180 are 51180.
    EXPECT_EQ(store->BalanceOf(id).Coins, 100000 - 51180);
    // The charge and GST stay set in r, so this asks for 91180 with only 48820 left.
    r.Amount = 900 * 100;
    EXPECT_FALSE(store->RequestWithdrawal(id, r, 11, o));
    EXPECT_EQ(o, Outcome::Insufficient);
    EXPECT_EQ(store->WithdrawalsOf(id).size(), 1u);
    EXPECT_EQ(store->DecideWithdrawal(*wid, false, "bad account", 12), Outcome::Done);
    EXPECT_EQ(store->DecideWithdrawal(*wid, true, "", 13), Outcome::Refused);  // decided already
    // The refund covers the charge and GST too, so the full 100000 is back.
    EXPECT_EQ(store->BalanceOf(id).Coins, 100000);
    EXPECT_EQ(store->WithdrawalsOf(id)[0].Status, "Rejected");
    // Welcome chips, withdrawal and refund. The first debit stays in the ledger and is balanced by
    // a new row, not removed.
    EXPECT_EQ(store->Ledger(id, 10).size(), 3u);
}

// A pending or approved entry blocks a new one. Only the rejection in between opens the way for a
// second submission.
TEST_F(Fixture, KycCanBeResubmittedOnlyAfterARejection) {
    UserKey id = NewUser("4444444444");
    Kyc k{id, "Asha", "Street 1", "pan.jpg", "front.jpg", "back.jpg", "", ""};
    EXPECT_EQ(store->SubmitKyc(k, 1), Outcome::Done);
    EXPECT_EQ(store->SubmitKyc(k, 2), Outcome::Refused);
    EXPECT_EQ(store->PendingKyc().size(), 1u);
    EXPECT_EQ(store->DecideKyc(id, false, "blurred", 3), Outcome::Done);
    EXPECT_EQ(store->SubmitKyc(k, 4), Outcome::Done);
    EXPECT_EQ(store->DecideKyc(id, true, "", 5), Outcome::Done);
    EXPECT_EQ(store->KycOf(id)->Status, "Approved");
    EXPECT_EQ(store->SubmitKyc(k, 6), Outcome::Refused);
}

TEST_F(Fixture, RewardsNeedAValidationAndStopAtTheDailyLimit) {
    UserKey id = NewUser("5555555555");
    // A multiple of 86400, so it is the start of a day. The collect calls pass it as the day whose
    // rewards are counted.
    const std::int64_t day = 86400 * 100;
    EXPECT_EQ(store->CollectReward(id, 0, 500, day, 2, day + 10), Outcome::Refused);  // no validation
    for (int i = 0; i < 2; ++i) {
        // Opens a window that ends at the given time. One collection uses it up, so the second
        // call in each round is refused.
        store->GrantRewardWindow(id, day + 100 + i);
        EXPECT_EQ(store->CollectReward(id, 0, 500, day, 2, day + 20 + i), Outcome::Done);
        EXPECT_EQ(store->CollectReward(id, 0, 500, day, 2, day + 20 + i), Outcome::Refused);  // window used
    }
    store->GrantRewardWindow(id, day + 200);
    // The window is open, but two rewards were already taken this day, so the limit decides.
    EXPECT_EQ(store->CollectReward(id, 0, 500, day, 2, day + 30), Outcome::LimitReached);
    // Two rewards of 500. None of the refused calls added anything.
    EXPECT_EQ(store->BalanceOf(id).FunCoins, 1000);
    store->GrantRewardWindow(id, day + 86400 + 200);
    // With the next day's start passed in, the rewards of the day before no longer count.
    EXPECT_EQ(store->CollectReward(id, 0, 500, day + 86400, 2, day + 86400 + 30), Outcome::Done);  // next day
}

TEST_F(Fixture, LeaderboardRanksByPointsPerMonth) {
    UserKey a = NewUser("6666666661"), b = NewUser("6666666662");
    store->AddPoints(a, "2026-12", 10);
    store->AddPoints(b, "2026-12", 25);
    // Points add up within a month: 10 and 20 put a at 30, ahead of b with 25.
    store->AddPoints(a, "2026-12", 20);
    // The 99 points of the other month must not show up in this ranking.
    store->AddPoints(a, "2026-11", 99);
    auto rows = store->Leaderboard("2026-12", 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].User, a);
    EXPECT_EQ(rows[0].Points, 30);
    EXPECT_EQ(rows[1].Rank, 2);
}

TEST_F(Fixture, SqlTextInValuesStaysData) {
    // If the login were pasted into the SQL, its quote would end the string and the rest would run
    // as a command. Finding the account and the table afterwards shows it was handled as a value.
    UserKey id = NewUser("x'); DROP TABLE users; --");
    EXPECT_TRUE(store->GetAccount(id));
    EXPECT_TRUE(store->FindAccount("x'); DROP TABLE users; --"));
    EXPECT_EQ(Count("users"), 1);
}
