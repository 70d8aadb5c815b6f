#pragma once
// ButtonAnimation: put it inside a button that should draw the eye; 5 s after it is
// shown, the button's scale shakes in an endless loop, each round lasting `delay`
// seconds with the given strength, vibrato and randomness (degrees by which each
// turn may stray from the opposite direction), fading out within the round.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Tween.h"

namespace pellino::app {

class ButtonAnimation : public engine::Node {
public:
    static constexpr float StartDelaySeconds = 5.0f;

    explicit ButtonAnimation(std::string name = "ButtonAnimation");
    std::string_view TypeName() const override { return "ButtonAnimation"; }

    float delay = 0.1f;
    float strength = 0.5f;
    int vibrato = 1;
    float random = 0.5f;

    void ReadProperties(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Tween shake_;
};

}  // namespace pellino::app
