// The splash of the whole client (headless, virtual clock) against a real pellino-server on
// loopback: maintenance notices, the version comparison, both update paths with a real signed
// package, the remembered login, the running-game re-join and the ways the splash falls back to
// offline play when nothing can be reached.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "account/splash/DialogAutoUpdateController.h"
#include "account/splash/SplashController.h"
#include "account/splash/SplashServices.h"
#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/ToastController.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "main/ClientApp.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"
#include "platform/device/Device.h"
#include "support/SignedPackage.h"
#include "support/ClientDriver.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace pellino;
using account::SplashController;
using app::ApplicationDialogManager;

namespace {

struct ClientSetup {
    std::string version = "0.1.0";
    platform::update::InstallKind kind = platform::update::InstallKind::Direct;
    std::string releaseKey;
    std::string installer;  // the update_installer setting's TOML list
    std::optional<bool> reachable = true;
    std::string firstScene = "_Splash";
    std::string roomServer;  // empty: the server's address (or a closed port without a server)
};

class SplashFlow : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<pellino::testing::ServerProcess> server;
    std::unique_ptr<pellino::testing::ClientDriver> client;
    std::vector<std::string> openedLinks;

    void TearDown() override {
        client.reset();
        server.reset();
    }

    // Starts pellino-server with this configuration file text and environment.
    void StartServer(const std::string& toml = "", std::map<std::string, std::string> env = {}) {
        const fs::path file = fs::path(dir.Path()) / "server.toml";
        std::ofstream(file) << toml;
        env["PELLINO_SERVER_CONFIG"] = file.string();
        server = std::make_unique<pellino::testing::ServerProcess>(env);
        ASSERT_TRUE(server->Start()) << server->Error();
    }

    // Starts the client on the server (or on a closed port) at the splash, or at no scene.
    void StartClient(const ClientSetup& setup = {}) {
        pellino::testing::ClientDriver::Options o;
        const std::string address = server ? server->Address() : "127.0.0.1:1";
        o.roomServer = setup.roomServer.empty() ? address : setup.roomServer;
        o.payloadKey = pellino::testing::ServerProcess::Key;
        o.configLines.push_back("control_panel = \"http://" + address + "\"");
        if (!setup.releaseKey.empty()) o.configLines.push_back("release_public_key = \"" + setup.releaseKey + "\"");
        if (!setup.installer.empty()) o.configLines.push_back("update_installer = " + setup.installer);
        o.networkReachable = setup.reachable;
        o.firstScene = setup.firstScene;
        client = std::make_unique<pellino::testing::ClientDriver>(o);
        ASSERT_TRUE(client->Started());
        // Before the splash's first frame: the installed version and kind this test plays.
        auto services = account::SplashServices::Current();
        services.appVersion = [v = setup.version] { return v; };
        services.installKind = [k = setup.kind] { return k; };
        services.openLink = [this](const std::string& url) {
            openedLinks.push_back(url);
            return true;
        };
        account::SplashServices::Install(services);
    }

    bool Until(const std::function<bool()>& done, std::string_view what, double virtualSeconds = 60) {
        return client->AdvanceUntil(done, virtualSeconds, what);
    }
    std::string Scene() { return client->SceneName(); }
    static app::InfoDialogController& Info() { return ApplicationDialogManager::Instance().InfoDialog(); }
    static app::ConfirmationDialogController& Confirm() { return ApplicationDialogManager::Instance().ConfirmationDialog(); }
    static bool InfoShows(const std::string& title) {
        return Info().ActiveInHierarchy() && Info().Title().GetText() == title;
    }
    static bool OfferShows() {
        return Confirm().ActiveInHierarchy() && Confirm().Title().GetText() == "No Internet" &&
               Confirm().MessageText().GetText() == "Please proceed to play offline game!";
    }
    // PELLINO_SCREENSHOT_DIR keeps a picture of what is on screen for a look by eye.
    void KeepPicture(const std::string& name, double settle = 0.5) {
        if (const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR")) {
            client->Advance(settle);  // the dialog's pop is over
            EXPECT_TRUE(client->Screenshot((fs::path(keep) / (name + ".png")).string()));
        }
    }
    bool ToastSeen(const std::string& text) {
        const auto& seen = client->Toasts();
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    }

    // A mobile account made through the client's own calls; returns its PIN.
    std::string RegisterMobile(const std::string& mobile) {
        auto& rpc = net::RpcController::Instance();
        const std::string pin = "first1pin";
        bool connected = false;
        net::ServerManager::Instance().Connect([&] { connected = true; }, [](std::string) {});
        EXPECT_TRUE(Until([&] { return connected; }, "the room connection"));
        std::optional<net::OtpResModel> otp;
        rpc.GetOtp({mobile, "Asha", pin, "", "", "", app::RegType::MOBILE}, [&](const net::OtpResModel& r) { otp = r; });
        EXPECT_TRUE(Until([&] { return otp.has_value(); }, "the one-time password"));
        net::RegisterReqModel reg;
        reg.MobNo = mobile;
        reg.UName = "Asha";
        reg.PIN = pin;
        reg.Otp = server->LastCode(mobile);
        reg.DeviceId = app::ApplicationManager::Instance().GetDeviceId();
        reg.RegType = app::RegType::MOBILE;
        std::optional<app::UserProfileModel> profile;
        rpc.RegisterUser(reg, [&](const app::UserProfileModel& p) { profile = p; });
        EXPECT_TRUE(Until([&] { return profile.has_value(); }, "the registration"));
        return pin;
    }
};

TEST_F(SplashFlow, NoRememberedLoginOpensTheLoginScene) {
    StartServer();
    StartClient();
    ASSERT_TRUE(Until([&] { return Scene() == "_Login"; }, "the login scene"));
    EXPECT_FALSE(Info().ActiveInHierarchy());
    EXPECT_TRUE(Until([&] { return app::PreferenceManager::GetContactUsData().BaseUrl.has_value(); }, "the contact record"));
}

TEST_F(SplashFlow, RefusedRememberedLoginShowsTheServersMessageAndOpensTheLoginScene) {
    StartServer();
    StartClient({.firstScene = ""});
    app::LoginReqModel remembered;
    remembered.MobNo = "9000000001";
    remembered.Pin = "wrong7pin";
    ASSERT_TRUE(app::PreferenceManager::SaveLoginCred(remembered));
    ASSERT_TRUE(client->Scenes().LoadSceneNow("_Splash"));
    ASSERT_TRUE(Until([&] { return Scene() == "_Login"; }, "the login scene"));
    ASSERT_FALSE(client->Toasts().empty()) << "the refusal is shown";
    EXPECT_FALSE(client->LastToast().empty());
}

// A blocking notice holds a copy that is not newer than the server's version: "OK" asks again
// and the notice comes back. A newer copy, and any copy under a non-blocking notice (even an
// outdated one: the update check is skipped on this path), go on to the login.
TEST_F(SplashFlow, MaintenanceNoticeHoldsOnlyWhatItBlocks) {
    struct Case {
        bool blocking;
        const char* installed;
        bool held;
    } cases[] = {{true, "1.5", true}, {true, "1.6", false}, {false, "1.0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.blocking ? "blocking, " : "non-blocking, ") + c.installed);
        StartServer(std::string("[maintenance]\nenabled = true\nblocking = ") + (c.blocking ? "true" : "false") +
                    "\nmessage = \"Back at noon\"\nandroid_latest = \"1.5\"\n");
        StartClient({.version = c.installed});
        ASSERT_TRUE(Until([&] { return InfoShows("Maintenance"); }, "the maintenance notice"));
        EXPECT_EQ(Info().MessageText().GetText(), "Back at noon");
        if (c.blocking && c.held) KeepPicture("splash-maintenance");
        const int checks = SplashController::ChecksStarted();
        ASSERT_TRUE(client->Tap("BtnAction"));
        if (c.held) {
            ASSERT_TRUE(Until([&] { return SplashController::ChecksStarted() == checks + 1 && InfoShows("Maintenance"); },
                              "the notice again after a second check"));
            client->Advance(1.0);
            EXPECT_EQ(Scene(), "_Splash");
        } else {
            ASSERT_TRUE(Until([&] { return Scene() == "_Login"; }, "the login scene"));
            EXPECT_EQ(SplashController::ChecksStarted(), checks) << "no second check on the way through";
            EXPECT_FALSE(SplashController::Instance() && SplashController::Instance()->DialogAutoUpdate()->ActiveSelf());
        }
        TearDown();
    }
}

// Versions compare as numbers: "1.10" reads 1.1, which is older than 1.9, so no update is
// offered; "1.5" against an installed "1.10" is newer, and a packaged copy is sent to the
// download page, with the dialog staying after "Update".
TEST_F(SplashFlow, VersionsCompareAsNumbers) {
    StartServer("[maintenance]\nandroid_latest = \"1.10\"\n");
    StartClient({.version = "1.9", .kind = platform::update::InstallKind::DistributionPackage});
    ASSERT_TRUE(Until([&] { return Scene() == "_Login"; }, "the login scene"));
    EXPECT_FALSE(InfoShows("Alert"));
    TearDown();

    StartServer("[maintenance]\nandroid_latest = \"1.5\"\n");
    StartClient({.version = "1.10", .kind = platform::update::InstallKind::DistributionPackage});
    ASSERT_TRUE(Until([&] { return InfoShows("Alert"); }, "the update dialog"));
    EXPECT_EQ(Info().MessageText().GetText(), "Please Update Your App for better experience!");
    KeepPicture("splash-update-download-page");
    ASSERT_TRUE(client->Tap("BtnAction"));
    ASSERT_EQ(openedLinks.size(), 1u);
    EXPECT_EQ(openedLinks[0], "http://" + server->Address() + "/download/");
    client->Advance(1.0);
    EXPECT_TRUE(InfoShows("Alert")) << "the update is mandatory";
    EXPECT_EQ(Scene(), "_Splash");
    EXPECT_FALSE(SplashController::Instance()->DialogAutoUpdate()->ActiveSelf());
}

// A direct install downloads the package, checks its signature against the release key and
// hands it to the installer only when it is good; a bad one is deleted and never handed over.
TEST_F(SplashFlow, AutomaticUpdateHandsOverOnlyAPackageSignedWithTheReleaseKey) {
    const fs::path work = fs::path(dir.Path()) / "work";
    fs::create_directories(work);
    test::SignedPackage signedPackage(work);
    signedPackage.WriteSignature();
    const test::ReleaseKey otherKey;
    for (bool good : {true, false}) {
        SCOPED_TRACE(good ? "signed with the release key" : "signed with another key");
        const fs::path recorded = work / (good ? "handed-good" : "handed-bad");
        StartServer("[maintenance]\nandroid_latest = \"9.9\"\n",
                    {{"PELLINO_SERVER_UPDATE_PACKAGE", signedPackage.package.string()}});
        ClientSetup setup;
        setup.releaseKey = good ? signedPackage.key.PublicBase64() : otherKey.PublicBase64();
        // An installer step that records the package it was handed.
        setup.installer = "[\"/bin/sh\", \"-c\", \"printf '%s' \\\"$1\\\" > '" + recorded.string() + "'\", \"sh\"]";
        StartClient(setup);
        auto* dialog = SplashController::Instance()->DialogAutoUpdate();
        // On loopback the whole update may pass within a frame: the dialog is told by its text.
        ASSERT_TRUE(Until([&] { return client->Text("TxtVersion") == "Current Version: 0.1.0"; }, "the automatic update"));
        const fs::path saved = account::DialogAutoUpdateController::PackagePath();
        if (good) {
            ASSERT_TRUE(Until([&] { return client->GetEngine().QuitRequested(); }, "the quit request"));
            for (int i = 0; i < 500 && !fs::exists(recorded); ++i) usleep(10000);  // the installer runs on its own
            ASSERT_TRUE(fs::exists(recorded)) << "the installer step was started";
            std::ifstream in(recorded);
            std::string handed((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(handed, saved.string());
            EXPECT_EQ(test::ReleaseKey::ReadFile(saved), test::ReleaseKey::ReadFile(signedPackage.package));
        } else {
            ASSERT_TRUE(Until([&] { return ToastSeen("The update could not be verified"); }, "the refusal"));
            EXPECT_FALSE(dialog->ActiveSelf());
            EXPECT_FALSE(fs::exists(saved)) << "a refused package is deleted";
            EXPECT_FALSE(client->GetEngine().QuitRequested());
            // With no way online, the splash offers offline play.
            ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offline offer"));
            usleep(200000);
            EXPECT_FALSE(fs::exists(recorded)) << "a refused package never reaches the installer";
        }
        TearDown();
    }
}

// A download that cannot be made keeps the dialog with its buttons: "Update Now" tries again,
// the close button gives up, and with no way online the splash offers offline play.
TEST_F(SplashFlow, AutomaticUpdateThatCannotDownloadKeepsItsButtons) {
    StartServer("[maintenance]\nandroid_latest = \"9.9\"\n");  // no package is served
    StartClient({.releaseKey = test::ReleaseKey().PublicBase64()});
    ASSERT_TRUE(Until([&] { return client->Text("TxtDescription") == "The download failed. Tap Update Now to try again."; },
                      "the failed download"));
    KeepPicture("splash-auto-update");
    EXPECT_EQ(client->Text("TxtProgress"), "Complete: 0 %");
    ASSERT_TRUE(client->Tap("BtnUpdateNow")) << "a failed download can be tried again";
    EXPECT_FALSE(client->GetEngine().QuitRequested());
    ASSERT_TRUE(client->Tap("BtnClose"));
    EXPECT_FALSE(SplashController::Instance()->DialogAutoUpdate()->ActiveSelf());
    ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offline offer"));
}

// The dialog manager's update dialog: "Update" opens the version's address with the link opener;
// a forced update has no close button; closing hides the dialog and tells the caller.
TEST_F(SplashFlow, UpdateDialogOpensItsAddressAndClosesOnlyWhenNotForced) {
    StartClient();  // no server: the splash keeps trying meanwhile
    auto& dialog = ApplicationDialogManager::Instance().ApplicationUpdateDialog();
    int cancelled = 0;
    ApplicationDialogManager::Instance().ShowUpdateDialog({"https://example.invalid/pellino.deb", "1.2", true},
                                                          [&] { ++cancelled; });
    client->Frame();
    EXPECT_FALSE(dialog.CloseButton().ActiveInHierarchy()) << "a forced update cannot be closed";
    KeepPicture("update-dialog-forced");
    ASSERT_TRUE(client->Tap("BtnUpdate"));
    EXPECT_EQ(openedLinks, std::vector<std::string>{"https://example.invalid/pellino.deb"});
    EXPECT_TRUE(dialog.ActiveInHierarchy());

    ApplicationDialogManager::Instance().ShowUpdateDialog({"https://example.invalid/pellino.deb", "1.2", false},
                                                          [&] { ++cancelled; });
    client->Advance(0.5);
    ASSERT_TRUE(dialog.CloseButton().ActiveInHierarchy());
    ASSERT_TRUE(client->Tap("BtnClose"));
    EXPECT_FALSE(dialog.ActiveInHierarchy());
    EXPECT_EQ(cancelled, 1);
}

TEST_F(SplashFlow, ProgressTextRoundsHalvesToEven) {
    EXPECT_EQ(account::DialogAutoUpdateController::ProgressText(0.125f), "Complete: 12 %");
    EXPECT_EQ(account::DialogAutoUpdateController::ProgressText(0.375f), "Complete: 38 %");
    EXPECT_EQ(account::DialogAutoUpdateController::ProgressText(1.0f), "Complete: 100 %");
}

// A running game found at login opens the game scene as a re-join: a private table's code is
// shorter than 11 characters, a matchmaking room's name is longer.
TEST_F(SplashFlow, RunningGameAtLoginIsJoinedAgainByItsRoomName) {
    for (bool privateTable : {true, false}) {
        SCOPED_TRACE(privateTable ? "private table" : "online room");
        StartServer();
        StartClient({.firstScene = ""});
        const std::string mobile = privateTable ? "9876500011" : "9876500012";
        const std::string pin = RegisterMobile(mobile);
        app::TableInfoModel table;
        table.MaxPlayer = 2;
        table.BetAmount = 10;
        if (privateTable) {
            std::optional<net::CreatePvtTblResModel> created;
            net::RpcController::Instance().CreatePvtTable({app::Game::LUDO, std::nullopt, 10, 2},
                                                          [&](const net::CreatePvtTblResModel& r) { created = r; });
            ASSERT_TRUE(Until([&] { return created.has_value(); }, "the private table"));
            table.LobbyName = "PRIVATE";
            table.RoomName = created->TblId;
        } else {
            table.LobbyName = "FUN_LUDO_ONLINE_CLASSIC_2_10";
        }
        std::optional<net::RoomInfo> joined;
        net::ServerManager::Instance().JoinGame(
            table, privateTable ? net::GameJoinMode::CreateAndJoin : net::GameJoinMode::RandomJoin,
            [&](const net::RoomInfo& r) { joined = r; }, [](const net::RoomInfo&) {}, !privateTable);
        ASSERT_TRUE(Until([&] { return joined.has_value(); }, "the room"));

        app::LoginReqModel remembered;
        remembered.MobNo = mobile;
        remembered.Pin = pin;
        ASSERT_TRUE(app::PreferenceManager::SaveLoginCred(remembered));
        ASSERT_TRUE(client->Scenes().LoadSceneNow("_Splash"));
        ASSERT_TRUE(Until([&] { return Scene() == "_Game"; }, "the game scene"));
        auto stored = app::PreferenceManager::GetTableInfo();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->gameType, privateTable ? app::GameType::PRIVATE : app::GameType::ONLINE);
        EXPECT_TRUE(stored->IsJoinRoom);
        EXPECT_EQ(stored->RoomId, joined->RoomId);
        EXPECT_EQ(stored->LobbyId, joined->LobbyId);
        EXPECT_FALSE(stored->RoomName.has_value());
        TearDown();
    }
}

// Without the network nothing is asked; the offer comes after the short wait, and when the
// network is back exactly one check runs and the splash goes on.
TEST_F(SplashFlow, NoNetworkAtStartAsksNothingUntilItComesBack) {
    StartServer();
    const int before = SplashController::ChecksStarted();
    StartClient({.reachable = false});
    client->Advance(2.0);
    EXPECT_FALSE(OfferShows()) << "the offer waits a moment";
    ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offline offer"));
    client->Advance(10.0);
    EXPECT_EQ(SplashController::ChecksStarted(), before);
    ASSERT_TRUE(client->Tap("BtnCancel"));  // "No": the splash keeps waiting
    client->SetNetworkReachable(true);
    ASSERT_TRUE(Until([&] { return Scene() == "_Login"; }, "the login scene"));
    EXPECT_EQ(SplashController::ChecksStarted(), before + 1);
}

// The check passes but the room connection cannot be opened: the toast says so, and with no way
// online the splash offers offline play.
TEST_F(SplashFlow, RoomConnectionThatCannotOpenIsToldAndOffersOfflinePlay) {
    StartServer();
    StartClient({.roomServer = "127.0.0.1:1"});
    ASSERT_TRUE(Until([&] { return ToastSeen("Failed to Connect to server"); }, "the connection toast"));
    EXPECT_EQ(Scene(), "_Splash");
    ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offline offer"));
    // The connection's own attempts show their loader again and again; at the end of each frame
    // the offer is back in front of it, where a tap reaches its buttons.
    for (int i = 0; i < 12 * 60; ++i) {
        client->Frame();
        auto* yes = client->Find("BtnConfirm");
        ASSERT_NE(yes, nullptr);
        auto* receiver = client->Scenes().ReceiverAt(pellino::testing::ClientDriver::CenterOf(*yes));
        bool reaches = false;
        for (auto* n = receiver; n; n = n->Parent()) reaches |= n == yes;
        ASSERT_TRUE(reaches) << "covered by " << (receiver ? receiver->Name() : "nothing") << " after " << i << " frames";
    }
}

// No server: the check fails, the splash retries with a growing wait and offers offline play;
// "Yes" plays offline as a guest in the lobby.
TEST_F(SplashFlow, NoServerLeadsToTheOfflineOffer) {
    const int before = SplashController::ChecksStarted();
    StartClient();
    ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offline offer"));
    KeepPicture("splash-offline-offer");
    client->Advance(20.0);
    const int checks = SplashController::ChecksStarted() - before;
    EXPECT_GE(checks, 3) << "the check is repeated";
    EXPECT_LE(checks, 6) << "with a growing wait, not every frame";
    ASSERT_TRUE(Until([&] { return OfferShows(); }, "the offer, still or again"));
    ASSERT_TRUE(client->Tap("BtnConfirm"));
    ASSERT_TRUE(Until([&] { return Scene() == "_Lobby"; }, "the lobby"));
    EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());
}

TEST(SplashVersion, ReadsTheLeadingNumberAsAFloat) {
    struct Case {
        const char* a;
        const char* b;
        bool atMost;
    } cases[] = {{"1.10", "1.9", true},  {"1.9", "1.10", false}, {"1.5", "1.5", true}, {"0.1.0", "0.1", true},
                 {"2", "1.99", false},   {"", "1.0", false},     {"1.0", "beta", false}, {" 1.2", "1.20", true}};
    for (const auto& c : cases) EXPECT_EQ(SplashController::IsVersionAtMost(c.a, c.b), c.atMost) << c.a << " <= " << c.b;
    EXPECT_FLOAT_EQ(*SplashController::ParseVersion("1.10"), 1.1f);
}

}  // namespace
