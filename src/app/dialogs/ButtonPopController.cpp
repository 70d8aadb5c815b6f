/*
 * Scales the parent button on press and release by polling its pressed state in Update. Only a
 * change against wasPressed_ starts a tween, so holding the button does not restart it every
 * frame. A parent that is not a Selectable is ignored.
 */
#include "app/dialogs/ButtonPopController.h"

#include "engine/Tween.h"
#include "engine/widgets/Selectable.h"

namespace pellino::app {

using namespace engine;

ButtonPopController::ButtonPopController(std::string name) : Node(std::move(name)) {}

std::unique_ptr<Node> ButtonPopController::CloneSelf() const {
    auto copy = std::make_unique<ButtonPopController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ButtonPopController::Update(float) {
    // The button owns the pointer; following its pressed state keeps this a plain add-on.
    auto* button = dynamic_cast<Selectable*>(Parent());
    if (!button) return;
    const bool pressed = button->IsPressed();
    if (pressed == wasPressed_) return;
    wasPressed_ = pressed;
    if (pressed) OnPointerDownButton();
    else OnPointerUpButton();
}

void ButtonPopController::OnPointerDownButton() {
    if (Node* button = Parent()) {
        // A release can come before the 0.05 s shrink has ended; clearing the button's tweens
        // first keeps two of them from driving the scale at once.
        TweenManager::Instance().KillTweensOf(*button);
        Tween::Scale(*button, PressedScale, Seconds);
    }
}

void ButtonPopController::OnPointerUpButton() {
    if (Node* button = Parent()) {
        TweenManager::Instance().KillTweensOf(*button);
        Tween::Scale(*button, 1.0f, Seconds);
    }
}

void ButtonPopController::OnDisable() {
    // Hidden in mid-press, the node resets the button to full scale directly and forgets the
    // press.
    if (wasPressed_) {
        wasPressed_ = false;
        if (Node* button = Parent()) button->SetScale(1.0f);
    }
}

}  // namespace pellino::app
