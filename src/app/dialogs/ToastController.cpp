#include "app/dialogs/ToastController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Text.h"

namespace pellino::app {

using namespace engine;

ToastController::ToastController(std::string name) : Node(std::move(name)) {}

void ToastController::OnLayoutLoaded(const nlohmann::json&) { BindParts(); }

void ToastController::BindParts() {
    goToast = &Bind<Node>(*this, "goToast");
    // The message is the body's first text, whatever it is called.
    auto texts = goToast->FindAllOfType<Text>();
    txtMessage_ = texts.empty() ? &Bind<Text>(*goToast, "TxtToast") : texts.front();
    // The panel picture is optional: a plain text toast still fits its message.
    background_ = goToast->Find("ImgToastBg");
}

void ToastController::FitToMessage() {
    // Widest first: the text wraps at the largest width the panel may have.
    txtMessage_->SetSize({MaxWidth - 2.0f * PaddingX, txtMessage_->Size().y});
    const Vec2 needed = txtMessage_->PreferredSize();
    if (needed.x <= 0.0f || needed.y <= 0.0f) return;  // no fonts to measure with: keep the layout's sizes
    const float width = std::clamp(needed.x + 2.0f * PaddingX, MinWidth, MaxWidth);
    const float height = std::max(MinHeight, needed.y + 2.0f * PaddingY);
    const Vec2 panel{width, height};
    SetSize(panel);
    goToast->SetSize(panel);
    if (background_) background_->SetSize(panel);
    // A little slack so the narrower box breaks the lines where the measure did.
    txtMessage_->SetSize({std::min(MaxWidth - 2.0f * PaddingX, needed.x + 4.0f), height - 2.0f * PaddingY});
}

std::unique_ptr<Node> ToastController::CloneSelf() const {
    auto copy = std::make_unique<ToastController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

std::string ToastController::Message() const { return txtMessage_ ? txtMessage_->GetText() : std::string(); }

void ToastController::Show(const std::string& ToastMessage, bool IsAutoHide) {
    // A copy made by Clone has no bound parts yet.
    if (!goToast || goToast->IsDestroyed()) BindParts();
    sequence_.Kill();
    SetActive(true);
    txtMessage_->SetText(ToastMessage);
    FitToMessage();
    goToast->SetActive(true);
    goToast->SetAlpha(1.0f);
    goToast->SetScale(PopFromScale);

    sequence_ = Tween::Sequence(*this);
    sequence_.Append(Tween::Scale(*goToast, 1.0f, PopSeconds).Ease(Ease::OutBounce));
    if (IsAutoHide) {
        sequence_.AppendInterval(StaySeconds);
        sequence_.Append(Tween::Fade(*goToast, 0.0f, FadeSeconds));
        sequence_.OnComplete([self = GetHandle()] {
            if (self) self->Destroy();
        });
    }
}

void ToastController::Hide() {
    sequence_.Kill();
    if (goToast) goToast->SetActive(false);
}

}  // namespace pellino::app
