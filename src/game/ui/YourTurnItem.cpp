#include "game/ui/YourTurnItem.h"

#include "engine/Tween.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr float PulseScale = 1.12f;
constexpr float PulseSeconds = 0.5f;
}  // namespace

YourTurnItem::YourTurnItem(std::string name) : Node(std::move(name)) {}

std::unique_ptr<Node> YourTurnItem::CloneSelf() const {
    auto copy = std::make_unique<YourTurnItem>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void YourTurnItem::OnEnable() {
    // The pulse needs the running engine's tweens: without one this stops loudly.
    TweenManager::Instance().KillTweensOf(*this);
    SetScale(1.0f);
    Tween::Scale(*this, PulseScale, PulseSeconds).Loops(-1, LoopType::Yoyo);
}

void YourTurnItem::OnDisable() {
    TweenManager::Instance().KillTweensOf(*this);
    SetScale(1.0f);
}

}  // namespace pellino::gameui
