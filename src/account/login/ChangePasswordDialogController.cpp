/*
 * Shows the change-password form, checks the three fields on the device and sends the change to
 * the server. InitDialog wires the buttons, OnBtnOk validates and hands over to ChangePin, and the
 * reply comes back to OnResponseChangePassword, which hides the dialog. Hiding drops the handlers
 * and empties the fields, so the dialog has to be reopened through InitDialog: SetActive alone
 * would show it with dead buttons.
 */
#include "account/login/ChangePasswordDialogController.h"

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;
using app::PreferenceManager;

ChangePasswordDialogController::ChangePasswordDialogController(std::string name) : Node(std::move(name)) {}

// Has to run before InitDialog, which uses these pointers without a null test.
void ChangePasswordDialogController::OnLayoutLoaded(const nlohmann::json&) {
    InputFieldCurrentPin = &Bind<InputField>(*this, "InputFieldCurrentPin");
    InputFieldNewPin = &Bind<InputField>(*this, "InputFieldNewPin");
    InputFieldReenterNewPin = &Bind<InputField>(*this, "InputFieldReenterNewPin");
    BtnOk = &Bind<Button>(*this, "BtnOk");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnOff = &Bind<Button>(*this, "BtnOff");
}

// The widget pointers are not copied here, as they point at this dialog's own children; the copy's
// start null until OnLayoutLoaded binds them.
std::unique_ptr<Node> ChangePasswordDialogController::CloneSelf() const {
    auto copy = std::make_unique<ChangePasswordDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ChangePasswordDialogController::InitDialog(bool IsMandatory) {
    isMandatory_ = IsMandatory;
    SetAsLastSibling();
    SetActive(true);
    // InitDialog may be called while the dialog is shown. Without this, OK would gain a second
    // listener and one click would send the change twice.
    RemoveHandlers();
    BtnOff->SetInteractable(!IsMandatory);
    BtnClose->SetActive(!IsMandatory);
    if (!IsMandatory) {
        BtnOff->OnClick.AddListener([this] { HideDialog(); });
        BtnClose->OnClick.AddListener([this] { HideDialog(); });
    }
    BtnOk->OnClick.AddListener([this] { OnBtnOk(); });
    // Mandatory: the close button is hidden, so the back key cannot leave the dialog either.
    backKey_ = app::BackKey::Add(*this, *BtnClose);
    AccountForm::Focus(*InputFieldCurrentPin);
}

void ChangePasswordDialogController::HideDialog() { SetActive(false); }

// Clearing here rather than in HideDialog covers every way of hiding the node, so typed passwords
// do not reappear at the next opening.
void ChangePasswordDialogController::OnDisable() {
    RemoveHandlers();
    ClearFields();
}

// The null tests allow a call before the layout is bound.
void ChangePasswordDialogController::RemoveHandlers() {
    app::BackKey::Remove(backKey_);
    for (Button* b : {BtnOk, BtnClose, BtnOff})
        if (b) b->OnClick.RemoveAllListeners();
}

void ChangePasswordDialogController::ClearFields() {
    for (InputField* f : {InputFieldCurrentPin, InputFieldNewPin, InputFieldReenterNewPin})
        if (f) f->SetText("");
}

void ChangePasswordDialogController::OnBtnOk() {
    const std::string current = InputFieldCurrentPin->GetText();
    const std::string next = InputFieldNewPin->GetText();
    const std::string again = InputFieldReenterNewPin->GetText();
    if (current.empty() || next.empty() || again.empty()) return AccountForm::Toast("All fields are mandatory!");
    if (!app::ApplicationManager::IsValidPassword(next))
        return AccountForm::Toast(std::string(app::Constant::MESSAGE_PASSWORD_ERROR));
    // Compared trimmed because ChangePin sends the trimmed text: "abc " and "abc" count as the
    // same password.
    if (AccountForm::Trimmed(next) != AccountForm::Trimmed(again)) return AccountForm::Toast("Password didn't match!");
    ChangePin();
}

void ChangePasswordDialogController::ChangePin() {
    net::ChangePinReqModel request;
    std::string userId;
    // The manager, the profile and its id may each be missing; userId then stays empty.
    if (PreferenceManager::HasInstance())
        if (auto profile = PreferenceManager::GetUserProfile(); profile && profile->UserId)
            userId = AccountForm::Trimmed(*profile->UserId);
    request.UserId = userId;
    request.CurrentPin = AccountForm::Trimmed(InputFieldCurrentPin->GetText());
    request.NewPin = AccountForm::Trimmed(InputFieldNewPin->GetText());
    // The reply comes later, when the dialog may be gone. The callbacks therefore hold a handle,
    // tested before use, and their own copy of the request instead of reading the fields again.
    auto self = GetHandleAs<ChangePasswordDialogController>();
    AccountForm::WhenConnected([self, request](net::RpcController& rpc) {
        rpc.ChangePassword(request, [self](const net::ChangePinResModel& reply) {
            if (self) self->OnResponseChangePassword(reply);
        });
    });
}

void ChangePasswordDialogController::OnResponseChangePassword(const net::ChangePinResModel&) {
    // The call layer has replaced remembered credentials that carry a mobile number.
    AccountForm::Toast("Password changes successfully!");
    HideDialog();
}

}  // namespace pellino::account
