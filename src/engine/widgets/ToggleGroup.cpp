/*
 * Tracks member toggles through handles and applies the rule that one going on sends the others
 * off. Toggle::Set stores its new value first and then calls NotifyToggleOn, which calls
 * Set(false) on the rest. That inner call would be refused in a strict group, so switchingAllOff_
 * is raised around it. Toggles join and leave through Toggle::SetGroup, which keeps both sides in
 * step.
 */
#include "engine/widgets/ToggleGroup.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/widgets/Toggle.h"
#include "engine/widgets/PointerPassThrough.h"
#include "engine/widgets/WidgetProps.h"

namespace pellino::engine {

ToggleGroup::ToggleGroup(std::string name) : Node(std::move(name)) {}

ToggleGroup::~ToggleGroup() {
    // Members may be destroyed after this group (as its children); they must
    // not reach back into it.
    for (auto& h : toggles_)
        if (Toggle* t = h.Get()) t->group_.Reset();
}

void ToggleGroup::Register(Toggle& t) {
    // Joining twice keeps the first entry, and with it the joining order.
    for (auto& h : toggles_)
        if (h.Get() == &t) return;
    toggles_.push_back(t.GetHandleAs<Toggle>());
}

void ToggleGroup::Unregister(Toggle& t) {
    // Also sweeps out handles whose toggle is gone.
    std::erase_if(toggles_, [&t](const Handle<Toggle>& h) { return !h || h.Get() == &t; });
}

// Returns a fresh list, so loops over it are not disturbed when a listener makes a toggle join or
// leave.
std::vector<Toggle*> ToggleGroup::Toggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_)
        if (Toggle* t = h.Get()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const { return FirstActiveToggle() != nullptr; }

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Toggles())
        if (t->IsOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::FirstActiveToggle() const {
    for (Toggle* t : Toggles())
        if (t->IsOn()) return t;
    return nullptr;
}

void ToggleGroup::NotifyToggleOn(Toggle& on, bool notify) {
    for (Toggle* t : Toggles()) {
        if (t == &on || !t->IsOn()) continue;
        // Restored rather than cleared, so a call nested inside SetAllTogglesOff does not end the
        // outer one's permission.
        bool saved = switchingAllOff_;
        switchingAllOff_ = true;  // another member is on now, so this one may go off
        t->Set(false, notify);
        switchingAllOff_ = saved;
    }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    bool saved = switchingAllOff_;
    switchingAllOff_ = true;
    for (Toggle* t : Toggles()) t->Set(false, notify);
    switchingAllOff_ = saved;
}

void ToggleGroup::EnsureValidState() {
    auto members = Toggles();
    auto on = ActiveToggles();
    if (on.size() > 1) {
        // With B and C on, in joining order A, B, C, B stays on and C goes off.
        NotifyToggleOn(*on.front(), true);
    } else if (on.empty() && !allowSwitchOff_ && !members.empty()) {
        members.front()->SetIsOn(true);
    }
}

void ToggleGroup::ReadProperties(const nlohmann::json& props) { props::Read(props, "allowSwitchOff", allowSwitchOff_); }

// The clone starts without members, since toggles_ is not copied.
std::unique_ptr<Node> ToggleGroup::CloneSelf() const {
    auto copy = std::make_unique<ToggleGroup>(Name());
    CopyNodeStateTo(*copy);
    copy->allowSwitchOff_ = allowSwitchOff_;
    return copy;
}

void ToggleGroup::OnPointerDown(const PointerEvent& e) {
    Node::OnPointerDown(e);
    PassPointerDown(*this, e);
}

void ToggleGroup::OnPointerUp(const PointerEvent& e) {
    Node::OnPointerUp(e);
    PassPointerUp(*this, e);
}

void ToggleGroup::OnPointerClick(const PointerEvent& e) {
    Node::OnPointerClick(e);
    PassPointerClick(*this, e);
}

}  // namespace pellino::engine
