/*
 * Plays a scale-up on a target node each time this node is enabled. OnEnable resolves the target
 * afresh from target_, stops its running tweens and starts the pop; a LayoutGroup target also gets
 * a second, parallel sequence that pauses its layout.
 */
#include "app/dialogs/PopDialog.h"

#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/scene/LayoutJson.h"
#include "engine/widgets/LayoutGroup.h"

namespace pellino::app {

using namespace engine;

PopDialog::PopDialog(std::string name) : Node(std::move(name)) {}

void PopDialog::ReadProperties(const nlohmann::json& props) { layout::Read(props, "target", target_); }

std::unique_ptr<Node> PopDialog::CloneSelf() const {
    auto copy = std::make_unique<PopDialog>(Name());
    CopyNodeStateTo(*copy);
    // target_ belongs to this class, so it is copied by hand beside the node state.
    copy->target_ = target_;
    return copy;
}

Node* PopDialog::Target() const {
    Node* parent = Parent();
    if (!parent) return nullptr;
    return target_.empty() ? parent : parent->Find(target_);
}

void PopDialog::OnEnable() {
    Node* target = Target();
    if (!target) return;  // the pop needs the running engine's tweens: without one this stops loudly
    TweenManager::Instance().KillTweensOf(*target);
    auto seq = Tween::Sequence(*target);
    // The callback holds a handle, not a pointer, because the target may be gone when it runs.
    seq.AppendCallback([h = target->GetHandle()] {
        if (h) h->SetScale(FromScale);
    });
    seq.Append(Tween::Scale(*target, 1.0f, PopSeconds).Ease(Ease::OutBounce));
    // Set at once too, so the start size does not wait for the sequence's first callback.
    target->SetScale(FromScale);

    if (auto* fitter = dynamic_cast<LayoutGroup*>(target)) {
        auto pause = Tween::Sequence(*this);
        pause.AppendCallback([h = fitter->GetHandleAs<LayoutGroup>()] {
            if (h) h->SetLayoutEnabled(false);
        });
        // Layout returns at 0.3 s, 0.05 s before the scale tween ends.
        pause.AppendInterval(FitterPauseSeconds);
        pause.AppendCallback([h = fitter->GetHandleAs<LayoutGroup>()] {
            if (h) h->SetLayoutEnabled(true);
        });
    }
}

}  // namespace pellino::app
