// The scene-test driver itself: taps through the real routing (and refuses
// what a person could not tap), typing, toasts, and a second start on the
// same data folder and configuration.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "app/Config.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "support/ClientDriver.h"

using namespace pellino;
using pellino::testing::ClientDriver;

namespace {

// A small form on top of the dialog layer: a field, a button that shows the
// field's text as a toast, a hidden button and a button under a cover.
engine::Node* BuildForm(ClientDriver& d) {
    const auto layout = nlohmann::json::parse(R"({
      "type": "Node", "name": "Form", "stretch": true, "children": [
        {"type": "Image", "name": "Backdrop", "stretch": true, "color": "#202040"},
        {"type": "InputField", "name": "InputName", "size": [700, 120], "pos": [0, -400], "children": [
          {"type": "Text", "name": "Text", "stretch": true, "fontSize": 48, "color": "#000000"},
          {"type": "Text", "name": "Placeholder", "stretch": true, "fontSize": 48, "text": "Name"}]},
        {"type": "Button", "name": "BtnSend", "size": [400, 140], "pos": [0, 0], "children": [
          {"type": "Text", "name": "TxtSend", "text": "Send", "stretch": true, "fontSize": 48}]},
        {"type": "Button", "name": "BtnHidden", "active": false},
        {"type": "Button", "name": "BtnOff", "interactable": false, "pos": [0, 600]},
        {"type": "Button", "name": "BtnCovered", "size": [300, 120], "pos": [0, 300]},
        {"type": "Image", "name": "Cover", "size": [400, 200], "pos": [0, 300]}
      ]})");
    std::vector<std::string> errors;
    engine::Node* form = d.Scenes().BuildFromJson(layout, d.Scenes().PersistentRoot(), "form", &errors);
    EXPECT_NE(form, nullptr) << (errors.empty() ? "" : errors.front());
    if (!form) return nullptr;
    auto* send = form->FindDeepAs<engine::Button>("BtnSend");
    auto* field = form->FindDeepAs<engine::InputField>("InputName");
    send->OnClick.AddListener([field] { app::ApplicationDialogManager::Instance().ShowToast(field->GetText(), true); });
    d.Frame();
    return form;
}

}  // namespace

TEST(ClientDriver, TapsAndTypesThroughTheRealRoutingAndRecordsToasts) {
    ClientDriver::Options o;
    o.firstScene.clear();
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    ASSERT_NE(BuildForm(d), nullptr);

    ASSERT_TRUE(d.Type("InputName", "Ada"));
    EXPECT_EQ(d.Text("InputName"), "Ada");
    EXPECT_FALSE(d.IsShown("Placeholder"));
    ASSERT_TRUE(d.Tap("BtnSend"));
    // The label passes the press up to its button.
    ASSERT_TRUE(d.Type("InputName", "Grace Hopper"));
    ASSERT_TRUE(d.Tap("TxtSend"));
    ASSERT_TRUE(d.Type("InputName", "!", false));
    EXPECT_EQ(d.Text("InputName"), "Grace Hopper!");
    ASSERT_TRUE(d.Tap("BtnSend"));
    // A toast replaced by the next one still counts, in order.
    EXPECT_EQ(d.Toasts(), (std::vector<std::string>{"Ada", "Grace Hopper", "Grace Hopper!"}));
    EXPECT_EQ(d.LastToast(), "Grace Hopper!");
    TempDir shots;
    ASSERT_TRUE(d.Screenshot(shots.File("form.png")));
    EXPECT_GT(std::filesystem::file_size(shots.File("form.png")), 1000u);
    EXPECT_TRUE(d.AdvanceUntil([&] { return !d.IsShown("Toast"); }, 10, "the toast to hide itself"));

    // What a person could not tap fails the test with the reason.
    const std::pair<const char*, const char*> refused[] = {
        {"BtnMissing", "no such node"},
        {"BtnHidden", "not shown"},
        {"BtnOff", "not interactable"},
        {"BtnCovered", "covered by \"Cover\""},
    };
    for (const auto& [name, reason] : refused) {
        bool tapped = true;
        EXPECT_NONFATAL_FAILURE(tapped = d.Tap(name), reason);
        EXPECT_FALSE(tapped) << name;
    }
    EXPECT_NONFATAL_FAILURE(d.AdvanceUntil([] { return false; }, 0.5, "nothing at all"), "waiting for nothing at all");
}

TEST(ClientDriver, RestartKeepsTheDataFolderAndTheConfiguration) {
    ClientDriver::Options o;
    o.firstScene.clear();
    o.roomServer = "127.0.0.1:9";
    o.payloadKey = "driver-test-key-0123456789abcdef";
    o.networkReachable = false;
    ClientDriver d(o);
    ASSERT_TRUE(d.Started());
    EXPECT_EQ(app::Config::Instance().Get().RoomServer, "http://127.0.0.1:9");
    EXPECT_FALSE(d.GetDevice().IsNetworkReachable());
    ASSERT_TRUE(app::PreferenceManager::SetFcmToken("kept-across-starts"));

    ASSERT_TRUE(d.Restart());
    EXPECT_EQ(app::PreferenceManager::GetFcmToken(), "kept-across-starts");
    EXPECT_EQ(app::Config::Instance().Get().PayloadKey, o.payloadKey);
    EXPECT_FALSE(d.GetDevice().IsNetworkReachable());
    d.SetNetworkReachable(true);
    EXPECT_TRUE(d.GetDevice().IsNetworkReachable());

    // A second driver on the same folder, as a second start of the program.
    d.Stop();
    ClientDriver::Options again;
    again.dataDir = d.DataDir();
    again.firstScene = "_Splash";
    again.networkReachable = false;
    ClientDriver second(again);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.SceneName(), "_Splash");
    EXPECT_EQ(app::PreferenceManager::GetFcmToken(), "kept-across-starts");
}
