#include "app/dialogs/ToastController.h"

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
