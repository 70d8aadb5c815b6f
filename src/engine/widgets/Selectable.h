#pragma once
// Selectable: the common base of the widgets a user presses (button, toggle,
// input field, drop-down, slider).
//
// A selectable is an Image, so a widget can draw its own background; a widget
// that should not (a toggle whose look lives in its children) uses a clear
// colour and still catches the pointer. Its target graphic (a descendant
// named by TargetGraphicPath, or the widget itself when the path is empty)
// is tinted by state: normal, pressed, disabled. The tint multiplies the
// graphic's own colour, so a red button stays red and only darkens.
//
// IsInteractable(): the node's interactable flag, active in the hierarchy,
// and no fade group above switching input off. A widget that is not
// interactable ignores presses but still blocks the pointer.
//
// Layout properties: "interactable", "transition" ("None" | "ColorTint"),
// "targetGraphic", "normalColor", "pressedColor", "disabledColor",
// plus the Image properties.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/widgets/Image.h"

namespace pellino::engine {

enum class SelectableTransition { None, ColorTint };

struct ColorBlock {
    Color normal = Color::White();
    Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

enum class SelectionState { Normal, Pressed, Disabled };

class Selectable : public Image {
public:
    explicit Selectable(std::string name = {});
    std::string_view TypeName() const override { return "Selectable"; }

    bool IsInteractable() const;

    const std::string& TargetGraphicPath() const { return targetPath_; }
    void SetTargetGraphicPath(std::string path);
    // The tinted graphic, or nullptr when the path names no image.
    Image* TargetGraphic() const;

    SelectableTransition Transition() const { return transition_; }
    void SetTransition(SelectableTransition t);
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& c);

    bool IsPressed() const { return pressed_; }
    SelectionState CurrentState() const;
    // Applies the tint for the current state (also done every frame when the
    // state changed, e.g. after SetInteractable).
    void RefreshVisualState();

    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void Update(float deltaTime) override;

    void ReadProperties(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;
    void CopySelectableStateTo(Selectable& target) const;
    // Hooks for subclasses: a press begins / ends (pressed visuals).
    virtual void OnPressChanged(bool /*pressed*/) {}

private:
    std::string targetPath_;
    SelectableTransition transition_ = SelectableTransition::ColorTint;
    ColorBlock colors_;
    bool pressed_ = false;
    // What the last tint started from and produced; a graphic colour that
    // differs from lastApplied_ was set from outside and becomes the new base.
    mutable bool hasBase_ = false;
    Color baseColor_;
    Color lastApplied_;
    SelectionState appliedState_ = SelectionState::Normal;
    bool appliedOnce_ = false;
};

}  // namespace pellino::engine
