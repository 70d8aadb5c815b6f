/*
 * Binds the form's widgets once when the layout loads, then does its work in the enable and
 * disable hooks: showing empties the PIN field and connects the back button, hiding undoes both.
 * InitDialog and HideDialog hold no setup of their own, so OnLayoutLoaded has to have run before
 * the node is enabled.
 */
#include "account/login/NewPasswordDialogController.h"

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

using namespace engine;

NewPasswordDialogController::NewPasswordDialogController(std::string name) : Node(std::move(name)) {}

void NewPasswordDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtAppVersion = &Bind<Text>(*this, "TxtAppVersion");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    InputFieldPin = &Bind<InputField>(*this, "InputFieldPin");
    BtnSend = &Bind<Button>(*this, "BtnSend");
}

// The copy gets the name and the node state; its widget pointers stay null until its own layout
// load binds them.
std::unique_ptr<Node> NewPasswordDialogController::CloneSelf() const {
    auto copy = std::make_unique<NewPasswordDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void NewPasswordDialogController::InitDialog() { AccountForm::ShowInFront(*this); }

void NewPasswordDialogController::HideDialog() { SetActive(false); }

void NewPasswordDialogController::OnEnable() {
    InputFieldPin->SetText("");
    AccountForm::SetVersionText(TxtAppVersion);
    BtnBack->OnClick.RemoveAllListeners();
    BtnBack->OnClick.AddListener([this] { HideDialog(); });
    // Dropping the earlier listener first keeps one registration at a time, since backKey_ can
    // hold just one id.
    app::BackKey::Remove(backKey_);
    backKey_ = app::BackKey::Add(*this, *BtnBack);
    AccountForm::Focus(*InputFieldPin);
    // The send button has no action.
}

void NewPasswordDialogController::OnDisable() {
    app::BackKey::Remove(backKey_);
    BtnBack->OnClick.RemoveAllListeners();
    InputFieldPin->SetText("");
}

}  // namespace pellino::account
