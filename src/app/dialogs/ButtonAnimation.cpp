#include "app/dialogs/ButtonAnimation.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LayoutJson.h"

namespace pellino::app {

using namespace engine;

ButtonAnimation::ButtonAnimation(std::string name) : Node(std::move(name)) {}

void ButtonAnimation::ReadProperties(const nlohmann::json& props) {
    layout::Read(props, "delay", delay);
    layout::Read(props, "strength", strength);
    layout::Read(props, "vibrato", vibrato);
    layout::Read(props, "random", random);
}

std::unique_ptr<Node> ButtonAnimation::CloneSelf() const {
    auto copy = std::make_unique<ButtonAnimation>(Name());
    CopyNodeStateTo(*copy);
    copy->delay = delay;
    copy->strength = strength;
    copy->vibrato = vibrato;
    copy->random = random;
    return copy;
}

void ButtonAnimation::OnEnable() {
    Node* button = Parent();
    if (!button) return;  // the shake needs the running engine's tweens: without one this stops loudly
    shake_.Kill();
    // The shake decays to nothing inside each round, so every round ends on the rest scale.
    shake_ = Tween::ShakeScale(*button, delay, {strength, strength}, vibrato, random, /*fadeOut=*/true)
                 .Delay(StartDelaySeconds)
                 .Loops(-1)
                 .SetTarget(*this);
}

void ButtonAnimation::OnDisable() {
    if (shake_.IsActive()) {
        shake_.Kill();
        if (Node* button = Parent()) button->SetScale(1.0f);
    }
}

}  // namespace pellino::app
