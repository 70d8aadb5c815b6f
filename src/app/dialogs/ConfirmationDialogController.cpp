/*
 * Shows one question at a time and routes its four buttons. Show stores the two actions, fills the
 * texts and attaches the handlers; hiding leads to OnDisable, which detaches them, so they have to
 * be attached anew for each question. The widgets must be bound by OnLayoutLoaded before the first
 * Show.
 */
#include "app/dialogs/ConfirmationDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"

namespace pellino::app {

using namespace engine;

ConfirmationDialogController::ConfirmationDialogController(std::string name) : Node(std::move(name)) {}

void ConfirmationDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    TxtTitle = &Bind<Text>(*this, "TxtTitle");
    TxtMessage = &Bind<Text>(*this, "TxtMessage");
    BtnConfirm = &Bind<Button>(*this, "BtnConfirm");
    BtnCancel = &Bind<Button>(*this, "BtnCancel");
    // Each label is looked up inside its own button, so the buttons have to be bound before this
    // point.
    TxtConfirm = &Bind<Text>(*BtnConfirm, "TxtConfirm");
    TxtCancel = &Bind<Text>(*BtnCancel, "TxtCancel");
}

std::unique_ptr<Node> ConfirmationDialogController::CloneSelf() const {
    auto copy = std::make_unique<ConfirmationDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ConfirmationDialogController::Show(const std::string& title, const std::string& message,
                                        const std::string& confirmText, const std::string& cancelText,
                                        std::function<void()> OnConfirmClick, std::function<void()> OnCancelClick,
                                        TextAlign /*alignment*/) {
    OnConfirmClick_ = std::move(OnConfirmClick);
    OnCancelClick_ = std::move(OnCancelClick);
    TxtTitle->SetText(title);
    TxtMessage->SetText(message);
    // Callers pass an alignment, but a question reads best centred in this dialog.
    TxtMessage->SetAlignment(TextAlign::MiddleCenter);
    TxtConfirm->SetText(confirmText);
    TxtCancel->SetText(cancelText);
    SetActive(true);
    SetAsLastSibling();

    // A second Show without a Hide between would otherwise leave the earlier handlers attached,
    // and one tap would run twice.
    RemoveHandlers();
    BtnConfirm->OnClick.AddListener([this] {
        // The local copy outlives the handler, which Hide removes through OnDisable. Hiding comes
        // before the action so that an action which asks the next question with Show does not have
        // that question hidden again.
        auto action = OnConfirmClick_;
        Hide();
        if (action) action();
    });
    BtnCancel->OnClick.AddListener([this] {
        auto action = OnCancelClick_;
        Hide();
        if (action) action();
    });
    BtnOff->OnClick.AddListener([this] { Hide(); });
    BtnClose->OnClick.AddListener([this] { Hide(); });
}

void ConfirmationDialogController::Hide() { SetActive(false); }

void ConfirmationDialogController::RemoveHandlers() {
    // The pointers are null until OnLayoutLoaded has run, and the dialog may be disabled before
    // that.
    for (Button* b : {BtnConfirm, BtnCancel, BtnOff, BtnClose})
        if (b) b->OnClick.RemoveAllListeners();
}

void ConfirmationDialogController::OnDisable() { RemoveHandlers(); }

}  // namespace pellino::app
