/*
 * Moves a hand picture back and forth between a resting point and a swing point while it is
 * enabled. The swing is built from the stored points in OnEnable, so SetPosition belongs before
 * showing the icon.
 */
#include "game/ui/HandIcon.h"

#include "app/ApplicationManager.h"
#include "engine/Tween.h"

namespace pellino::gameui {

using namespace engine;

namespace {
constexpr float SwingSeconds = 0.3f;
}

// The hint takes no taps, leaving them to whatever lies beneath it.
HandIcon::HandIcon(std::string name) : Image(std::move(name)) { SetRaycastTarget(false); }

std::unique_ptr<Node> HandIcon::CloneSelf() const {
    auto copy = std::make_unique<HandIcon>(Name());
    CopyImageStateTo(*copy);
    copy->sourcePosition = sourcePosition;
    copy->animPosition = animPosition;
    return copy;
}

void HandIcon::SetPosition(bool IsLeft, Vec2 handPosition, Vec2 anim) {
    SetSprite(std::string_view(app::ApplicationManager::GetHandIcon(IsLeft)));
    sourcePosition = handPosition;
    Node::SetPosition(handPosition);
    animPosition = anim;
}

void HandIcon::OnEnable() {
    // The swing needs the running engine's tweens: without one this stops loudly.
    TweenManager::Instance().KillTweensOf(*this);
    Node::SetPosition(sourcePosition);
    // Only x moves: resting at (100, 40) with a swing point of (130, 90), the hand travels to
    // (130, 40) and back.
    Tween::Move(*this, {animPosition.x, sourcePosition.y}, SwingSeconds).Loops(-1, LoopType::Yoyo);
}

void HandIcon::OnDisable() {
    TweenManager::Instance().KillTweensOf(*this);
    Node::SetPosition(sourcePosition);
}

}  // namespace pellino::gameui
