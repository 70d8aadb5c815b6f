// Every reply the server writes, read back through the client's own wire records: the same
// members in the same order, and every value of a type the record takes (a value of another
// type would be dropped by the reader and come back as the record's default).
#include "HubFixture.h"
#include "app/models/ContactModel.h"
#include "app/models/GiftModel.h"
#include "app/models/UserProfileModel.h"
#include "net/wire/RoomRecords.h"
#include "net/wire/RpcRecords.h"

using namespace pellino;
using namespace pellino::server;
using namespace pellino::server::test;

namespace {
// Lists the member names in iteration order, so comparing two lists also catches members that are
// present but in another order.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// T is the client's record. A default-built T supplies the expected member names, then the data is
// read into a second T and written out again. Whatever the record could not take makes the two
// JSON values differ.
template <class T>
void ExpectRecord(const Json& data, const std::string& what) {
    // The label is added to each failure message below, since all replies pass through this one
    // helper.
    SCOPED_TRACE(what);
    // A failed ASSERT here returns only from this helper. The calling test goes on with its next
    // reply.
    ASSERT_TRUE(data.is_object()) << data.dump();
    app::Json expected = app::ToJsonValue(T{});
    // EXPECT rather than ASSERT, so a wrong member list still lets the round trip below report
    // which values differ.
    EXPECT_EQ(Keys(data), Keys(expected));
    T record;
    // Dumping and parsing again makes the record read from JSON text, as it would from a received
    // message, not from the object the test already holds.
    ASSERT_TRUE(app::RecordFromJson(app::Json::parse(data.dump()), record));
    EXPECT_EQ(app::ToJsonValue(record), app::Json::parse(data.dump()));
}

struct Records : HubFixture {};
}  // namespace

// The order matters: first an account, then approved KYC, chips and at least one row for each
// list, then the calls that read them.
TEST_F(Records, EveryReplyReadsBackAsItsRecord) {
    Open("c1");
    Json otp = Call("c1", "getotp", {{"MobNo", "9876543210"}, {"UName", "Asha"}, {"PIN", "secret123"}, {"RegType", "MOBILE"}});
    ExpectRecord<net::OtpResModel>(otp["Data"], "getotp");
    // The outer reply is a record too. It is checked once here, and the later calls check only
    // their Data.
    ExpectRecord<net::BaseDataModel>(otp, "envelope");
    std::string id = RegisterMobile("c1", "9876543210");
    UserKey key = std::stoll(id);
    ExpectRecord<app::UserProfileModel>(Call("c1", "getprofile", {{"UserId", id}})["Data"], "getprofile");
    // Gift claims and withdrawals are refused without approved KYC, and getkycdata answers null
    // when nothing was submitted.
    ASSERT_EQ(store->SubmitKyc({key, "Asha", "Street", "a.png", "b.png", "c.png", "", ""}, now), Outcome::Done);
    ASSERT_EQ(store->DecideKyc(key, true, "", now), Outcome::Done);
    // Amounts in the store are hundredths of a chip, so this adds 2000 chips, enough for the 60
    // chip gift and the withdrawal of 100 with its charges.
    store->Post(key, Currency::Coins, 200000, "test", "", now);
    // One gift, and below it one plan and one game, are enough: the checks read element 0, and
    // at(0) throws on an empty array.
    store->ReplaceGifts({{1, "Phone", "p.png", 60}});
    store->ReplacePlans({{1, "Starter", "99", 100, "100 chips"}});
    store->AddGameResult({key, "LUDO", "TWO_PLAYER", 1000, 1, 1800, now - 600, now});
    // Points go into both months because this month's board and last month's winners come back as
    // different records.
    store->AddPoints(key, MonthOf(now), 10);
    store->AddPoints(key, PreviousMonth(MonthOf(now)), 10);

    // The cases run from top to bottom and build on each other. The gift claim fills the history
    // read by withdrawallist, the validation opens the reward for collectreward, and pinchange
    // stands last because it replaces the PIN.
    struct Case {
        const char* name;
        Json data;
        std::function<void(const Json&)> check;
    } cases[] = {
        {"getcontactusdata", nullptr, [](const Json& d) { ExpectRecord<app::ContactModel>(d, "contact"); }},
        {"giftlist", Json::object(), [](const Json& d) { ExpectRecord<app::GiftModel>(d.at(0), "gift"); }},
        {"retrievepin", {{"MobNo", "9876543210"}}, [](const Json& d) { ExpectRecord<net::RetrievePinResModel>(d, "retrievepin"); }},
        {"editprofile", {{"UserId", id}, {"UName", "Ravi"}}, [](const Json& d) { ExpectRecord<net::EditProfileResModel>(d, "edit"); }},
        {"getusercoinbalance", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::UserCoinBalanceResModel>(d, "balance"); }},
        {"getonlinegamebetlist", {{"UserId", id}, {"Lobby", "CASH_LUDO_ONLINE_CLASSIC_2"}},
         [](const Json& d) { ExpectRecord<net::OnlineGameBetResModel>(d.at(0), "bet"); }},
        {"getonlineplayers", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::OnlinePlayerModel>(d, "players"); }},
        {"createpvttable", {{"Game", "LUDO"}, {"UserId", id}, {"BetAmount", 10.0}, {"Players", 2}},
         [](const Json& d) { ExpectRecord<net::CreatePvtTblResModel>(d, "create"); }},
        {"withdrawalrequest", {{"UserId", id}, {"ID", "1"}}, [](const Json& d) { ExpectRecord<net::UserCoinBalanceResModel>(d, "claim"); }},
        {"withdrawallist", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::WithdrawHistoryModel>(d.at(0), "history"); }},
        {"getkycdata", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::KycModel>(d, "kyc"); }},
        {"getgamewindetails", {{"UserId", id}, {"WinType", "TWO_PLAYER"}}, [](const Json& d) { ExpectRecord<net::GameDetails>(d.at(0), "games"); }},
        {"notice", Json::object(), [](const Json& d) { ExpectRecord<net::NoticeModel>(d, "notice"); }},
        {"leaderboardrules", nullptr, [](const Json& d) { ExpectRecord<net::NoticeModel>(d, "rules"); }},
        {"getleaderboardlist", {{"UserId", id}, {"Time", "CurrentMonth"}}, [](const Json& d) {
             // Keys compares only the outer member names, so the nested row gets a check of its
             // own.
             ExpectRecord<net::LeaderboardDataModel>(d, "leaderboard");
             ExpectRecord<net::LeaderboardModel>(d.at("LeaderBoardData").at(0), "row");
         }},
        {"getleaderboardlist", {{"UserId", id}, {"Time", "LastMonth"}}, [](const Json& d) {
             // The reply is an array of months, each with its own list of winners, so both levels
             // are checked.
             ExpectRecord<net::LeaderBoardPrevious>(d.at(0), "previous");
             ExpectRecord<net::LeaderboardModelPrevious>(d.at(0).at("Players").at(0), "winner");
         }},
        {"shopplanlist", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::PlanModel>(d.at(0), "plan"); }},
        {"validaterewardcollection", {{"UserId", id}}, [](const Json&) {}},
        {"collectreward", {{"UserId", id}}, [](const Json& d) { ExpectRecord<net::AdRewardModel>(d, "reward"); }},
        {"pinchange", {{"UserId", id}, {"CurrentPin", "secret123"}, {"NewPin", "newpass99"}},
         [](const Json& d) { ExpectRecord<net::ChangePinResModel>(d, "pinchange"); }},
    };
    for (const auto& c : cases) {
        Json r = Call("c1", c.name, c.data);
        // ASSERT ends the whole test at the first refused call, because later cases may need what
        // this one was to set up.
        ASSERT_TRUE(r["Status"].get<bool>()) << c.name << " " << r.dump();
        c.check(r["Data"]);
    }
    // The table case above kept no code, so a second private table is made to have one to join.
    Json code = Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", id}, {"BetAmount", 10.0}, {"Players", 2}})["Data"]["TblId"];
    Json join = Call("c1", "joinpvttable", {{"UserId", id}, {"TblId", code}});
    // A join has no data to give, but it must answer with an empty object and not with null.
    EXPECT_TRUE(join["Data"].is_object() && join["Data"].empty());

    // Withdrawal with its code.
    ASSERT_TRUE(Call("c1", "getwithdrawotp", {{"UserId", id}, {"Amount", "100"}, {"WithdrawType", "UPI"}})["Status"].get<bool>());
    // LastCode reads the newest code sent to the number, so it has to run after getwithdrawotp. An
    // earlier retrievepin sent a code to the same number.
    Json w = Call("c1", "withdrawamount", {{"UserId", id}, {"Type", "UPI"}, {"Upi", "me@bank"}, {"Amount", "100"}, {"Otp", LastCode("9876543210")}});
    ASSERT_TRUE(w["Status"].get<bool>()) << w.dump();
    ExpectRecord<net::WithdrawAmountResModel>(w["Data"], "withdraw");

    // Room messages and the running game.
    hub->ConnectUser("c1", Json({{"UserId", id}, {"IpAddress", ""}, {"Lat", 0.0}, {"Long", 0.0}, {"DeviceId", "d"}}).dump());
    // The hub's answers are collected in out.Sent. The last one must be read before another hub
    // call adds to the list.
    ExpectRecord<net::LobbyInfo>(out.Sent.back().Body, "OnConnectUser");
    // Room calls take their body as JSON text, hence the dump.
    hub->JoinRoom("c1", Json({{"lobby", "FUN_LUDO_ONLINE_CLASSIC_2_10"}, {"roomName", nullptr}, {"Plugin", "LudoPlugin"},
                              {"IsPublicRoom", "True"}, {"roomOptions", "{}"}, {"Method", "2"}}).dump());
    // Kept as a copy, since the broadcast below has to name this RoomId and LobbyId.
    Json room = out.Sent.back().Body;
    ExpectRecord<net::RoomInfo>(room, "OnRoomJoined");
    // This works only after the join: a user without a running game gets null Data.
    ExpectRecord<net::CurrentGameDataModel>(Call("c1", "currentgame", {{"UserId", id}})["Data"], "currentgame");
    // Sender and receiver are the same user, as only one is connected. The message sent back to
    // the room is the one read below.
    hub->PublicBroadcast("c1", Json({{"RoomId", room["RoomId"]}, {"LobbyId", room["LobbyId"]}, {"Method", "SendEmoji"},
                                     {"Data", {{"FromUserId", id}, {"ToUserId", id}, {"ToUserPosition", 0}, {"emojiType", "Like"}}}}).dump());
    ExpectRecord<net::BroadcastDataModel>(out.Sent.back().Body, "broadcast");
}
