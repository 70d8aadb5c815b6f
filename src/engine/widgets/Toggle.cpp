#include "engine/widgets/Toggle.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/widgets/ToggleGroup.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

Toggle::Toggle(std::string name) : Selectable(std::move(name)) {
    // The look of a toggle lives in its children; its own rectangle only
    // catches the pointer.
    SetColor(Color::Clear());
}

Toggle::~Toggle() {
    if (ToggleGroup* g = group_.Get()) g->Unregister(*this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    ToggleGroup* g = group_.Get();
    // Group rules hold while both are shown; a hidden dialog may reset its
    // toggles freely.
    if (g && !(g->ActiveInHierarchy() && ActiveInHierarchy())) g = nullptr;
    if (g && !on && !g->allowSwitchOff_ && !g->switchingAllOff_) {
        // The last toggle that is on in a strict group stays on.
        return;
    }
    isOn_ = on;
    if (g && on) g->NotifyToggleOn(*this, notify);
    // The knob slides only on a switch that has been on screen: one just shown (or
    // hidden) takes its place at once, so its first frame matches its colour.
    PlayEffect(!ActiveInHierarchy() || !updatedSinceEnable_);
    if (notify) OnValueChanged.Invoke(isOn_);
}

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = group_.Get();
    if (old == group) return;
    if (old) old->Unregister(*this);
    group_ = group ? group->GetHandleAs<ToggleGroup>() : Handle<ToggleGroup>();
    if (group) {
        group->Register(*this);
        if (isOn_) group->NotifyToggleOn(*this, true);
    }
}

void Toggle::ResolveGroupByName() {
    if (groupName_.empty() || group_) return;
    for (Node* n = Parent(); n; n = n->Parent()) {
        if (n->Name() == groupName_) {
            if (auto* g = dynamic_cast<ToggleGroup*>(n)) {
                SetGroup(g);
                return;
            }
        }
        if (auto* g = n->FindDeepAs<ToggleGroup>(groupName_)) {
            SetGroup(g);
            return;
        }
    }
}

void Toggle::SetGraphicPath(std::string path) {
    graphicPath_ = std::move(path);
    PlayEffect(true);
}

void Toggle::SetOffGraphicPath(std::string path) {
    offGraphicPath_ = std::move(path);
    PlayEffect(true);
}

void Toggle::SetKnobPath(std::string path) {
    knobPath_ = std::move(path);
    PlayEffect(true);
}

void Toggle::SetKnobPositions(Vec2 off, Vec2 on) {
    knobOff_ = off;
    knobOn_ = on;
    PlayEffect(true);
}

void Toggle::SetSwitchColors(std::optional<Color> onColor, std::optional<Color> offColor) {
    onColor_ = onColor;
    offColor_ = offColor;
    PlayEffect(true);
}

void Toggle::PlaceKnob(Node& knob, Vec2 p) {
    // An anchored knob keeps its place across re-layouts of the screen.
    if (knob.HasAnchors()) knob.SetAnchoredPosition(p);
    else knob.SetPosition(p);
}

void Toggle::PlayEffect(bool instant) {
    if (!graphicPath_.empty())
        if (Node* g = Find(graphicPath_)) g->SetActive(isOn_);
    if (!offGraphicPath_.empty())
        if (Node* g = Find(offGraphicPath_)) g->SetActive(!isOn_);
    if (onColor_ || offColor_) {
        auto& c = isOn_ ? onColor_ : offColor_;
        if (c)
            if (Image* img = TargetGraphic()) {
                img->SetColor(*c);
                RefreshVisualState();
            }
    }
    if (knobPath_.empty()) return;
    if (instant || switchDuration_ <= 0.0f) {
        knobT_ = isOn_ ? 1.0f : 0.0f;
        knobMoving_ = false;
        if (Node* k = Find(knobPath_)) PlaceKnob(*k, isOn_ ? knobOn_ : knobOff_);
    } else {
        knobMoving_ = true;
    }
}

void Toggle::OnPointerClick(const PointerEvent& e) {
    Selectable::OnPointerClick(e);
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

bool Toggle::OnKeyDown(const InputEvent& e) {
    if (e.ctrl || (e.key != Key::Enter && e.key != Key::Space)) return false;
    if (IsInteractable()) SetIsOn(!isOn_);
    return true;
}

void Toggle::Update(float deltaTime) {
    Selectable::Update(deltaTime);
    updatedSinceEnable_ = true;
    if (!knobMoving_) return;
    float target = isOn_ ? 1.0f : 0.0f;
    float step = deltaTime / switchDuration_;
    knobT_ = knobT_ < target ? std::min(target, knobT_ + step) : std::max(target, knobT_ - step);
    // Ease out (quadratic) so the knob settles softly.
    float t = knobT_;
    float eased = isOn_ ? 1.0f - (1.0f - t) * (1.0f - t) : t * t;
    if (Node* k = Find(knobPath_)) PlaceKnob(*k, Vec2::Lerp(knobOff_, knobOn_, eased));
    if (knobT_ == target) knobMoving_ = false;
}

void Toggle::Start() {
    Selectable::Start();
    ResolveGroupByName();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    updatedSinceEnable_ = false;
    PlayEffect(true);
}

void Toggle::ReadProperties(const nlohmann::json& props) {
    Selectable::ReadProperties(props);
    props::Read(props, "isOn", isOn_);
    props::Read(props, "graphic", graphicPath_);
    props::Read(props, "offGraphic", offGraphicPath_);
    props::Read(props, "group", groupName_);
    props::Read(props, "knob", knobPath_);
    props::Read(props, "knobOffPosition", knobOff_);
    props::Read(props, "knobOnPosition", knobOn_);
    props::Read(props, "switchDuration", switchDuration_);
    if (auto c = props::ColorValue(props, "onColor")) onColor_ = c;
    if (auto c = props::ColorValue(props, "offColor")) offColor_ = c;
}

std::unique_ptr<Node> Toggle::CloneSelf() const {
    auto copy = std::make_unique<Toggle>(Name());
    CopyToggleStateTo(*copy);
    return copy;
}

void Toggle::CopyToggleStateTo(Toggle& target) const {
    CopySelectableStateTo(target);
    target.isOn_ = isOn_;
    target.groupName_ = groupName_;
    target.graphicPath_ = graphicPath_;
    target.offGraphicPath_ = offGraphicPath_;
    target.knobPath_ = knobPath_;
    target.knobOff_ = knobOff_;
    target.knobOn_ = knobOn_;
    target.switchDuration_ = switchDuration_;
    target.onColor_ = onColor_;
    target.offColor_ = offColor_;
    // The group membership is not copied: a clone joins a group by SetGroup
    // (or by name when it starts), as bet items joining their container's group.
}

}  // namespace pellino::engine
