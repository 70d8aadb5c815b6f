/*
 * Turns presses and the interactable state into a tint on one image. The handlers keep pressed_,
 * CurrentState derives the state from it with disabled ahead of pressed, and RefreshVisualState
 * paints the result. The untinted base is kept beside the colour last written, so tints do not
 * pile up. Clearing appliedOnce_ forces a repaint.
 */
#include "engine/widgets/Selectable.h"

#include <nlohmann/json.hpp>

#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

namespace {
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

Selectable::Selectable(std::string name) : Image(std::move(name)) { SetRaycastTarget(true); }

bool Selectable::IsInteractable() const {
    return Interactable() && !IsDestroyed() && FadeGroup::AllowsInteraction(*this);
}

void Selectable::SetTargetGraphicPath(std::string path) {
    targetPath_ = std::move(path);
    // Another graphic has its own colour, so the old base must not be painted onto it.
    hasBase_ = false;
    appliedOnce_ = false;
    RefreshVisualState();
}

Image* Selectable::TargetGraphic() const {
    if (targetPath_.empty()) return const_cast<Selectable*>(this);
    return FindAs<Image>(targetPath_);
}

void Selectable::SetTransition(SelectableTransition t) {
    transition_ = t;
    appliedOnce_ = false;
    RefreshVisualState();
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    appliedOnce_ = false;
    RefreshVisualState();
}

SelectionState Selectable::CurrentState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    return pressed_ ? SelectionState::Pressed : SelectionState::Normal;
}

void Selectable::RefreshVisualState() {
    SelectionState state = CurrentState();
    if (transition_ != SelectableTransition::ColorTint) {
        appliedState_ = state;
        return;
    }
    Image* g = TargetGraphic();
    // Nothing is recorded as applied, so a pending first tint is tried again by Update.
    if (!g) return;
    Color current = g->GetColor();
    // Red 1.0 pressed becomes 0.78. The next refresh finds that same colour, keeps the base at 1.0
    // and so does not darken it to 0.61.
    if (!hasBase_ || current != lastApplied_) {
        baseColor_ = current;
        hasBase_ = true;
    }
    Color tint = state == SelectionState::Pressed    ? colors_.pressed
                 : state == SelectionState::Disabled ? colors_.disabled
                                                     : colors_.normal;
    lastApplied_ = Multiply(baseColor_, tint);
    g->SetColor(lastApplied_);
    appliedState_ = state;
    appliedOnce_ = true;
}

void Selectable::OnPointerDown(const PointerEvent& e) {
    Image::OnPointerDown(e);
    // pressed_ stays false, so the matching pointer-up does not report the end of a press that
    // never began.
    if (!IsInteractable()) return;
    pressed_ = true;
    OnPressChanged(true);
    RefreshVisualState();
}

void Selectable::OnPointerUp(const PointerEvent& e) {
    Image::OnPointerUp(e);
    if (!pressed_) return;
    pressed_ = false;
    OnPressChanged(false);
    RefreshVisualState();
}

void Selectable::Update(float deltaTime) {
    Image::Update(deltaTime);
    // Polling catches changes that arrive without a call here, such as a fade group above
    // switching input off.
    if (!appliedOnce_ || CurrentState() != appliedState_) RefreshVisualState();
}

void Selectable::OnEnable() {
    Image::OnEnable();
    RefreshVisualState();
}

void Selectable::OnDisable() {
    Image::OnDisable();
    // Ends the press here, so the widget does not come back still pressed; OnEnable repaints the
    // tint.
    if (pressed_) {
        pressed_ = false;
        OnPressChanged(false);
    }
}

void Selectable::ReadProperties(const nlohmann::json& props) {
    Image::ReadProperties(props);
    bool interactable = Interactable();
    props::Read(props, "interactable", interactable);
    SetInteractable(interactable);
    // The names must stay in the order of SelectableTransition, because their position is cast to
    // it.
    if (auto t = props::Choice(props, "transition", {"None", "ColorTint"}))
        transition_ = static_cast<SelectableTransition>(*t);
    props::Read(props, "targetGraphic", targetPath_);
    props::Read(props, "normalColor", colors_.normal);
    props::Read(props, "pressedColor", colors_.pressed);
    props::Read(props, "disabledColor", colors_.disabled);
    // The loaded colour or target makes the remembered base stale; the next Update repaints.
    hasBase_ = false;
    appliedOnce_ = false;
}

std::unique_ptr<Node> Selectable::CloneSelf() const {
    auto copy = std::make_unique<Selectable>(Name());
    CopySelectableStateTo(*copy);
    return copy;
}

// Kept apart from CloneSelf so that subclasses can reuse it; pressed_ is not copied.
void Selectable::CopySelectableStateTo(Selectable& target) const {
    CopyImageStateTo(target);
    target.targetPath_ = targetPath_;
    target.transition_ = transition_;
    target.colors_ = colors_;
    // The copy starts from the graphic colours it was given, untinted: the
    // base of the source is the colour without its current tint.
    if (hasBase_ && targetPath_.empty()) target.SetColor(baseColor_);
}

}  // namespace pellino::engine
