// The lobby against the real pellino-server: the rewarded video through the desktop advert
// stand-in up to the daily limit, the profile and balances fetched again after the server came
// back, and the push token registered and a message sent to it arriving.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "LobbyFixture.h"
#include "app/Constant.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "e2e/rpc/ServerProcess.h"
#include "lobby/LobbyServices.h"
#include "lobby/push/PushNotificationService.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"

namespace pellino::testing {
namespace {

using lobby::LobbyController;

class LobbyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Error();
        ClientDriver::Options o;
        o.roomServer = server.Address();
        o.payloadKey = ServerProcess::Key;
        o.networkReachable = true;
        lobby = std::make_unique<LobbyDriver>(o);
        ASSERT_TRUE(lobby->d().Started());
        auto profile = lobby->RegisterGuest("Ravi");
        ASSERT_TRUE(profile);
        userId = profile->UserId.value_or("");
        ASSERT_FALSE(userId.empty());
        ASSERT_TRUE(lobby->LoadLobby());
    }
    ClientDriver& d() { return lobby->d(); }
    double FunCoinsOnScreen() { return std::stod(d().Text("TxtFunCoins").value_or("-1")); }
    // One SQL statement on the server's database (the server is stopped first by the caller).
    bool Sql(const std::string& statement) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(server.Database().c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }

    ServerProcess server;
    std::unique_ptr<LobbyDriver> lobby;
    std::string userId;
};

TEST_F(LobbyServerTest, RewardedVideosAddFunChipsUntilTheServerRefusesTheNextOne) {
    ASSERT_TRUE(d().IsShown("BtnEarnCoins")) << "a desktop copy offers the rewarded video";
    ASSERT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10000; }, 10, "the welcome chips"));
    auto& dialogs = app::ApplicationDialogManager::Instance();
    // The gift catalogue is fetched behind the data loader when the lobby opens.
    ASSERT_TRUE(d().AdvanceUntil([&] { return !d().IsShown("DataLoaderDialog"); }, 10, "the opening requests"));
    // The server's default: 500 fun chips a video, five videos a day.
    for (int video = 1; video <= 5; ++video) {
        SCOPED_TRACE("video " + std::to_string(video));
        d().ClearToasts();
        ASSERT_TRUE(d().Tap("BtnEarnCoins"));
        EXPECT_TRUE(dialogs.LoaderDialog().ActiveInHierarchy());
        ASSERT_TRUE(d().AdvanceUntil([&] { return d().IsShown("TestAdvert"); }, 10, "the test advert"));
        EXPECT_TRUE(d().Toasts().empty()) << "nothing is collected before the video was watched";
        // Watched to the end, then closed.
        ASSERT_TRUE(d().AdvanceUntil([&] { return d().IsShown("TestAdvert/BtnAdClose"); }, 10, "the reward"));
        ASSERT_TRUE(d().Tap("TestAdvert/BtnAdClose"));
        EXPECT_EQ(d().Toasts(), std::vector<std::string>{std::string(LobbyController::MsgRewardCollected)});
        ASSERT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10000 + 500 * video; }, 10,
                                     "the new balance on screen"));
        EXPECT_FALSE(dialogs.LoaderDialog().ActiveInHierarchy());
    }
    ASSERT_TRUE(d().Tap("BtnEarnCoins"));
    ASSERT_TRUE(d().AdvanceUntil([&] { return dialogs.InfoDialog().ActiveInHierarchy(); }, 10, "the refusal"));
    EXPECT_FALSE(d().IsShown("TestAdvert"));
    EXPECT_FALSE(dialogs.LoaderDialog().ActiveInHierarchy());
    EXPECT_EQ(d().Text("InfoDialog/Panel/TxtMessage"), "You have collected all rewards for today!");
    EXPECT_EQ(FunCoinsOnScreen(), 12500);
}

TEST_F(LobbyServerTest, TheWithdrawalRefusalComesInTheInformationDialogAndTheNoticeOnRequest) {
    auto& info = app::ApplicationDialogManager::Instance().InfoDialog();
    ASSERT_TRUE(d().AdvanceUntil([&] { return !d().IsShown("DataLoaderDialog"); }, 10, "the opening requests"));
    ASSERT_TRUE(d().Tap("BtnWithdrawAmount"));
    ASSERT_TRUE(d().AdvanceUntil([&] { return info.ActiveInHierarchy(); }, 10, "the refusal"));
    EXPECT_EQ(d().Text("InfoDialog/Panel/TitleBar/TxtTitle"), "Alert");
    EXPECT_EQ(d().Text("InfoDialog/Panel/TxtMessage"), "Please complete your KYC to withdraw!");
    ASSERT_TRUE(d().Tap("InfoDialog/Panel/BtnAction"));
    d().Advance(0.5);
    EXPECT_FALSE(info.ActiveInHierarchy());
    // The notice button asks again and hands the server's notice to the notice screen.
    std::vector<std::string> notices;
    lobby->Lobby().GetHooks().NoticeDialog = [&](const std::string& msg, const std::string& title) {
        notices.push_back(title + ": " + msg);
    };
    ASSERT_TRUE(d().Tap("BtnNotice"));
    ASSERT_TRUE(d().AdvanceUntil([&] { return !notices.empty(); }, 10, "the notice"));
    EXPECT_EQ(notices, std::vector<std::string>{"Notice: Welcome to Pellino!"});
    EXPECT_FALSE(app::Constant::IsShowNotice) << "shown once per request";
}

TEST_F(LobbyServerTest, AfterTheServerComesBackTheUserIsAnnouncedAndTheBalancesFetchedAgain) {
    ASSERT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10000; }, 10, "the welcome chips"));
    server.Stop();
    ASSERT_TRUE(d().AdvanceUntil(
        [&] { return net::ServerManager::Instance().GetConnectionState() != net::ConnectionState::Connected; }, 30,
        "the lost connection"));
    // While the client is away the server credits 250 fun chips (in cents, as its ledger keeps them).
    ASSERT_TRUE(Sql("INSERT INTO ledger (user_id, currency, amount, balance_after, reason, created_at) SELECT " + userId +
                    ", 'FunCoins', 25000, balance_after + 25000, 'test credit', 0 FROM ledger WHERE user_id = " + userId +
                    " AND currency = 'FunCoins' ORDER BY id DESC LIMIT 1"));
    ASSERT_TRUE(server.Restart()) << server.Error();
    EXPECT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10250; }, 60, "the fresh balance"));
    EXPECT_FALSE(app::ApplicationDialogManager::Instance().LoaderDialog().ActiveInHierarchy());
    EXPECT_EQ(d().SceneName(), "_Lobby");
}

TEST_F(LobbyServerTest, ThePushTokenReachesTheServerAndAMessageSentToTheUserArrives) {
    auto* push = lobby::LobbyServices::Get().Push;
    ASSERT_NE(push, nullptr);
    std::vector<lobby::PushMessage> received;
    std::string token;
    push->Subscribe([&](const std::string& t) { token = t; }, [&](const lobby::PushMessage& m) { received.push_back(m); });
    ASSERT_TRUE(d().AdvanceUntil([&] { return !token.empty(); }, 10, "the push token"));
    EXPECT_EQ(app::PreferenceManager::GetFcmToken(), token) << "the lobby stores the token";
    // The lobby hands the token to the server ("updatefcmtoken"); the development page finds it by user.
    ASSERT_NE(platform::http::NetworkService::TryInstance(), nullptr);
    platform::http::HttpClient http(*platform::http::NetworkService::TryInstance());
    int status = 0;
    auto send = [&] {
        status = 0;
        http.PostForm(server.BaseUrl() + "dev/push",
                      {{"UserId", userId}, {"Title", "Pellino"}, {"Body", "Your table is ready"}, {"jsondata", "{\"a\":1}"}},
                      [&](platform::http::HttpResponse r) { status = r.status == 0 ? -1 : r.status; });
        return d().AdvanceUntil([&] { return status != 0; }, 10, "the push page");
    };
    // The token may still be on its way to the server: the page answers 404 until it is there.
    ASSERT_TRUE(d().AdvanceUntil([&] { return send() && status == 200; }, 20, "the token on the server"));
    ASSERT_TRUE(d().AdvanceUntil([&] { return !received.empty(); }, 20, "the message"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Title, "Pellino");
    EXPECT_EQ(received[0].Body, "Your table is ready");
    EXPECT_EQ(received[0].JsonData, "{\"a\":1}");
    // Each message comes once.
    d().Advance(12);
    EXPECT_EQ(received.size(), 1u);
    // A restarted server has forgotten the token: the service registers again and the new token
    // reaches the lobby's listeners (and the server) like the first.
    const std::string first = token;
    ASSERT_TRUE(server.Restart()) << server.Error();
    ASSERT_TRUE(d().AdvanceUntil([&] { return token != first; }, 60, "a new token"));
    EXPECT_EQ(app::PreferenceManager::GetFcmToken(), token);
}

TEST_F(LobbyServerTest, WithoutNetworkTheLobbyWaitsConnectingAndRefreshesWhenTheNetworkIsBack) {
    ASSERT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10000; }, 10, "the welcome chips"));
    auto& loader = app::ApplicationDialogManager::Instance().LoaderDialog();
    d().ClearToasts();
    d().SetNetworkReachable(false);
    ASSERT_TRUE(d().AdvanceUntil([&] { return loader.ActiveInHierarchy(); }, 10, "the Connecting loader"));
    const auto& toasts = d().Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), std::string(LobbyController::MsgNoInternet)), toasts.end());
    // The stored balance is stale meanwhile: the server's answer replaces it once back.
    auto stale = *app::PreferenceManager::GetUserProfile();
    stale.FunCoins = 1;
    ASSERT_TRUE(app::PreferenceManager::SetUserProfile(stale));
    d().SetNetworkReachable(true);
    EXPECT_TRUE(d().AdvanceUntil([&] { return !loader.ActiveInHierarchy(); }, 30, "the loader to go"));
    EXPECT_TRUE(d().AdvanceUntil([&] { return FunCoinsOnScreen() == 10000; }, 30, "the balance from the server"));
}

}  // namespace
}  // namespace pellino::testing
