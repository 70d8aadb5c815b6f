/*
 * Covers what a registered player does outside a game: profile edits, gifts, withdrawals, ad
 * rewards, lobby lists, leaderboards and private tables. Calls go through the hub on one
 * connection, while KYC, chips and list contents are put straight into the store. Each test starts
 * with 100 chips and 5000 fun chips, and the expected balances follow from that. Replies give
 * chips, the store counts hundredths of a chip.
 */
#include "HubFixture.h"

using namespace pellino::server;
using namespace pellino::server::test;

namespace {
struct Wallet : HubFixture {
    // The same user in two forms: id is the text sent in requests, key the number the store's
    // methods take.
    std::string id;
    UserKey key = 0;
    void SetUp() override {
        HubFixture::SetUp();
        Open("c1");
        id = RegisterMobile("c1", "9876543210");
        key = std::stoll(id);
    }
    // KYC must be submitted before it can be decided. A failed ASSERT leaves only this helper, so
    // the test would go on without approval.
    void ApproveKyc() {
        ASSERT_EQ(store->SubmitKyc({key, "Asha", "Street 1", "a.jpg", "b.jpg", "c.jpg", "", ""}, now), Outcome::Done);
        ASSERT_EQ(store->DecideKyc(key, true, "", now), Outcome::Done);
    }
    // A Status that is not a bool throws, so a malformed reply fails the test and is not taken for
    // a refusal.
    bool Status(const Json& r) { return r["Status"].get<bool>(); }
};
}  // namespace

TEST_F(Wallet, ProfileEditsAcceptOnlyOwnPicturesAndSaneNames) {
    Json r = Call("c1", "editprofile", {{"UserId", id}, {"UName", "Ravi"}, {"CountryId", "91"}, {"PPic", "7"}});
    ASSERT_TRUE(Status(r));
    EXPECT_EQ(r["Data"]["UName"], "Ravi");
    EXPECT_EQ(r["Data"]["PPic"], "7");
    EXPECT_TRUE(Status(Call("c1", "editprofile", {{"UserId", id}, {"PPic", "3.png"}})));
    // Refused are paths that climb out of the folder, an upload with another user's prefix, a
    // foreign address and a name with a space.
    for (const char* pic : {"../../etc/passwd", "u999-abc.png", "http://evil/x.png", "../x", "a b"})
        EXPECT_FALSE(Status(Call("c1", "editprofile", {{"UserId", id}, {"PPic", pic}}))) << pic;
    EXPECT_FALSE(Status(Call("c1", "editprofile", {{"UserId", id}, {"UName", "   "}})));
    // An upload belongs to a user by its prefix, u and the user id. The full address is accepted
    // for the user's own file.
    const std::string address = "http://127.0.0.1:9/uploads/profile/u" + id + "-ab12.png";
    Json r2 = Call("c1", "editprofile", {{"UserId", id}, {"PPic", address}});
    EXPECT_TRUE(Status(r2));
    EXPECT_EQ(r2["Data"]["PPic"], address);  // shown by address, stored by name
    EXPECT_EQ(store->GetAccount(key)->Picture, "u" + id + "-ab12.png");
    EXPECT_EQ(Call("c1", "getprofile", {{"UserId", id}})["Data"]["PPic"], address);
    // The name set by the first call survives the later edits that sent no UName, and the refused
    // one that sent only blanks.
    EXPECT_EQ(store->GetAccount(key)->Name, "Ravi");
}

TEST_F(Wallet, GiftsNeedKycAndEnoughChips) {
    // Gift costs are whole chips. With 100 chips the phone at 60 can be had and the car at 5000
    // can't.
    store->ReplaceGifts({{1, "Phone", "p.png", 60}, {2, "Car", "c.png", 5000}});
    Json list = Call("c1", "giftlist", Json::object());
    ASSERT_TRUE(Status(list));
    EXPECT_EQ(list["Data"][0]["Cost"], "60");
    EXPECT_FALSE(Status(Call("c1", "withdrawalrequest", {{"UserId", id}, {"ID", "1"}})));  // no KYC
    ApproveKyc();
    EXPECT_FALSE(Status(Call("c1", "withdrawalrequest", {{"UserId", id}, {"ID", "2"}})));  // too dear
    // An ID that is not a number has to give an ordinary refusal.
    EXPECT_FALSE(Status(Call("c1", "withdrawalrequest", {{"UserId", id}, {"ID", "x"}})));
    Json ok = Call("c1", "withdrawalrequest", {{"UserId", id}, {"ID", "1"}});
    ASSERT_TRUE(Status(ok));
    // 100 less 60 leaves 40. The chips are taken when the claim is made, although the history
    // below still shows it as pending.
    EXPECT_EQ(ok["Data"]["Coins"], 40.0);
    Json history = Call("c1", "withdrawallist", {{"UserId", id}});
    ASSERT_EQ(history["Data"].size(), 1u);
    EXPECT_EQ(history["Data"][0]["Action"], "Pending");
    EXPECT_EQ(history["Data"][0]["TxnType"], "Gift");
}

TEST_F(Wallet, WithdrawalsTakeTheChargesOfTheContactRecordAndNeedTheOtp) {
    EXPECT_FALSE(Status(Call("c1", "getwithdrawstatus", nullptr)));  // no KYC
    ApproveKyc();
    store->Post(key, Currency::Coins, 100000, "test", "", now);  // 1100 chips
    Json status = Call("c1", "getwithdrawstatus", nullptr);
    ASSERT_TRUE(Status(status));
    // The balance of 1100 chips covers each of the offered amounts. 2000 is not among them, and
    // the next call is refused for it.
    EXPECT_EQ(status["Data"], Json::parse("[100,200,500,1000]"));
    EXPECT_FALSE(Status(Call("c1", "getwithdrawotp", {{"UserId", id}, {"Amount", "2000"}, {"WithdrawType", "UPI"}})));
    ASSERT_TRUE(Status(Call("c1", "getwithdrawotp", {{"UserId", id}, {"Amount", "500"}, {"WithdrawType", "PAYTM"}})));
    std::string code = LastCode("9876543210");
    // The request claims zero charge and zero GST. The final balance shows that the server works
    // out its own.
    Json req = {{"UserId", id}, {"Type", "PAYTM"}, {"PaytmNo", "9999999999"}, {"Upi", ""}, {"AccountHolderName", ""},
                {"AccountNumber", ""}, {"IfscCode", ""}, {"Amount", "500"}, {"ServiceCharge", 0}, {"Gst", 0}, {"Otp", "000000"}};
    // Keeps the guess wrong even when the real code is 000000.
    if (code == "000000") req["Otp"] = "111111";
    EXPECT_FALSE(Status(Call("c1", "withdrawamount", req)));
    req["Otp"] = code;
    // The bad number is refused although the code is right. The same code works further down, so
    // this refusal must not use it up.
    req["PaytmNo"] = "12345";
    EXPECT_FALSE(Status(Call("c1", "withdrawamount", req)));
    req["PaytmNo"] = "9999999999";
    Json ok = Call("c1", "withdrawamount", req);
    ASSERT_TRUE(Status(ok)) << ok.dump();
    // 500 + 2 % (10) + 18 % GST on it (1.8), whatever the request claimed.
    EXPECT_DOUBLE_EQ(ok["Data"]["Coins"].get<double>(), 1100 - 511.8);
    EXPECT_FALSE(Status(Call("c1", "withdrawamount", req)));  // the code is used up, and one is pending
    // While a withdrawal is pending the status call is refused too, not only the withdrawal
    // itself.
    EXPECT_FALSE(Status(Call("c1", "getwithdrawstatus", nullptr)));
}

TEST_F(Wallet, RewardsAreCollectedOnlyAfterAValidationAndUpToTheDailyLimit) {
    // Changed after the fixture was set up, so the limit has to be read from the settings at the
    // time of the call.
    settings.RewardDailyLimit = 2;
    // Without a validation first there is nothing to collect.
    EXPECT_FALSE(Status(Call("c1", "collectreward", {{"UserId", id}})));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Status(Call("c1", "validaterewardcollection", {{"UserId", id}})));
        Json r = Call("c1", "collectreward", {{"UserId", id}});
        ASSERT_TRUE(Status(r));
        // Each reward adds 500 fun chips: 5500 after the first round, 6000 after the second.
        EXPECT_EQ(r["Data"]["FunCoins"], 5000.0 + 500 * (i + 1));
    }
    // The used-up limit shows at the validation already, so the player is told before another
    // reward is started.
    EXPECT_FALSE(Status(Call("c1", "validaterewardcollection", {{"UserId", id}})));
    // One day later the count starts again.
    now += 86400;
    EXPECT_TRUE(Status(Call("c1", "validaterewardcollection", {{"UserId", id}})));
}

TEST_F(Wallet, LobbyListsAnswerWithTheirRecords) {
    // Stored as 20, 10 but listed from the smallest, so the first entry below is 10.
    store->ReplaceBets("CASH_LUDO_ONLINE_CLASSIC_2", {20, 10});
    Json bets = Call("c1", "getonlinegamebetlist", {{"UserId", id}, {"Lobby", "CASH_LUDO_ONLINE_CLASSIC_2"}})["Data"];
    ASSERT_EQ(bets.size(), 2u);
    EXPECT_EQ(bets[0]["BetAmt"], 10);
    EXPECT_EQ(bets[0]["OnlinePlayer"], "0");
    // No bets were stored for this lobby, so the defaults from the settings are listed.
    Json defaults = Call("c1", "getonlinegamebetlist", {{"UserId", id}, {"Lobby", "FUN_SNAKE_AND_LADDERS_ONLINE_CLASSIC_4"}})["Data"];
    EXPECT_EQ(defaults.size(), settings.DefaultBets.size());
    EXPECT_FALSE(Status(Call("c1", "getonlinegamebetlist", {{"UserId", id}})));

    store->ReplacePlans({{1, "Starter", "99", 100, "100 chips"}});
    EXPECT_EQ(Call("c1", "shopplanlist", {{"UserId", id}})["Data"][0]["Coin"], "100");
    store->ReplaceNotice({"Welcome!", ""});
    EXPECT_EQ(Call("c1", "notice", Json::object())["Data"]["Msg"], "Welcome!");
    EXPECT_EQ(Call("c1", "getcontactusdata", nullptr)["Data"]["Email"], "help@pellino.test");
    // No KYC and no running game are not errors: both calls answer with null Data.
    EXPECT_TRUE(Call("c1", "getkycdata", {{"UserId", id}})["Data"].is_null());
    EXPECT_TRUE(Call("c1", "currentgame", {{"UserId", id}})["Data"].is_null());
    Json players = Call("c1", "getonlineplayers", {{"UserId", id}})["Data"];
    EXPECT_EQ(players["Classic"], "0");
    EXPECT_TRUE(Status(Call("c1", "updatefcmtoken", {{"UserId", id}, {"DeviceId", "device-1"}, {"DeviceToken", "tok"}})));
    EXPECT_EQ(store->PushTokenOf(key).value_or(""), "tok");
    // An unknown WinType is refused and not answered with an empty list.
    EXPECT_FALSE(Status(Call("c1", "getgamewindetails", {{"UserId", id}, {"WinType", "SIX_PLAYER"}})));
    store->AddGameResult({key, "LUDO", "TWO_PLAYER", 1000, 1, 1800, now - 600, now});
    Json games = Call("c1", "getgamewindetails", {{"UserId", id}, {"WinType", "TWO_PLAYER"}})["Data"];
    ASSERT_EQ(games.size(), 1u);
    // The stored win of 1800 hundredths is shown as 18 chips, as text.
    EXPECT_EQ(games[0]["WinAmt"], "18");
    Json profile = Call("c1", "getprofile", {{"UserId", id}})["Data"];
    EXPECT_EQ(profile["GWon"], "1");
    // One game played and one won gives 100%.
    EXPECT_EQ(profile["WinR"], "100%");
    EXPECT_FALSE(Status(Call("c1", "nosuchcall", nullptr)));
}

TEST_F(Wallet, LeaderboardOfThisMonthAndWinnersOfTheLast) {
    store->AddPoints(key, MonthOf(now), 40);
    store->AddPoints(key, PreviousMonth(MonthOf(now)), 90);
    Json current = Call("c1", "getleaderboardlist", {{"UserId", id}, {"Time", "CurrentMonth"}});
    EXPECT_EQ(current["Method"], "getleaderboardlist");
    EXPECT_EQ(current["Data"]["LeaderBoardData"][0]["Points"], "40");
    EXPECT_EQ(current["Data"]["LeaderBoardData"][0]["MobNo"], "");
    Json last = Call("c1", "getleaderboardlist", {{"UserId", id}, {"Time", "LastMonth"}});
    // The reply for last month carries another Method than the call, so the client can tell which
    // record to read.
    EXPECT_EQ(last["Method"], "getleaderboardlistprevious");
    // Points are a number here but text in this month's list, as the two records differ.
    EXPECT_EQ(last["Data"][0]["Players"][0]["Points"], 90);
    // The name follows from the fixture's clock. Starting that clock in another month changes the
    // expected text.
    EXPECT_EQ(last["Data"][0]["MonthYear"], "November 2025");
    EXPECT_TRUE(Status(Call("c1", "leaderboardrules", nullptr)));
}

TEST_F(Wallet, PrivateTablesGetShortCodes) {
    Json r = Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", id}, {"BetAmount", 50.0}, {"Players", 2}});
    ASSERT_TRUE(Status(r));
    std::string code = r["Data"]["TblId"];
    EXPECT_LE(code.size(), 10u);
    EXPECT_TRUE(Status(Call("c1", "joinpvttable", {{"UserId", id}, {"TblId", code}})));
    // A code that no table has is refused, and so are an unknown game and seven players below.
    EXPECT_FALSE(Status(Call("c1", "joinpvttable", {{"UserId", id}, {"TblId", "1"}})));
    EXPECT_FALSE(Status(Call("c1", "createpvttable", {{"Game", "CHESS"}, {"UserId", id}, {"BetAmount", 50.0}, {"Players", 2}})));
    EXPECT_FALSE(Status(Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", id}, {"BetAmount", 50.0}, {"Players", 7}})));
}
