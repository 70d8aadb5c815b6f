// Small presentation components: button press pop, attention shake, two-state button.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/dialogs/ButtonAnimation.h"
#include "app/dialogs/ButtonFilterToggle.h"
#include "app/dialogs/ButtonPopController.h"
#include "engine/Backend.h"
#include "engine/widgets/Button.h"
#include "nlohmann/json.hpp"

namespace pellino::testing {
namespace {

using engine::InputEvent;

// Builds small node trees from JSON under the loaded scene's root and checks how the presentation
// components change them over time. Build supplies the nodes, Pointer queues raw press and release
// events that a following frame takes in, and Advance moves the clock to the moment being checked.
// The pop and shake components are children of a button but act on their parent, so the tests read
// the button's scale.
class PresentationTest : public DialogFixture {
protected:
    // Needs a loaded scene, since the root is dereferenced; SetUp has seen to that. Malformed JSON
    // throws, and callers check the returned node for null.
    engine::Node* Build(const char* json) {
        return h->Scenes().BuildFromJson(nlohmann::json::parse(json), *h->Scenes().SceneRoot(), "test");
    }
    void Pointer(InputEvent::Kind kind, const engine::Node& node) {
        InputEvent e;
        e.kind = kind;
        // CenterOf answers in canvas units while input events carry window pixels, so the point is
        // converted first.
        e.position = h->GetCanvas().CanvasToPixels(h->CenterOf(node));
        h->Backend().PushEvent(e);
    }
};

TEST_F(PresentationTest, PressedButtonShrinksAndComesBack) {
    auto* button = dynamic_cast<engine::Button*>(Build(R"({"type": "Button", "name": "BtnPlay", "sprite": "button_primary",
        "size": [300, 120], "children": [{"type": "ButtonPopController", "name": "Pop"}]})"));
    ASSERT_NE(button, nullptr);
    h->Frame();
    // Press and release are sent apart, because a full click would leave no time to see the button
    // held down.
    Pointer(InputEvent::Kind::PointerDown, *button);
    h->Frame();
    h->Advance(0.05);
    // The held button is at 95 percent, so its 300 units of width show as 285.
    EXPECT_FLOAT_EQ(button->Scale().x, 0.95f);
    Pointer(InputEvent::Kind::PointerUp, *button);
    h->Frame();
    h->Advance(0.05);
    EXPECT_FLOAT_EQ(button->Scale().x, 1.0f);
}

TEST_F(PresentationTest, AttentionShakeStartsAfterFiveSeconds) {
    engine::Node* button = Build(R"({"type": "Button", "name": "BtnFree", "sprite": "button_yellow", "size": [300, 120],
        "children": [{"type": "ButtonAnimation", "name": "Shake", "delay": 0.5, "strength": 0.5, "vibrato": 4}]})");
    ASSERT_NE(button, nullptr);
    // The layout sets a delay of 0.5, yet nothing may move for nearly five seconds: the first wait
    // does not come from that setting.
    h->Advance(4.9);
    EXPECT_FLOAT_EQ(button->Scale().x, 1.0f) << "still before the delay";
    bool moved = false;
    // Up to 20 steps of 0.02 s, about 0.4 s in all. A shake can pass through its rest scale, so a
    // single sample could miss it.
    for (int i = 0; i < 20 && !moved; ++i) {
        h->Advance(0.02);
        moved = button->Scale().x != 1.0f || button->Scale().y != 1.0f;
    }
    EXPECT_TRUE(moved);
    button->FindChild("Shake")->SetActive(false);
    // No frame runs after the switch-off, so deactivating the component must restore the scale at
    // once, even in mid-shake.
    EXPECT_FLOAT_EQ(button->Scale().x, 1.0f);
}

TEST_F(PresentationTest, AttentionShakeWithItsDefaultTuningMovesAndFollowsItsRandomness) {
    // Default delay, strength and vibrato; only the randomness differs between the two buttons.
    engine::Node* calm = Build(R"({"type": "Button", "name": "BtnA", "sprite": "button_yellow", "size": [300, 120],
        "children": [{"type": "ButtonAnimation", "name": "Shake", "random": 0}]})");
    engine::Node* wild = Build(R"({"type": "Button", "name": "BtnB", "sprite": "button_yellow", "size": [300, 120],
        "children": [{"type": "ButtonAnimation", "name": "Shake", "random": 150}]})");
    ASSERT_NE(calm, nullptr);
    ASSERT_NE(wild, nullptr);
    // Both buttons were built without a frame between them, so their waits end together and a
    // difference below is not a shift in time.
    h->Advance(5.0);
    float calmMax = 0.0f, apart = 0.0f;
    for (int i = 0; i < 10; ++i) {
        h->Advance(0.01);
        // Keeps the largest deviation over both axes: a scale of 1.04 by 0.97 counts as 0.07,
        // above the 0.05 asked for below.
        calmMax = std::max(calmMax, std::fabs(calm->Scale().x - 1.0f) + std::fabs(calm->Scale().y - 1.0f));
        apart = std::max(apart, std::fabs(calm->Scale().x - wild->Scale().x) + std::fabs(calm->Scale().y - wild->Scale().y));
    }
    EXPECT_GT(calmMax, 0.05f) << "a vibrato of 1 still shakes";
    EXPECT_GT(apart, 0.02f) << "the randomness setting shapes the shake";
}

TEST_F(PresentationTest, FilterToggleFlipsShowsItsPictureAndRunsTheAction) {
    // The pictures cover part of the toggle but are no raycast targets, so a click on them reaches
    // the toggle itself.
    auto* toggle = dynamic_cast<app::ButtonFilterToggle*>(Build(R"({"type": "ButtonFilterToggle", "name": "BtnFilter",
        "size": [200, 100], "isOn": true, "children": [
          {"type": "Image", "name": "ImgOn", "sprite": "checkbox_on", "size": [100, 100], "raycastTarget": false},
          {"type": "Image", "name": "ImgOff", "sprite": "checkbox_off", "size": [100, 100], "raycastTarget": false}]})"));
    ASSERT_NE(toggle, nullptr);
    h->Frame();
    EXPECT_TRUE(toggle->FindChild("ImgOn")->ActiveSelf());
    EXPECT_FALSE(toggle->FindChild("ImgOff")->ActiveSelf());
    int clicks = 0;
    toggle->OnClick([&] { ++clicks; });
    ClickNode(*toggle);
    // One click both flips the state and runs the registered action.
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(toggle->FindChild("ImgOff")->ActiveSelf());

    // Disabling blocks the flip as well as the action: the state stays off and the count stays at
    // 1.
    toggle->SetIsEnable(false);
    ClickNode(*toggle);
    EXPECT_FALSE(toggle->isOn()) << "switched off: clicks ignored";
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace pellino::testing
