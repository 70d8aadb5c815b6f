/*
 * Drives RpcController through the fixture: a test makes a call or just pushes a server reply,
 * then checks the stored preferences, the UI log, the events and what the hub was sent. Replies
 * are matched to handlers by method name, so many tests push one without a request before it.
 * Login and registration take two steps, the reply and then the server's OnConnectUser, and their
 * callbacks wait for the second. The maintenance test goes over an injected HTTP post instead of
 * the hub.
 */
#include "NetFixture.h"

using namespace pellino;
using namespace pellino::net;
using namespace pellino::net::test;

namespace {

// Starts each test with user 42 stored. The base constructor has run by then, so the preference
// store is ready.
struct RpcControllerTest : NetFixture {
    RpcControllerTest() {
        app::UserProfileModel p;
        p.UserId = "42";
        p.UName = "Asha";
        app::PreferenceManager::SetUserProfile(p);
    }
    // The names of the calls sent so far, in order.
    std::vector<std::string> CallsSent() const {
        // Names are kept as sent, which is lower case in these tests, although replies match in
        // any case.
        std::vector<std::string> names;
        for (const auto& s : hub->SentTo("OnRequestEvent"))
            if (auto env = app::ParseRecord<BaseDataModel>(s.json)) names.push_back(env->Method.value_or(""));
        return names;
    }
};

// Coins is text here on purpose: it must still be stored as the number 250.5. IsActive has to be
// true, since a profile reply with false signs the user out.
const char* kProfile =
    R"({"MobNo":"9876543210","Pin":"1111","UName":"Asha","UserId":"42","Coins":"250.5","IsActive":true})";

// A refusal ends the login at the first step: the failure callback runs once, and no ConnectUser
// goes out.
TEST_F(RpcControllerTest, RefusedLoginShowsTheMessageAndDoesNotAnnounce) {
    ConnectNow();
    int failed = 0, ok = 0;
    rpc->LoginUser(
        {}, [&](const app::UserProfileModel&) { ++ok; }, [&] { ++failed; });
    Reply("loginuser", false, "null", "Wrong PIN");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(ui.Count("toast:Wrong PIN"), 1);
    EXPECT_TRUE(hub->SentTo("ConnectUser").empty());
}

TEST_F(RpcControllerTest, LoginCallsBackAfterTheAnnouncementThenAsksForTheRunningGame) {
    ConnectNow();
    app::LoginReqModel req;
    req.MobNo = "9876543210";
    req.Pin = "1111";
    std::vector<std::string> order;
    rpc->LoginUser(
        req, [&](const app::UserProfileModel& p) { order.push_back("login:" + *p.UserId); }, [] {});
    // Parsed twice: the envelope names the call, and its Data holds the request body as raw JSON.
    auto login = app::ParseRecord<BaseDataModel>(hub->SentTo("OnRequestEvent").at(0).json);
    auto body = app::ParseRecord<app::LoginReqModel>(login->Data);
    // The request left DeviceId unset; the controller filled it in from its deviceId service.
    EXPECT_EQ(body->DeviceId, "device-1");

    // The call went out as "loginuser"; the reply's other spelling must still find the handler.
    Reply("LoginUser", true, kProfile);
    EXPECT_TRUE(order.empty());  // not before the announcement is accepted
    ASSERT_EQ(hub->SentTo("ConnectUser").size(), 1u);
    auto stored = app::PreferenceManager::GetUserProfile();
    EXPECT_EQ(stored->userType, app::UserType::Registered);
    EXPECT_DOUBLE_EQ(stored->Coins, 250.5);

    // The server's acceptance releases the held login callback. It also makes the controller ask
    // for "currentgame" by itself, as the test makes no such call.
    hub->Push("OnConnectUser", R"({"Msg":"ok","LobbyId":"main"})");
    EXPECT_EQ(order, std::vector<std::string>{"login:42"});
    EXPECT_EQ(CallsSent(), (std::vector<std::string>{"loginuser", "currentgame"}));
}

// Room names of six and ten digits give PRIVATE and the one with letters ONLINE. A RoomId of
// spaces counts as no room.
TEST_F(RpcControllerTest, RunningGameBecomesATableRecordAndLoadsTheGame) {
    struct Case {
        const char* roomName;
        const char* roomId;
        std::optional<app::GameType> type;  // nothing: no record, no scene
    } cases[] = {
        {"123456", "R1", app::GameType::PRIVATE},
        {"1234567890", "R1", app::GameType::PRIVATE},
        {"CASH_LUDO_1", "R1", app::GameType::ONLINE},
        {"123456", "  ", std::nullopt},
    };
    ConnectNow();
    for (const auto& c : cases) {
        // Storing "null" clears the record, so one left by the case before cannot satisfy this
        // one.
        app::PreferenceManager::SetTableInfo(std::string_view("null"));
        ui.log.clear();
        Reply("currentgame", true,
              std::string(R"({"RoomName":")") + c.roomName + R"(","LobbyId":"L1","RoomId":")" + c.roomId +
                  R"(","game":"SNAKE_AND_LADDERS"})");
        auto table = app::PreferenceManager::GetTableInfo();
        if (!c.type) {
            EXPECT_FALSE(table) << c.roomName;
            EXPECT_EQ(ui.Count("scene:_Game"), 0);
            continue;
        }
        ASSERT_TRUE(table) << c.roomName;
        EXPECT_EQ(table->gameType, *c.type) << c.roomName;
        EXPECT_EQ(table->game, app::Game::SNAKE_AND_LADDERS);
        EXPECT_TRUE(table->IsJoinRoom);
        EXPECT_EQ(table->RoomId, "R1");
        // The server's room name serves to choose the game type and is not copied to the record.
        EXPECT_FALSE(table->RoomName);
        EXPECT_EQ(ui.Count("scene:_Game"), 1);
    }
}

TEST_F(RpcControllerTest, InactiveProfileAndServerLogoutReturnToLogin) {
    ConnectNow();
    int updated = 0;
    rpc->EventUserProfileUpdated.Subscribe([&] { ++updated; });
    Reply("GetProfile", true, kProfile);  // any case
    EXPECT_EQ(updated, 1);

    // Status is true, yet IsActive false alone removes the profile, shows the message and loads
    // the login scene.
    Reply("getprofile", true, R"({"UserId":"42","IsActive":false})", "Account disabled");
    EXPECT_FALSE(app::PreferenceManager::GetUserProfile());
    EXPECT_EQ(ui.Count("toast:Account disabled"), 1);
    EXPECT_EQ(ui.scene, "_Login");

    ui.log.clear();
    // The disabled account cleared the profile; it is put back so the next check can tell whether
    // the logout touched it.
    app::PreferenceManager::SetUserProfile(std::string_view(kProfile));
    Reply("n_logout", true, "null", "Signed in elsewhere");
    EXPECT_TRUE(ui.log.empty());  // already on the login scene
    EXPECT_TRUE(app::PreferenceManager::GetUserProfile());
    // Away from the login scene the same notice takes effect, even with Status false.
    ui.scene = "_Lobby";
    Reply("n_logout", false, "null", "Signed in elsewhere");
    EXPECT_FALSE(app::PreferenceManager::GetUserProfile());
    EXPECT_EQ(ui.scene, "_Login");
}

TEST_F(RpcControllerTest, ReplyHandlersUpdateTheStoreAndCallBack) {
    ConnectNow();
    // A claimed gift shows the message on success and on failure; the balance follows only
    // when the gift screen listens.
    int claims = 0;
    // The token is kept so that the handler, which refers to a local counter, can be removed once
    // this part is done.
    auto token = rpc->EventDelegateClaimGiftRes.Subscribe([&](const UserCoinBalanceResModel&) { ++claims; });
    Reply("withdrawalrequest", true, R"({"Coins":80.5,"FunCoins":0})", "Claimed");
    Reply("withdrawalrequest", false, "null", "Not enough coins");
    EXPECT_EQ(ui.Count("toast:Claimed"), 1);
    EXPECT_EQ(ui.Count("toast:Not enough coins"), 1);
    // Two replies but one event: the refused claim shows its toast and does not reach the
    // listeners.
    EXPECT_EQ(claims, 1);
    EXPECT_DOUBLE_EQ(app::PreferenceManager::GetUserProfile()->Coins, 80.5);
    rpc->EventDelegateClaimGiftRes.Unsubscribe(token);

    // A PIN change with nothing remembered calls back and remembers nothing.
    int changed = 0;
    rpc->ChangePassword({}, [&](const ChangePinResModel&) { ++changed; });
    Reply("pinchange", true, R"({"Pin":"2222","MobNo":"9876543210","UserId":"42"})");
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(app::PreferenceManager::GetLoginCred());
    app::LoginReqModel cred;
    cred.MobNo = "9876543210";
    cred.Pin = "1111";
    app::PreferenceManager::SaveLoginCred(cred);
    // No second ChangePassword call is needed. The same reply now finds a remembered login and
    // replaces its PIN 1111 with 2222.
    Reply("pinchange", true, R"({"Pin":"2222","MobNo":"9876543210","UserId":"42"})");
    EXPECT_EQ(app::PreferenceManager::GetLoginCred()->Pin, "2222");

    // Lists, status triples and records that are no records.
    std::vector<int> statuses;
    // Starts as true so that the later false can only come from the callback.
    bool statusOk = true;
    rpc->GetWithdrawStatus([&](bool ok, const std::string&, const std::vector<int>& l) {
        statusOk = ok;
        statuses = l;
    });
    Reply("getwithdrawstatus", true, "[1,0,1]");
    EXPECT_EQ(statuses, (std::vector<int>{1, 0, 1}));
    // The callback given once serves this second reply too. It gets an empty list although the
    // data holds [1], and the message is left to the caller instead of a toast.
    Reply("getwithdrawstatus", false, "[1]", "Closed today");
    EXPECT_FALSE(statusOk);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(ui.Count("toast:Closed today"), 0);

    // -1 stands for "not called", which an empty list, giving 0, could not be confused with.
    int bets = -1;
    rpc->GetOnlineGameBetlist({},
                              [&](const std::vector<OnlineGameBetResModel>& l) { bets = static_cast<int>(l.size()); });
    // One amount is a number and the other is text; both records must be accepted.
    Reply("getonlinegamebetlist", true, R"([{"BetId":"1","BetAmt":10},{"BetId":"2","BetAmt":"20"}])");
    EXPECT_EQ(bets, 2);
    bets = -1;
    Reply("getonlinegamebetlist", true, R"("garbage")");
    EXPECT_EQ(bets, -1);  // dropped, not replaced by an empty list

    std::optional<KycModel> kyc;
    rpc->GetKycData([&](const KycModel& k) { kyc = k; });
    Reply("getkycdata", true, R"({"KycStatus":"Approved"})");
    ASSERT_TRUE(kyc);
    // The reply does more than call back: the status "Approved" also sets the flag in the stored
    // profile.
    EXPECT_TRUE(app::PreferenceManager::GetUserProfile()->IsKYC);

    Reply("", true, "null");  // no name: logged, nothing else
    Reply("nosuchcall", true, "null");
}

TEST_F(RpcControllerTest, BalanceAndProfileRepliesReachTheStoreBeforeTheirEvents) {
    ConnectNow();
    // Each entry pairs what the store holds while the event runs with a second value, for the
    // first two the event's own argument. An event raised before the store was updated would show
    // an old value on the left.
    std::vector<std::string> heard;
    rpc->EventDelegateEditProfile.Subscribe([&](const EditProfileResModel& r) {
        heard.push_back("edit:" + app::PreferenceManager::GetUserProfile()->UName.value_or("") + "/" + *r.UName);
    });
    rpc->EventWithdrawAmount.Subscribe([&](double coins) {
        heard.push_back("withdraw:" + app::ToJson(app::PreferenceManager::GetUserProfile()->Coins) + "/" +
                        app::ToJson(coins));
    });
    rpc->EventUserProfileUpdated.Subscribe([&] {
        auto p = app::PreferenceManager::GetUserProfile();
        heard.push_back("profile:" + app::ToJson(p->Coins) + "/" + app::ToJson(p->FunCoins));
    });
    Reply("editprofile", true, R"({"UserId":"42","UName":"Ravi","CountryId":"91","PPic":"p.png"})");
    Reply("withdrawamount", true, R"({"Coins":12.5})");
    Reply("collectreward", true, R"({"Coins":30,"FunCoins":700,"RewardCoins":5})");
    Reply("editprofile", false, "null", "Name taken");  // refused: toast only
    // Exactly three entries also shows that an edit or a withdrawal does not raise
    // EventUserProfileUpdated as well, and that the refused edit raises nothing. ToJson writes the
    // whole number 30 as "30.0".
    EXPECT_EQ(heard, (std::vector<std::string>{"edit:Ravi/Ravi", "withdraw:12.5/12.5", "profile:30.0/700.0"}));
    EXPECT_EQ(app::PreferenceManager::GetUserProfile()->CountryId, "91");
    EXPECT_EQ(ui.Count("toast:Name taken"), 1);

    Reply("getcontactusdata", false, R"({"BaseUrl":"https://refused.example"})");
    Reply("getcontactusdata", true, R"({"BaseUrl":"https://up.example"})");
    EXPECT_EQ(app::PreferenceManager::GetContactUsData().BaseUrl, "https://up.example");

    // A registration remembers the device id as the login and calls back once the user is announced.
    int registered = 0;
    rpc->RegisterUser({}, [&](const app::UserProfileModel&) { ++registered; });
    Reply("registeruser", true, kProfile);
    EXPECT_EQ(registered, 0);
    // The remembered PIN is the device id, not the 1111 in the reply, while the mobile number does
    // come from the reply.
    EXPECT_EQ(app::PreferenceManager::GetLoginCred()->Pin, "device-1");
    EXPECT_EQ(app::PreferenceManager::GetLoginCred()->MobNo, "9876543210");
    ASSERT_EQ(hub->SentTo("ConnectUser").size(), 1u);
    hub->Push("OnConnectUser", R"({"Msg":"ok","LobbyId":"main"})");
    EXPECT_EQ(registered, 1);
}

TEST_F(RpcControllerTest, MaintenanceReplyWithoutDataLeavesTheScaleRatio) {
    std::vector<std::string> posted;
    std::string body;
    RpcController::Services rs;
    rs.ui = &ui;
    rs.controlPanelBase = "https://panel.example/";
    rs.deviceFacts = [] { return RpcController::DeviceFacts{"", "M", "N", "Linux", 720, 1280}; };
    // Answers within the call, with no error and whatever `body` holds at that moment, so each
    // step sets `body` before it calls the controller.
    rs.post = [&](const std::string& url, const RpcController::Fields& fields,
                  std::function<void(std::optional<std::string>, std::string)> done) {
        std::string line = url;
        for (const auto& [k, v] : fields) line += " " + k + "=" + v;
        posted.push_back(line);
        done(std::nullopt, body);
    };
    // Destroys the fixture's controller first, so that two are never attached to the same server.
    rpc.reset();
    rpc = std::make_unique<RpcController>(*server, rs);
    ASSERT_TRUE(app::PreferenceManager::SetScaleRatio(0.75f));
    int notes = 0;
    // The event is static and outlives the controller, so the handler, which refers to a local,
    // must be removed before the test ends.
    auto token = RpcController::OnGetScaleRatio.Subscribe([&] { ++notes; });
    struct Case {
        const char* reply;
        bool called, model;
        float ratio;
    } cases[] = {
        {R"({"Method":"authorize","Status":true,"Data":null})", true, false, 0.75f},
        {R"({"Method":"authorize","Status":true,"Data":{"ScaleRatio":0.9}})", true, true, 0.9f},
        {"<html>proxy</html>", false, false, 0.9f},  // no JSON: no callback
    };
    // The ratio carries over from case to case: null data calls back without a model and keeps
    // 0.75, the second reply sets 0.9, and the HTML page changes nothing, so 0.9 stays.
    for (const auto& c : cases) {
        body = c.reply;
        bool called = false, model = false;
        rpc->CheckForMaintenanceAndUpdateApi(
            [&](const RpcResponseModel&, const std::optional<MaintenanceUpdateModel>& m) {
                called = true;
                model = m.has_value();
            },
            [](const std::string&) {});
        EXPECT_EQ(called, c.called) << c.reply;
        EXPECT_EQ(model, c.model) << c.reply;
        EXPECT_FLOAT_EQ(app::PreferenceManager::GetScaleRatio(), c.ratio) << c.reply;
    }
    // Only the reply that carried a ratio raised the event.
    EXPECT_EQ(notes, 1);
    RpcController::OnGetScaleRatio.Unsubscribe(token);

    body = R"({"Status":true})";
    rpc->UpdateDeviceInfo();
    // The user id comes from the stored profile. An empty fact is still sent, as "Installer=", and
    // the base's trailing slash is not doubled.
    EXPECT_EQ(posted.back(),
              "https://panel.example/api/update-device-info UserId=42 Installer= DeviceModel=M DeviceName=N Os=Linux "
              "Width=720 Height=1280");
    EXPECT_EQ(posted.front(), "https://panel.example/api/authorize Width=720 Height=1280");
}

TEST_F(RpcControllerTest, CallsMadeWhileDisconnectedAreMergedByName) {
    // Open now leaves the hub unconnected, so the calls below have to wait in the controller's
    // list.
    hub->connectOnOpen = false;
    rpc->GetGiftList({});
    rpc->GetGiftList({{"again", "1"}});
    rpc->GetNoticeData({}, [](const NoticeModel&) {});
    // Three calls leave two entries, since the second "giftlist" finds its name already waiting
    // and is dropped along with its body.
    EXPECT_EQ(rpc->RpcRequestsList().size(), 2u);
    EXPECT_TRUE(CallsSent().empty());
    hub->SetState(ConnectionState::Connecting);
    hub->SetState(ConnectionState::Connected);
    // Waiting calls go out in the order in which their names were first asked for.
    EXPECT_EQ(CallsSent(), (std::vector<std::string>{"giftlist", "notice"}));
    auto first = app::ParseRecord<BaseDataModel>(hub->SentTo("OnRequestEvent")[0].json);
    EXPECT_EQ(first->Data.Text, "{}");  // the first call's body
    EXPECT_TRUE(rpc->RpcRequestsList().empty());
    // Merging applies only to waiting calls; with the list empty, a repeated name is sent again.
    rpc->GetGiftList({});
    EXPECT_EQ(CallsSent().size(), 3u);  // connected: goes out again at once
}

TEST_F(RpcControllerTest, LoggedRequestsCarryNoPin) {
    ChangePinReqModel change{"42", "1111", "2222"};
    RegisterReqModel reg;
    reg.PIN = "3333";
    reg.MobNo = "9876543210";
    // The PIN must be hidden whatever the shape: in flat records, under "PIN" as well as "Pin",
    // and in an object nested inside an array.
    for (const auto& text : {app::ToJson(change), app::ToJson(reg), std::string(R"({"a":[{"Pin":"4444"}]})")}) {
        auto logged = RpcController::LoggableJson(text);
        for (const char* pin : {"1111", "2222", "3333", "4444"})
            EXPECT_EQ(logged.find(pin), std::string::npos) << logged;
    }
    // Guards against hiding too much: other fields, such as the mobile number, must stay readable
    // in the log.
    EXPECT_NE(RpcController::LoggableJson(app::ToJson(reg)).find("9876543210"), std::string::npos);
}

}  // namespace
