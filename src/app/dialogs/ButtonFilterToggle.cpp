/*
 * Keeps one boolean and two pictures in step: whichever way the state changes after loading, Apply
 * shows one picture and hides the other. ReadProperties only stores the state, and OnLayoutLoaded
 * draws it once the pictures are bound.
 */
#include "app/dialogs/ButtonFilterToggle.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LayoutJson.h"
#include "engine/scene/LoadContext.h"

namespace pellino::app {

using namespace engine;

ButtonFilterToggle::ButtonFilterToggle(std::string name) : Selectable(std::move(name)) { SetRaycastTarget(true); }

void ButtonFilterToggle::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    layout::Read(props, "isOn", _IsOn);
}

void ButtonFilterToggle::OnLayoutLoaded(const nlohmann::json&) {
    ImgOn = &Bind<Node>(*this, "ImgOn");
    ImgOff = &Bind<Node>(*this, "ImgOff");
    Apply();
}

// The picture pointers are left null, since the original's would point at its own children; Apply
// looks them up again in the copy. The click action is not carried over either.
std::unique_ptr<Node> ButtonFilterToggle::CloneSelf() const {
    auto copy = std::make_unique<ButtonFilterToggle>(Name());
    CopySelectableStateTo(*copy);
    copy->_IsOn = _IsOn;
    copy->enabled_ = enabled_;
    return copy;
}

void ButtonFilterToggle::SetIsOn(bool on) {
    _IsOn = on;
    Apply();
}

void ButtonFilterToggle::Apply() {
    // A copy made from a template binds its pictures on first use.
    if (!ImgOn) ImgOn = TryBind<Node>(*this, "ImgOn");
    if (!ImgOff) ImgOff = TryBind<Node>(*this, "ImgOff");
    if (ImgOn) ImgOn->SetActive(_IsOn);
    if (ImgOff) ImgOff->SetActive(!_IsOn);
}

void ButtonFilterToggle::OnClick(std::function<void()> action) {
    _OnClick = std::move(action);
    Apply();
}

void ButtonFilterToggle::Click() {
    if (!enabled_ || !IsInteractable()) return;
    // Flipped before the action runs, so the action reads the new state from isOn(). SetIsOn
    // called from code changes the picture without running the action.
    SetIsOn(!_IsOn);
    if (_OnClick) _OnClick();
}

void ButtonFilterToggle::OnPointerClick(const PointerEvent&) { Click(); }

}  // namespace pellino::app
