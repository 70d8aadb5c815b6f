/*
 * Turns the typed form into a registration in two stages. OnBtnGetOtp validates the fields, then
 * GetOtp keeps a snapshot in pending_ and requests a code; the reply adds the device data to that
 * snapshot and passes it to the linked OTP dialog. The snapshot is what lets the form be emptied
 * on disable without losing the registration. Listeners live from OnEnable to OnDisable, and the
 * widgets must be bound before either runs.
 */
#include "account/login/RegistrationDialogController.h"

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "account/login/LoginDialogController.h"
#include "account/login/OtpVerificationDialogController.h"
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

namespace pellino::account {

using namespace engine;
using app::ApplicationManager;
using app::PreferenceManager;

RegistrationDialogController::RegistrationDialogController(std::string name) : Node(std::move(name)) {}

void RegistrationDialogController::OnLayoutLoaded(const nlohmann::json&) {
    TxtAppVersion = &Bind<Text>(*this, "TxtAppVersion");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    InputFieldUsername = &Bind<InputField>(*this, "InputFieldUsername");
    InputFieldMobileNo = &Bind<InputField>(*this, "InputFieldMobileNo");
    InputFieldPin = &Bind<InputField>(*this, "InputFieldPin");
    InputFieldReferralCode = &Bind<InputField>(*this, "InputFieldReferralCode");
    BtnGetOtp = &Bind<Button>(*this, "BtnGetOtp");
    BtnLoginNow = &Bind<Button>(*this, "BtnLoginNow");
    ToggleUserAgreement = &Bind<Toggle>(*this, "ToggleUserAgreement");
    BtnPrivacyPolicy = &Bind<Button>(*this, "BtnPrivacyPolicy");
    BtnUserAgreement = &Bind<Button>(*this, "BtnUserAgreement");
}

// The links to the other two forms are not carried over, and neither are the widget pointers: a
// copy needs its own Link call and layout load.
std::unique_ptr<Node> RegistrationDialogController::CloneSelf() const {
    auto copy = std::make_unique<RegistrationDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// Stores plain pointers without taking ownership, so both dialogs must outlive this one or be
// unlinked with null.
void RegistrationDialogController::Link(LoginDialogController* login, OtpVerificationDialogController* otp) {
    LoginDialog = login;
    OtpVerificationDialog = otp;
}

void RegistrationDialogController::InitDialog() { AccountForm::ShowInFront(*this); }

void RegistrationDialogController::HideDialog() { AccountForm::HideBehind(*this); }

void RegistrationDialogController::OnEnable() {
    // The referral code keeps its text: it often comes from an invitation typed in once.
    ClearFields();
    SetAsLastSibling();
    AccountForm::SetVersionText(TxtAppVersion);

    // Every listener below is added anew on each enable, so the old ones go first; a leftover
    // would make one press act twice.
    RemoveHandlers();
    BtnBack->OnClick.AddListener([this] { HideDialog(); });
    app::BackKey::Remove(backKey_);
    backKey_ = app::BackKey::Add(*this, *BtnBack);
    AccountForm::Focus(*InputFieldUsername);
    BtnGetOtp->OnClick.AddListener([this] { OnBtnGetOtp(); });
    // The link is read when the button is pressed, so Link may be called after the form is shown.
    // Without a login dialog the press does nothing.
    BtnLoginNow->OnClick.AddListener([this] {
        if (LoginDialog) LoginDialog->InitDialog();
    });
    BtnPrivacyPolicy->OnClick.AddListener([this] {
        if (contact_.PrivacyPolicyUrl) ApplicationManager::Instance().OpenUrl(*contact_.PrivacyPolicyUrl);
    });
    BtnUserAgreement->OnClick.AddListener([this] {
        if (contact_.TermsUrl) ApplicationManager::Instance().OpenUrl(*contact_.TermsUrl);
    });
    // Read again at each showing. Setting it after the listeners is fine, because they look at
    // contact_ only when pressed; with an empty model the two document buttons do nothing.
    contact_ = PreferenceManager::HasInstance() ? PreferenceManager::GetContactUsData() : app::ContactModel{};
}

void RegistrationDialogController::OnDisable() {
    RemoveHandlers();
    app::BackKey::Remove(backKey_);
    // Empties the password as soon as the form is left. A request already under way does not need
    // the fields any more, as it uses pending_.
    ClearFields();
}

void RegistrationDialogController::RemoveHandlers() {
    for (Button* b : {BtnBack, BtnGetOtp, BtnLoginNow, BtnPrivacyPolicy, BtnUserAgreement})
        if (b) b->OnClick.RemoveAllListeners();
}

// Covers these three inputs; the agreement toggle keeps its state as well as the referral code.
void RegistrationDialogController::ClearFields() {
    InputFieldUsername->SetText("");
    InputFieldMobileNo->SetText("");
    InputFieldPin->SetText("");
}

// The first failed check shows its toast and ends the attempt, so the user sees one message at a
// time: missing fields, then the identifier, then the password rule, then the agreement. With a
// bad mobile number and the toggle off, only the number is reported.
void RegistrationDialogController::OnBtnGetOtp() {
    const std::string id = InputFieldMobileNo->GetText();
    if (id.empty() || InputFieldUsername->GetText().empty() || InputFieldPin->GetText().empty())
        return AccountForm::Toast("All fields are mandatory, except EmailId!");
    switch (AccountForm::CheckIdentifier(id)) {
        case AccountForm::Identifier::BadMobileNo: return AccountForm::Toast("Invalid Mobile No.!");
        case AccountForm::Identifier::BadEmail: return AccountForm::Toast("Invalid Email Id!");
        case AccountForm::Identifier::Valid: break;
    }
    if (!ApplicationManager::IsValidPassword(InputFieldPin->GetText()))
        return AccountForm::Toast(std::string(app::Constant::MESSAGE_PASSWORD_ERROR));
    if (!ToggleUserAgreement->IsOn())
        return AccountForm::Toast("Please agree to the terms and conditions before Registering!");
    GetOtp();
}

// Fills one of MobNo and Email and leaves the other at its default, so the record tells which kind
// of identifier was typed. Device data and registration type are added later by OnResponseGetOtp.
net::RegisterReqModel RegistrationDialogController::FromFields() const {
    net::RegisterReqModel r;
    const std::string id = AccountForm::Trimmed(InputFieldMobileNo->GetText());
    if (AccountForm::IsMobileNo(InputFieldMobileNo->GetText())) r.MobNo = id;
    else r.Email = id;
    r.UName = AccountForm::Trimmed(InputFieldUsername->GetText());
    r.PIN = AccountForm::Trimmed(InputFieldPin->GetText());
    r.ReferralCode = AccountForm::Trimmed(InputFieldReferralCode->GetText());
    return r;
}

void RegistrationDialogController::GetOtp() {
    // Must be taken before the call goes out: the reply handler reads pending_, not the input
    // fields. A later request replaces it.
    pending_ = FromFields();
    net::OtpReqModel request;
    request.MobNo = pending_.MobNo;
    request.Email = pending_.Email;
    request.UName = pending_.UName;
    request.PIN = pending_.PIN;
    request.ReferralCode = pending_.ReferralCode;
    request.RegType = app::RegType::MOBILE;
    // The form may be destroyed before the server answers; the handle is tested in the callback,
    // and the request is captured by value so it does not depend on this object.
    auto self = GetHandleAs<RegistrationDialogController>();
    AccountForm::WhenConnected([self, request](net::RpcController& rpc) {
        rpc.GetOtp(request, [self](const net::OtpResModel& reply) {
            if (self) self->OnResponseGetOtp(reply);
        });
    });
}

void RegistrationDialogController::OnResponseGetOtp(const net::OtpResModel& reply) {
    // The fields as they were when the code was asked for (the form may have been left since).
    net::RegisterReqModel registration = pending_;
    auto& manager = ApplicationManager::Instance();
    registration.DeviceId = manager.GetDeviceId();
    // Without a preference manager the registration still goes on, with an empty device token.
    registration.DeviceToken = PreferenceManager::HasInstance() ? PreferenceManager::GetFcmToken() : std::string();
    registration.RegType = app::RegType::MOBILE;
    // A missing code becomes an empty string. If no OTP dialog is linked, the flow ends here
    // without a message.
    if (OtpVerificationDialog) OtpVerificationDialog->InitDialog(registration, reply.Otp.value_or(""));
}

}  // namespace pellino::account
