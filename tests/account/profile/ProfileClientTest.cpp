// The profile screen inside the whole client (its composition root) against a real
// pellino-server: the referral share lands on the program's clipboard with its toast, and the
// ledger view fetches the page on the client's own web session.
#include <gtest/gtest.h>

#include "account/profile/LedgerDialogController.h"
#include "account/profile/ProfileDialogController.h"
#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"
#include "support/ClientDriver.h"

namespace pellino::testing {
namespace {

TEST(ProfileInTheClient, ReferralGoesToTheClipboardAndTheLedgerUsesTheClientsSession) {
    ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.Error();
    ClientDriver::Options o;
    o.roomServer = server.Address();
    o.payloadKey = ServerProcess::Key;
    o.firstScene = "";
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());

    // A guest account of this install, as the login screen makes it.
    bool connected = false;
    net::ServerManager::Instance().Connect([&] { connected = true; }, [](std::string) {});
    ASSERT_TRUE(d.AdvanceUntil([&] { return connected; }, 20, "the room connection"));
    net::RegisterReqModel r;
    auto& app = app::ApplicationManager::Instance();
    r.MobNo = app.GetDeviceId();
    r.UName = "Guest";
    r.PIN = app.GetGuestCredential();
    r.DeviceId = app.GetDeviceId();
    r.RegType = app::RegType::GUEST;
    std::optional<app::UserProfileModel> me;
    net::RpcController::Instance().RegisterUser(r, [&](const app::UserProfileModel& p) { me = p; });
    ASSERT_TRUE(d.AdvanceUntil([&] { return me.has_value(); }, 20, "the registration"));
    ASSERT_TRUE(me->RefferalCode && !me->RefferalCode->empty());
    net::RpcController::Instance().GetContactUsData();
    ASSERT_TRUE(d.AdvanceUntil([] { return app::PreferenceManager::GetContactUsData().BaseUrl.has_value(); }, 20, "the contact record"));

    auto* profile = d.Scenes().InstantiateAs<account::ProfileDialogController>("Profile/ProfileDialog", d.Scenes().PersistentRoot());
    ASSERT_NE(profile, nullptr);
    profile->InitDialog();
    d.Advance(0.5);
    EXPECT_EQ(d.Text("TxtReferralCode"), *me->RefferalCode);

    ASSERT_TRUE(d.Tap("BtnReferralCode"));
    const auto clip = d.Clipboard();
    ASSERT_TRUE(clip);
    EXPECT_EQ(*clip, app::ApplicationManager::ReferralText(*me->RefferalCode));
    EXPECT_NE(clip->find("\nReferral Code: " + *me->RefferalCode), std::string::npos);
    EXPECT_EQ(d.LastToast(), "Copied to the clipboard: paste it to share!");

    ASSERT_TRUE(d.Tap("BtnCurrentCoinBalance"));
    auto& ledger = profile->Ledger();
    ASSERT_TRUE(d.AdvanceUntil([&] { return !ledger.Loading(); }, 20, "the ledger page"));
    ASSERT_TRUE(ledger.Page()) << ledger.StatusText();
    EXPECT_FALSE(ledger.Page()->Rows.empty());
    profile->Destroy();
    d.Frame();
}

}  // namespace
}  // namespace pellino::testing
