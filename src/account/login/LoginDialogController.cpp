/*
 * Runs the login form, from the typed credentials to the lobby. OnEnable resets the form and wires
 * it, OnBtnLogin checks the input, and LoginUser sends the request through
 * AccountForm::WhenConnected; the server's acceptance arrives in OnResponseLoginUser. Between
 * those last two, pending_ and rememberPending_ hold what was sent and whether to store it, so the
 * result does not depend on what the fields contain by then. OnDisable removes the listeners and
 * empties the fields.
 */
#include "account/login/LoginDialogController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "account/login/ForgotPasswordDialogController.h"
#include "account/login/RegistrationDialogController.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::account {

using namespace engine;
using app::ApplicationManager;
using app::PreferenceManager;

LoginDialogController::LoginDialogController(std::string name) : Node(std::move(name)) {}

void LoginDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtAppVersion = &Bind<Text>(*this, "TxtAppVersion");
    InputFieldMobileNo = &Bind<InputField>(*this, "InputFieldMobileNo");
    InputFieldPin = &Bind<InputField>(*this, "InputFieldPin");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    BtnLogin = &Bind<Button>(*this, "BtnLogin");
    BtnRegister = &Bind<Button>(*this, "BtnRegister");
    BtnForgotPin = &Bind<Button>(*this, "BtnForgotPin");
    ToggleRememberMe = &Bind<Toggle>(*this, "ToggleRememberMe");
}

// Neither the widget pointers nor the linked forms are copied here. The copy needs its own
// OnLayoutLoaded and then a Link call, which LoginController makes.
std::unique_ptr<Node> LoginDialogController::CloneSelf() const {
    auto copy = std::make_unique<LoginDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// The pointers are borrowed from the parent screen, not owned. The click handlers test them, so a
// form that was not linked simply does not open.
void LoginDialogController::Link(RegistrationDialogController* registration,
                                 ForgotPasswordDialogController* forgotPassword) {
    RegistrationDialog = registration;
    ForgotPasswordDialog = forgotPassword;
}

void LoginDialogController::InitDialog() { AccountForm::ShowInFront(*this); }

void LoginDialogController::HideDialog() { SetActive(false); }

bool LoginDialogController::ValidateInternetConnection() { return AccountForm::ValidateInternetConnection(); }

void LoginDialogController::OnEnable() {
    app::Constant::IsShowNotice = true;
    if (PreferenceManager::HasInstance()) {
        PreferenceManager::ResetUserProfile();
        PreferenceManager::ClearGiftList();
    }
    // A loader left from the step that led here would otherwise cover the form.
    AccountForm::HideLoader();
    ClearFields();
    SetAsLastSibling();
    AccountForm::SetVersionText(TxtAppVersion);
    // The choice made at an earlier opening is not kept: each opening starts with remembering
    // switched on.
    ToggleRememberMe->SetIsOn(true);

    RemoveHandlers();
    BtnBack->OnClick.AddListener([this] { HideDialog(); });
    // RemoveHandlers covers just the buttons in this class, so the back-key listener is removed
    // separately. That has to come before Add, which overwrites the id needed to remove the old
    // one.
    app::BackKey::Remove(backKey_);
    backKey_ = app::BackKey::Add(*this, *BtnBack);
    AccountForm::Focus(*InputFieldMobileNo);
    BtnLogin->OnClick.AddListener([this] { OnBtnLogin(); });
    // The network test comes first, so without a network the offline offer appears and the
    // registration form stays closed.
    BtnRegister->OnClick.AddListener([this] {
        if (ValidateInternetConnection() && RegistrationDialog) RegistrationDialog->InitDialog();
    });
    BtnForgotPin->OnClick.AddListener([this] {
        if (ValidateInternetConnection() && ForgotPasswordDialog) ForgotPasswordDialog->InitDialog();
    });
    // Without a network the offer comes at once.
    ValidateInternetConnection();
}

void LoginDialogController::OnDisable() {
    RemoveHandlers();
    app::BackKey::Remove(backKey_);
    ClearFields();
}

void LoginDialogController::RemoveHandlers() {
    for (Button* b : {BtnBack, BtnLogin, BtnRegister, BtnForgotPin})
        if (b) b->OnClick.RemoveAllListeners();
}

// Uses the fields without a null test, so the layout has to be loaded before the form is shown or
// hidden.
void LoginDialogController::ClearFields() {
    InputFieldMobileNo->SetText("");
    InputFieldPin->SetText("");
}

void LoginDialogController::OnBtnLogin() {
    // Comes before the field checks, so a user without a network sees the offline offer and not a
    // complaint about the input.
    if (!ValidateInternetConnection()) return;
    const std::string id = InputFieldMobileNo->GetText();
    const std::string pin = InputFieldPin->GetText();
    if (id.empty() || pin.empty()) return AccountForm::Toast("Both fields are mandatory!");
    // The identifier is judged as typed: "12345" is all digits but too short, so it ends in the
    // mobile number message and nothing is sent.
    switch (AccountForm::CheckIdentifier(id)) {
        case AccountForm::Identifier::BadMobileNo: return AccountForm::Toast("Invalid Mobile No. or PIN!");
        case AccountForm::Identifier::BadEmail: return AccountForm::Toast("Invalid Email Id. or PIN!");
        case AccountForm::Identifier::Valid: break;
    }
    // The password itself is the server's to judge.
    LoginUser();
}

// Needs an application manager. The fields are read again here and trimmed, and the trimmed values
// are both sent and remembered.
void LoginDialogController::LoginUser() {
    AccountForm::ShowLoader(std::string(AccountForm::LOADER_CONFIGURING_LOBBY));
    auto& manager = ApplicationManager::Instance();
    app::LoginReqModel request;
    request.MobNo = AccountForm::Trimmed(InputFieldMobileNo->GetText());
    request.Pin = AccountForm::Trimmed(InputFieldPin->GetText());
    request.DeviceId = manager.GetDeviceId();
    request.DeviceToken = PreferenceManager::HasInstance() ? PreferenceManager::GetFcmToken() : std::string();
    // Reset first, then given just the identifier and password: the device id and token belong to
    // this request and are not stored with the remembered login.
    pending_ = app::LoginReqModel{};
    pending_.MobNo = request.MobNo;
    pending_.Pin = request.Pin;
    // Read now because the user could change the toggle before the reply, and reopening the form
    // switches it back on.
    rememberPending_ = ToggleRememberMe->IsOn();
    // Someone who has been playing offline leaves that mode before the connection is attempted.
    if (manager.IsOfflineMode()) manager.SetOfflineMode(false);

    auto self = GetHandleAs<LoginDialogController>();
    // WhenConnected has just hidden the loader shown at the start of LoginUser, so it is shown
    // again for the login call itself.
    AccountForm::WhenConnected([self, request](net::RpcController& rpc) {
        // The reply hides it (or shows the refusal).
        AccountForm::ShowLoader(std::string(AccountForm::LOADER_CONFIGURING_LOBBY));
        rpc.LoginUser(
            request,
            [self](const app::UserProfileModel& profile) {
                if (self) self->OnResponseLoginUser(profile);
            },
            nullptr);
    });
}

// Stores pending_ and not the field contents, which are emptied if the form was hidden in the
// meantime.
void LoginDialogController::OnResponseLoginUser(const app::UserProfileModel&) {
    if (PreferenceManager::HasInstance()) {
        // Off forgets credentials remembered by an earlier login, so the next start asks again.
        const bool stored = rememberPending_ ? PreferenceManager::SaveLoginCred(pending_)
                                             : PreferenceManager::SaveLoginCred(std::nullopt);
        // A failed save is logged and does not hold up the login; the user still reaches the
        // lobby.
        if (!stored) spdlog::error("LoginDialogController::OnResponseLoginUser::the login could not be remembered");
    }
    // The password has served its purpose once the save was tried, so the member is emptied before
    // the scene changes.
    pending_ = app::LoginReqModel{};
    AccountForm::LoadLobby();
}

}  // namespace pellino::account
