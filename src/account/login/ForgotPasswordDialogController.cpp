/*
 * Takes a mobile number or e-mail address, checks its form and asks the server for a new password.
 * The wiring is done in OnEnable and undone in OnDisable, so showing the node is enough to make it
 * work. Send runs OnBtnSend, then RetrievePin, which hands the request to
 * AccountForm::WhenConnected and closes the form without waiting for the answer.
 */
#include "account/login/ForgotPasswordDialogController.h"

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;

ForgotPasswordDialogController::ForgotPasswordDialogController(std::string name) : Node(std::move(name)) {}

void ForgotPasswordDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtAppVersion = &Bind<Text>(*this, "TxtAppVersion");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    BtnSend = &Bind<Button>(*this, "BtnSend");
    InputFieldMobileNo = &Bind<InputField>(*this, "InputFieldMobileNo");
}

std::unique_ptr<Node> ForgotPasswordDialogController::CloneSelf() const {
    auto copy = std::make_unique<ForgotPasswordDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// No setup is needed here: ShowInFront activates the node, and OnEnable does the rest.
void ForgotPasswordDialogController::InitDialog() { AccountForm::ShowInFront(*this); }

void ForgotPasswordDialogController::HideDialog() { SetActive(false); }

void ForgotPasswordDialogController::OnEnable() {
    InputFieldMobileNo->SetText("");
    SetAsLastSibling();
    AccountForm::SetVersionText(TxtAppVersion);
    // Start from no listeners, so that a button press runs its action once however often the form
    // was opened.
    RemoveHandlers();
    BtnBack->OnClick.AddListener([this] { HideDialog(); });
    backKey_ = app::BackKey::Add(*this, *BtnBack);
    AccountForm::Focus(*InputFieldMobileNo);
    BtnSend->OnClick.AddListener([this] { OnBtnSend(); });
}

void ForgotPasswordDialogController::OnDisable() {
    RemoveHandlers();
    InputFieldMobileNo->SetText("");
}

void ForgotPasswordDialogController::RemoveHandlers() {
    app::BackKey::Remove(backKey_);
    for (Button* b : {BtnBack, BtnSend})
        if (b) b->OnClick.RemoveAllListeners();
}

// The identifier is checked as typed and trimmed later, in RetrievePin. "12345" stops here with
// the mobile number message, as it has 5 digits and not 10.
void ForgotPasswordDialogController::OnBtnSend() {
    const std::string id = InputFieldMobileNo->GetText();
    if (id.empty()) return AccountForm::Toast("Please enter mobile or email!");
    switch (AccountForm::CheckIdentifier(id)) {
        case AccountForm::Identifier::BadMobileNo: return AccountForm::Toast("Invalid Mobile No.!");
        case AccountForm::Identifier::BadEmail: return AccountForm::Toast("Invalid Email Id!");
        case AccountForm::Identifier::Valid: break;
    }
    RetrievePin();
}

void ForgotPasswordDialogController::RetrievePin() {
    // The request is filled before HideDialog, because hiding runs OnDisable, which empties the
    // field.
    net::RetrievePinReqModel request;
    // An e-mail address travels in MobNo too.
    request.MobNo = AccountForm::Trimmed(InputFieldMobileNo->GetText());
    // The call layer shows the server's message, whatever the outcome; nothing else is done with it.
    AccountForm::WhenConnected([request](net::RpcController& rpc) { rpc.RetrievePin(request, nullptr); });
    // The pending call owns a copy of the request and holds nothing of this node, so the form can
    // close now, or even be destroyed, before the connection opens.
    HideDialog();
}

}  // namespace pellino::account
