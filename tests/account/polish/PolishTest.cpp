// The account screens' finishing touches, driven as a person would against a real
// pellino-server on loopback: a lost network leaves the login scene's own offline offer
// reachable, toasts replace each other and fit their text, and the Facebook picture reaches
// the server's upload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/ToastController.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/widgets/Text.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"
#include "platform/picker/PictureFile.h"
#include "support/ClientDriver.h"
#include "support/TestSignInBrowser.h"

using namespace pellino;
using pellino::testing::ClientDriver;
using pellino::testing::ServerProcess;
using pellino::testing::TestSignInBrowser;

namespace {

// With PELLINO_SCREENSHOT_DIR set, the screens are written there as PNG files on the way.
void Shot(ClientDriver& d, const std::string& name) {
    const char* dir = std::getenv("PELLINO_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') return;
    EXPECT_TRUE(d.Screenshot(std::string(dir) + "/" + name + ".png")) << name;
}

class Polish : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new ServerProcess();
        if (!server_->Start()) {
            startError_ = server_->Error();
            delete server_;
            server_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(server_, nullptr) << "the server did not start: " << startError_; }

    static ClientDriver::Options Options(std::string firstScene, std::optional<bool> network) {
        ClientDriver::Options o;
        o.firstScene = std::move(firstScene);
        o.roomServer = server_->Address();
        o.payloadKey = ServerProcess::Key;
        o.configLines.push_back("control_panel = \"http://" + server_->Address() + "\"");
        o.networkReachable = network;
        return o;
    }

    static std::vector<engine::Handle<app::ToastController>> Toasts() {
        return app::ApplicationDialogManager::Instance().Toasts();
    }

    static inline ServerProcess* server_ = nullptr;
    static inline std::string startError_;
};

TEST_F(Polish, LostNetworkLeavesTheLoginScenesOfflineOfferReachable) {
    ClientDriver d(Options("_Login", false));
    ASSERT_TRUE(d.Started());
    auto& confirmation = app::ApplicationDialogManager::Instance().ConfirmationDialog();
    // Past the network watch's first run (0.5 s) and its second (5.5 s): its toast is up, and
    // nothing covers the entry screen's buttons.
    for (double wait : {1.0, 5.0}) {
        SCOPED_TRACE(wait);
        d.Advance(wait);
        EXPECT_EQ(d.LastToast(), "Please check internet connection!");
        EXPECT_FALSE(d.IsShown("LoaderDialog"));
        ASSERT_TRUE(d.Tap("EntryScreen/BtnGuest"));
        ASSERT_TRUE(confirmation.ActiveInHierarchy());
        EXPECT_EQ(confirmation.Title().GetText(), "No Internet");
        if (wait == 1.0) {
            Shot(d, "polish_offline_offer");
            ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnCancel"));
            EXPECT_FALSE(confirmation.ActiveInHierarchy());
        }
    }
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnConfirm"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 5, "the lobby"));
    EXPECT_TRUE(app::ApplicationManager::Instance().IsOfflineMode());
}

TEST_F(Polish, ANewToastReplacesTheOldAtOnceAndFitsItsText) {
    ClientDriver d(Options("_Login", true));
    ASSERT_TRUE(d.Started());
    auto& dialogs = app::ApplicationDialogManager::Instance();
    const std::string longText =
        "The server could not be reached just now. Please check your connection and try again in a moment.";

    // A toast from the room connection's side, then one from a screen while the first still shows.
    dialogs.ShowToast("Disconnected from server!", true);
    d.Advance(1.0);
    app::ApplicationManager::Instance().ShowToast(longText, true);
    d.Frame();
    auto shown = Toasts();
    ASSERT_EQ(shown.size(), 1u) << "two toasts on screen";
    EXPECT_EQ(shown[0]->Message(), longText);
    d.Advance(0.4);  // popped in
    Shot(d, "polish_toast_long");

    // The long one wraps inside the panel, clear of the screen's sides.
    const auto& longPanel = shown[0]->Body();
    auto* text = shown[0]->Body().FindAllOfType<engine::Text>().front();
    EXPECT_GE(text->LineCount(), 2);
    EXPECT_GE(text->UsedFontSize(), 44.0f);
    EXPECT_LE(longPanel.Size().x, 1080.0f - 2 * 60.0f);
    EXPECT_GE(longPanel.Size().y, text->PreferredSize().y + 2 * 30.0f);
    EXPECT_LE(text->PreferredSize().x, text->Size().x + 0.5f);
    const float longWidth = longPanel.Size().x;

    // A short one, raised while the long one is fading, replaces it in the same frame: a
    // narrower pill of one line.
    d.Advance(3.1);
    ASSERT_LT(shown[0]->Body().Alpha(), 1.0f) << "the long toast is fading";
    app::ApplicationManager::Instance().ShowToast("Copied!", true);
    d.Frame();
    shown = Toasts();
    ASSERT_EQ(shown.size(), 1u) << "the fading toast is still there";
    EXPECT_EQ(shown[0]->Message(), "Copied!");
    d.Advance(0.4);
    Shot(d, "polish_toast_short");
    auto* shortText = shown[0]->Body().FindAllOfType<engine::Text>().front();
    EXPECT_EQ(shortText->LineCount(), 1);
    EXPECT_LT(shown[0]->Body().Size().x, longWidth);
    EXPECT_GE(shown[0]->Body().Size().x, shortText->PreferredSize().x + 2 * 40.0f);

    // The panel stays clear of every edge of the screen.
    const auto& body = shown[0]->Body();
    const auto local = body.LocalRect();
    const engine::Vec2 topLeft = body.LocalToWorld({local.x, local.y});
    const engine::Vec2 bottomRight = body.LocalToWorld({local.x + local.w, local.y + local.h});
    EXPECT_GT(topLeft.x, 40.0f);
    EXPECT_LT(bottomRight.x, 1040.0f);
    EXPECT_GT(topLeft.y, 40.0f);
    EXPECT_LT(bottomRight.y, 1880.0f);
}

TEST_F(Polish, FacebookPictureReachesTheServersUpload) {
    ClientDriver d(Options("_Splash", true));
    ASSERT_TRUE(d.Started());
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.IsShown("EntryScreen/BtnFb"); }, 20, "the login scene"));
    auto* network = platform::http::NetworkService::TryInstance();
    ASSERT_NE(network, nullptr);
    platform::http::HttpClient browser(*network);
    // The browser: the test sign-in page's form is submitted and its redirect followed.
    TestSignInBrowser visit;
    visit.user = {{"first_name", "Meera"}, {"last_name", "Das"}, {"email", "meera.das@example.test"}};
    d.GetDevice().SetLauncher([&](const std::vector<std::string>& argv) {
        return visit.Open(browser, server_->Address(), argv.back());
    });

    ASSERT_TRUE(d.Tap("EntryScreen/BtnFb"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return visit.done; }, 30, "the browser's return"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 30, "the lobby"));

    // The upload's reply stores the server's address of the picture as the profile's.
    const std::string own = server_->BaseUrl() + "uploads/profile/";
    ASSERT_TRUE(d.AdvanceUntil(
        [&] {
            auto profile = app::PreferenceManager::GetUserProfile();
            return profile && profile->PPic && profile->PPic->rfind(own, 0) == 0;
        },
        15, "the uploaded picture's address in the profile"));
    const std::string name = app::PreferenceManager::GetUserProfile()->PPic->substr(own.size());
    const std::filesystem::path stored = std::filesystem::path(server_->DataDir()) / "uploads" / "profile" / name;
    std::ifstream in(stored, std::ios::binary);
    ASSERT_TRUE(in) << stored;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) << "not a JPEG";
    std::string error;
    auto picture = platform::picker::PictureFile::Decode(bytes, 4096, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->height, 480) << "scaled for the upload";
}

}  // namespace

namespace pellino::testing {
namespace {

// The network is up but no server answers: the splash offers offline play, and the offline
// guest's lobby stays usable while the room connection keeps trying in the background (no
// "Connecting" loader that nothing would ever hide).
TEST(PolishNoServer, TheOfflineGuestsLobbyStaysUsableWhileTheServerIsAway) {
    ClientDriver::Options o;
    o.firstScene = "_Splash";
    o.roomServer = "127.0.0.1:1";  // nothing listens there
    o.payloadKey = ServerProcess::Key;
    o.configLines.push_back("control_panel = \"http://127.0.0.1:1\"");
    o.networkReachable = true;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    auto& confirmation = app::ApplicationDialogManager::Instance().ConfirmationDialog();
    ASSERT_TRUE(d.AdvanceUntil([&] { return confirmation.ActiveInHierarchy(); }, 20, "the offline offer"));
    EXPECT_EQ(confirmation.Title().GetText(), "No Internet");
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnConfirm"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 5, "the lobby"));
    for (int i = 0; i < 3; ++i) {
        d.Advance(2.0);
        EXPECT_FALSE(d.IsShown("LoaderDialog")) << "after " << 2 * (i + 1) << " s";
    }
    ASSERT_TRUE(d.Tap("BtnPlayVsComputerGame"));
    EXPECT_TRUE(d.AdvanceUntil([&] { return d.IsShown("PlayVsComputerGameSettings"); }, 5, "the computer set-up"));
}

}  // namespace
}  // namespace pellino::testing
