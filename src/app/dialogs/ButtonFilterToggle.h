#pragma once
// ButtonFilterToggle: a two-state button with an "on" and an "off" picture (ImgOn,
// ImgOff). Setting isOn shows the matching picture; a click flips the state and runs
// the action given with OnClick. Show or hide it with SetActive.
#include <functional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/widgets/Selectable.h"

namespace pellino::app {

class ButtonFilterToggle : public engine::Selectable {
public:
    explicit ButtonFilterToggle(std::string name = "ButtonFilterToggle");
    std::string_view TypeName() const override { return "ButtonFilterToggle"; }

    bool isOn() const { return _IsOn; }
    void SetIsOn(bool on);
    void SetIsInteractable(bool on) { SetInteractable(on); }
    // Switches the button part on or off (off: clicks are ignored, still shown).
    void SetIsEnable(bool on) { enabled_ = on; }
    bool IsEnable() const { return enabled_; }
    void OnClick(std::function<void()> action);

    void OnPointerClick(const engine::PointerEvent& e) override;
    // Flips the state as a click would.
    void Click();

    void ReadProperties(const nlohmann::json& props);
    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Apply();
    engine::Node* ImgOn = nullptr;
    engine::Node* ImgOff = nullptr;
    bool _IsOn = false;
    bool enabled_ = true;
    std::function<void()> _OnClick;
};

}  // namespace pellino::app
