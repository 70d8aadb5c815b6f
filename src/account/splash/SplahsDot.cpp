/*
 * Plays the dot's shrink and fade each time it is enabled, then deactivates it.
 */
#include "account/splash/SplahsDot.h"

#include "engine/Ease.h"
#include "engine/Tween.h"

namespace pellino::account {

using engine::Ease;
using engine::Tween;

void SplahsDot::OnEnable() {
    Image::OnEnable();
    // A fade left from an earlier showing would otherwise go on and could hide the dot too early.
    engine::TweenManager::Instance().KillTweensOf(*this);
    SetAlpha(1.0f);
    SetScale(1.0f);
    Tween::Scale(*this, 0.0f, kDuration).Ease(Ease::InOutBounce);
    Tween::Fade(*this, 0.0f, kDuration).OnComplete([h = GetHandle()] {
        if (h) h->SetActive(false);
    });
}

std::unique_ptr<engine::Node> SplahsDot::CloneSelf() const {
    auto copy = std::make_unique<SplahsDot>();
    CopyImageStateTo(*copy);
    return copy;
}

}  // namespace pellino::account
