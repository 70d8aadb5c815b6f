/*
 * Sends pointer events straight to Button nodes and checks clicks, tint, press scale and cloning,
 * with no scene or backend involved. Time passes only when a test calls UpdateTree on the root, so
 * each animation step has a known length. Pointer events act at once, while a change made through
 * SetInteractable reaches the tint with the next update.
 */
#include "engine/widgets/Button.h"

#include <gtest/gtest.h>

#include "WidgetTestUtil.h"
#include "engine/Engine.h"
#include "engine/widgets/FadeGroup.h"

namespace pellino::engine {
namespace {

using test::PressRelease;
using test::Tap;

class ButtonTest : public ::testing::Test {
protected:
    // Declared before the root so that it outlives the nodes.
    Engine engine;
    Node root{"Root"};
};

TEST_F(ButtonTest, ClickFiresOnlyForDownAndUpOnTheSameInteractableButton) {
    struct Case {
        const char* name;
        bool interactable;
        bool upOnButton;
        int clicks;
    } cases[] = {
        {"down and up on it", true, true, 1},
        {"released elsewhere", true, false, 0},
        {"not interactable", false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& b = root.Add<Button>("Btn");
        Node other("Other");
        b.SetInteractable(c.interactable);
        int clicks = 0;
        b.OnClick.AddListener([&] { ++clicks; });
        // For the release elsewhere, both the point and the node under the pointer differ from
        // those of the press.
        PressRelease(b, {0, 0}, c.upOnButton ? Vec2{0, 0} : Vec2{500, 500}, c.upOnButton ? &b : &other);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(b.IsPressed());
    }
}

TEST_F(ButtonTest, FadeGroupWithInputOffStopsClicksBelowIt) {
    auto& group = root.Add<FadeGroup>("Dialog");
    auto& b = group.Add<Button>("Btn");
    int clicks = 0;
    b.OnClick.AddListener([&] { ++clicks; });
    group.SetGroupInteractable(false);
    Tap(b);
    EXPECT_EQ(clicks, 0);
    // The button itself was never switched off; the state comes from the group above it.
    EXPECT_EQ(b.CurrentState(), SelectionState::Disabled);
    group.SetGroupInteractable(true);
    Tap(b);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ListenerThatClearsListenersDuringClickStopsTheRest) {
    auto& b = root.Add<Button>("Btn");
    std::vector<int> calls;
    b.OnClick.AddListener([&] {
        calls.push_back(1);
        b.OnClick.RemoveAllListeners();  // a dialog hiding itself
    });
    b.OnClick.AddListener([&] { calls.push_back(2); });
    Tap(b);
    // The second tap shows that the listeners are really gone, not just skipped for the click that
    // was under way.
    Tap(b);
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(ButtonTest, TintMultipliesTheGraphicsOwnColourByState) {
    auto& b = root.Add<Button>("Btn");
    auto& bg = b.Add<Image>("Bg");
    bg.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    b.SetTargetGraphicPath("Bg");
    ColorBlock colors;
    colors.pressed = {0.5f, 0.5f, 0.5f, 1.0f};
    colors.disabled = {1.0f, 1.0f, 1.0f, 0.5f};
    b.SetColors(colors);

    EXPECT_EQ(bg.GetColor(), Color(1, 0, 0, 1));
    b.OnPointerDown(test::At({0, 0}, PointerPhase::Down));
    // State colour times own colour, channel by channel: red 1 x 0.5 = 0.5, while green and blue
    // stay 0.
    EXPECT_EQ(bg.GetColor(), Color(0.5f, 0, 0, 1));
    b.OnPointerUp(test::At({0, 0}, PointerPhase::Up));
    EXPECT_EQ(bg.GetColor(), Color(1, 0, 0, 1));

    // The state is polled every frame, so SetInteractable alone greys it out.
    b.SetInteractable(false);
    root.UpdateTree(0.016f);
    EXPECT_EQ(bg.GetColor(), Color(1, 0, 0, 0.5f));

    // A colour set from outside becomes the new base colour.
    b.SetInteractable(true);
    root.UpdateTree(0.016f);
    bg.SetColor({0, 0, 1, 1});
    b.OnPointerDown(test::At({0, 0}, PointerPhase::Down));
    // Blue 1 x 0.5 = 0.5. Had the button kept its old base colour, this would be dark red.
    EXPECT_EQ(bg.GetColor(), Color(0, 0, 0.5f, 1));
}

TEST_F(ButtonTest, PressedScaleShrinksWhileHeldAndReturnsToRest) {
    auto& b = root.Add<Button>("Btn");
    b.SetScale(2.0f);
    b.SetPressedScale(0.9f);
    b.SetPressDuration(0.05f);
    b.OnPointerDown(test::At({0, 0}, PointerPhase::Down));
    // Ten steps of 0.01 s make 0.1 s, twice the press duration, so the shrink has surely finished.
    for (int i = 0; i < 10; ++i) root.UpdateTree(0.01f);
    // The pressed scale is relative to the button's own: 2.0 x 0.9 = 1.8.
    EXPECT_NEAR(b.Scale().x, 1.8f, 1e-4);
    b.OnPointerUp(test::At({0, 0}, PointerPhase::Up));
    root.UpdateTree(0.025f);
    // After 0.025 s of 0.05 s the button is halfway back from 1.8 to 2.0.
    EXPECT_NEAR(b.Scale().x, 1.9f, 1e-4);
    for (int i = 0; i < 10; ++i) root.UpdateTree(0.01f);
    EXPECT_FLOAT_EQ(b.Scale().x, 2.0f);
}

TEST_F(ButtonTest, HidingAHeldButtonRestoresItsScale) {
    auto& b = root.Add<Button>("Btn");
    b.SetPressedScale(0.5f);
    b.OnPointerDown(test::At({0, 0}, PointerPhase::Down));
    for (int i = 0; i < 10; ++i) root.UpdateTree(0.01f);
    b.SetActive(false);
    // No update runs after the button is hidden, so hiding has to restore the scale itself rather
    // than leave it to the animation.
    EXPECT_FLOAT_EQ(b.Scale().x, 1.0f);
    EXPECT_FALSE(b.IsPressed());
}

TEST_F(ButtonTest, CloneCopiesSettingsButNotListeners) {
    auto& b = root.Add<Button>("Btn");
    b.SetPressedScale(0.8f);
    b.SetTargetGraphicPath("Bg");
    int clicks = 0;
    b.OnClick.AddListener([&] { ++clicks; });
    auto copy = b.Clone();
    auto* cb = dynamic_cast<Button*>(copy.get());
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->PressedScale(), 0.8f);
    EXPECT_EQ(cb->TargetGraphicPath(), "Bg");
    // Presses the copy, not the original; the counter would rise only if the listener had been
    // copied along.
    cb->Press();
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace pellino::engine
