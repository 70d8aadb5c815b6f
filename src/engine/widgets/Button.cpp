/*
 * Turns pointer clicks and the Enter and Space keys into one Press(), which runs the listeners,
 * and animates the node's scale while it is held. OnPressChanged only sets a target; Update moves
 * the scale toward it each frame and ends the punch once it is back at rest.
 */
#include "engine/widgets/Button.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

Button::Button(std::string name) : Selectable(std::move(name)) {}

void Button::Press() {
    if (!IsInteractable()) return;
    OnClick.Invoke();
}

void Button::OnPointerClick(const PointerEvent& e) {
    Selectable::OnPointerClick(e);
    Press();
}

bool Button::OnKeyDown(const InputEvent& e) {
    if (e.ctrl || (e.key != Key::Enter && e.key != Key::Space)) return false;
    Press();
    return true;
}

void Button::OnPressChanged(bool pressed) {
    if (pressedScale_ == 1.0f) return;
    // The rest scale is taken only when no punch is running. A second press during the ease back
    // would otherwise record the half-shrunk scale as the new rest.
    if (!punching_) {
        restScale_ = Scale();
        punching_ = true;
    }
    pressTarget_ = pressed ? 1.0f : 0.0f;
}

void Button::Update(float deltaTime) {
    Selectable::Update(deltaTime);
    if (!punching_) return;
    // With 0.05 s and frames of 0.02 s the step is 0.4, so a full press takes three frames; a
    // duration of zero or less gets there in one.
    float step = pressDuration_ > 0.0f ? deltaTime / pressDuration_ : 1.0f;
    if (pressAmount_ < pressTarget_) pressAmount_ = std::min(pressTarget_, pressAmount_ + step);
    else pressAmount_ = std::max(pressTarget_, pressAmount_ - step);
    float k = 1.0f + (pressedScale_ - 1.0f) * pressAmount_;
    SetScale(restScale_ * k);
    if (pressAmount_ == 0.0f && pressTarget_ == 0.0f) punching_ = false;
}

void Button::OnDisable() {
    Selectable::OnDisable();
    // A button hidden while held must not come back shrunk.
    if (punching_) {
        SetScale(restScale_);
        pressAmount_ = pressTarget_ = 0.0f;
        punching_ = false;
    }
}

void Button::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    props::Read(props, "pressedScale", pressedScale_);
    props::Read(props, "pressDuration", pressDuration_);
}

std::unique_ptr<Node> Button::CloneSelf() const {
    auto copy = std::make_unique<Button>(Name());
    CopySelectableStateTo(*copy);
    copy->pressedScale_ = pressedScale_;
    copy->pressDuration_ = pressDuration_;
    if (punching_) copy->SetScale(restScale_);
    return copy;
}

}  // namespace pellino::engine
