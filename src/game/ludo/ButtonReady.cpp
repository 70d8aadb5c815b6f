/*
 * SetIsReady drives the whole look: it swaps the two pictures, the caption and its ink, then
 * starts or stops the pulse. SetShown resets the button to not ready each time it appears.
 * BindParts has to run first, because it finds the parts by name; a part that is not found is
 * skipped.
 */
#include "game/ludo/ButtonReady.h"

#include "engine/widgets/Text.h"

namespace pellino::ludo {

ButtonReady::ButtonReady(std::string name) : Button(std::move(name)) {}

void ButtonReady::BindParts() {
    ImgReady = FindDeep("ImgReady");
    ImgCancel = FindDeep("ImgCancel");
    TxtReady = FindDeepAs<engine::Text>("TxtReady");
    // Sampled while the caption still has its layout ink; after SetIsReady(true) this would read
    // white.
    if (TxtReady) inkColor_ = TxtReady->GetColor();
}

void ButtonReady::Pulse(bool on) {
    pulse_.Kill();
    SetScale(1.0f);
    if (on && ActiveInHierarchy())
        pulse_ = engine::Tween::Scale(*this, PulseScale, PulseSeconds).Loops(-1, engine::LoopType::Yoyo);
}

void ButtonReady::SetShown(bool on) {
    SetActive(on);
    // Activation comes first because Pulse starts its loop only on a node that is active in the
    // hierarchy.
    if (on) SetIsReady(false);
    else Pulse(false);
}

void ButtonReady::SetIsReady(bool ready) {
    isReady_ = ready;
    if (ImgReady) ImgReady->SetActive(!ready);
    if (ImgCancel) ImgCancel->SetActive(ready);
    if (TxtReady) {
        TxtReady->SetText(ready ? "Cancel To Play" : "Press To Play Game!");
        // Dark ink on the yellow button, white on the red one.
        TxtReady->SetColor(ready ? engine::Color::White() : inkColor_);
    }
    Pulse(!ready);
}

std::unique_ptr<engine::Node> ButtonReady::CloneSelf() const {
    auto copy = std::make_unique<ButtonReady>(Name());
    CopySelectableStateTo(*copy);
    copy->SetPressedScale(PressedScale());
    copy->SetPressDuration(PressDuration());
    return copy;
}

}  // namespace pellino::ludo
