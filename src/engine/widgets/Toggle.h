#pragma once
// Toggle: an on/off selectable. A click flips IsOn; the graphic (a
// checkmark, a filled dot) is shown while on, the optional off graphic while
// off. In a ToggleGroup at most one member is on, and with AllowSwitchOff
// false the group keeps one on (a click on the one that is on does nothing).
//
// Switch style: with a knob path, the knob slides between KnobOffPosition
// and KnobOnPosition (its "pos" in the layout: the anchored position) in SwitchDuration seconds whenever the value changes,
// and the target graphic takes OnColor / OffColor when they are set. A value set
// while hidden, or after showing but before the first frame, places the knob at once.
//
// Keyboard: Tab reaches the toggle (a tap does not focus it); Enter or Space
// on the focused toggle flips it as a click would.
//
// Layout properties: "isOn", "graphic", "offGraphic", "group" (the name of a
// ToggleGroup found among the ancestors or their descendants), "knob",
// "knobOffPosition", "knobOnPosition", "switchDuration", "onColor",
// "offColor", plus Selectable's.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Handle.h"
#include "engine/scene/InputHandlers.h"
#include "engine/widgets/Listeners.h"
#include "engine/widgets/Selectable.h"

namespace pellino::engine {

class ToggleGroup;

class Toggle : public Selectable, public Focusable {
public:
    explicit Toggle(std::string name = {});
    ~Toggle() override;
    std::string_view TypeName() const override { return "Toggle"; }

    Listeners<bool> OnValueChanged;

    bool IsOn() const { return isOn_; }
    // Changes the value, informs the group and runs the listeners.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* Group() const { return group_.Get(); }
    // Leaves the old group and joins the new one (nullptr = none). A toggle
    // that is on and joins a group switches the group's other members off.
    void SetGroup(ToggleGroup* group);
    const std::string& GroupName() const { return groupName_; }
    void SetGroupName(std::string name) { groupName_ = std::move(name); }

    const std::string& GraphicPath() const { return graphicPath_; }
    void SetGraphicPath(std::string path);
    const std::string& OffGraphicPath() const { return offGraphicPath_; }
    void SetOffGraphicPath(std::string path);

    // Switch style.
    const std::string& KnobPath() const { return knobPath_; }
    void SetKnobPath(std::string path);
    Vec2 KnobOffPosition() const { return knobOff_; }
    Vec2 KnobOnPosition() const { return knobOn_; }
    void SetKnobPositions(Vec2 off, Vec2 on);
    float SwitchDuration() const { return switchDuration_; }
    void SetSwitchDuration(float s) { switchDuration_ = s; }
    void SetSwitchColors(std::optional<Color> onColor, std::optional<Color> offColor);

    void OnPointerClick(const PointerEvent& e) override;
    void Update(float deltaTime) override;

    // Focusable
    bool OnKeyDown(const InputEvent& key) override;
    bool WantsTextInput() const override { return false; }
    bool AcceptsFocus() const override { return IsInteractable(); }
    bool FocusOnPress() const override { return false; }

    void ReadProperties(const nlohmann::json& props);

protected:
    void Start() override;
    void OnEnable() override;
    std::unique_ptr<Node> CloneSelf() const override;
    void CopyToggleStateTo(Toggle& target) const;

private:
    friend class ToggleGroup;
    // Sets the value with the group rules; returns whether it changed.
    void Set(bool on, bool notify);
    // Shows the graphics for the value; the knob jumps when instant.
    void PlayEffect(bool instant);
    void ResolveGroupByName();
    static void PlaceKnob(Node& knob, Vec2 position);

    bool isOn_ = false;
    Handle<ToggleGroup> group_;
    std::string groupName_;
    std::string graphicPath_;
    std::string offGraphicPath_;
    std::string knobPath_;
    Vec2 knobOff_{-20.0f, 0.0f};
    Vec2 knobOn_{20.0f, 0.0f};
    float switchDuration_ = 0.15f;
    std::optional<Color> onColor_;
    std::optional<Color> offColor_;
    // Knob travel 0 = off position, 1 = on position.
    float knobT_ = 0.0f;
    bool knobMoving_ = false;
    // False from enabling until the first Update: the switch has not been drawn yet.
    bool updatedSinceEnable_ = false;
};

}  // namespace pellino::engine
