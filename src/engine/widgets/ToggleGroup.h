#pragma once
// ToggleGroup: keeps at most one of its toggles on. With AllowSwitchOff the
// group may also have none on; without it a member that is on stays on until
// another one is turned on. The rules hold while the group and the toggle are
// active in the hierarchy (a hidden dialog may reset its toggles freely); the
// group never changes values by itself (EnsureValidState does it on request).
//
// Layout properties: "allowSwitchOff".
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/Node.h"

namespace pellino::engine {

class Toggle;

class ToggleGroup : public Node {
public:
    explicit ToggleGroup(std::string name = {});
    ~ToggleGroup() override;
    std::string_view TypeName() const override { return "ToggleGroup"; }

    bool AllowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;  // those that are on
    Toggle* FirstActiveToggle() const;
    std::vector<Toggle*> Toggles() const;        // members, in joining order
    // Turns every member off, the switch-off rule notwithstanding.
    void SetAllTogglesOff(bool notify = true);
    // Applies the rules to the members as they are now (more than one on:
    // the first stays on; none on without AllowSwitchOff: the first goes on).
    void EnsureValidState();

    // Presses that reach this node go on to the widget around it.
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;
    void ReadProperties(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    // The toggle turned on: every other member goes off.
    void NotifyToggleOn(Toggle& t, bool notify);

    bool allowSwitchOff_ = false;
    bool switchingAllOff_ = false;
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace pellino::engine
