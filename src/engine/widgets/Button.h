#pragma once
// Button: a selectable that runs its click listeners when pressed and
// released on it while interactable (the input routing sends the click only
// when down and up hit the same node and no drag began in between).
//
// The button plays no sound of its own; the application adds click sounds
// through its listeners. With a pressed scale below 1 the button shrinks
// while held and eases back on release (a small press punch).
//
// Keyboard: Tab reaches the button (a tap does not focus it); Enter or Space
// on the focused button presses it.
//
// Layout properties: "pressedScale", "pressDuration", plus Selectable's.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Listeners.h"
#include "engine/widgets/Selectable.h"

namespace pellino::engine {

class Button : public Selectable, public Focusable {
public:
    explicit Button(std::string name = {});
    std::string_view TypeName() const override { return "Button"; }

    Listeners<> OnClick;

    // Runs the click as a user press would (nothing when not interactable).
    void Press();

    float PressedScale() const { return pressedScale_; }
    void SetPressedScale(float s) { pressedScale_ = s; }
    float PressDuration() const { return pressDuration_; }
    void SetPressDuration(float s) { pressDuration_ = s; }

    void OnPointerClick(const PointerEvent& e) override;
    void Update(float deltaTime) override;

    // Focusable
    bool OnKeyDown(const InputEvent& key) override;
    bool WantsTextInput() const override { return false; }
    bool AcceptsFocus() const override { return IsInteractable(); }
    bool FocusOnPress() const override { return false; }

    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;
    void OnPressChanged(bool pressed) override;
    void OnDisable() override;

private:
    float pressedScale_ = 1.0f;
    float pressDuration_ = 0.05f;
    // Press punch: 0 = at rest, 1 = fully pressed; moves toward pressTarget_.
    float pressAmount_ = 0.0f;
    float pressTarget_ = 0.0f;
    Vec2 restScale_{1.0f, 1.0f};
    bool punching_ = false;
};

}  // namespace pellino::engine
