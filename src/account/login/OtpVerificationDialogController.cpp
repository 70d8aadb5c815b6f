/*
 * Holds a registration while the user types its code, then sends both together. InitDialog stores
 * the request, shows the dialog, connects the buttons and starts the resend countdown; OnDisable
 * takes the buttons and the countdown down again. Server calls go through
 * AccountForm::WhenConnected and come back to the OnResponse methods through a handle that is
 * tested first. A resend reply restarts the countdown, a sign-up reply leads to the lobby.
 */
#include "account/login/OtpVerificationDialogController.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "app/Extensions.h"
#include "app/dialogs/BackKey.h"
#include "engine/Math.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;

namespace {
// Text that does not parse as a colour gives a default Color instead of an error.
Color Hex(std::string_view hex) { return Color::FromHex(hex).value_or(Color{}); }
}  // namespace

OtpVerificationDialogController::OtpVerificationDialogController(std::string name) : Node(std::move(name)) {}

void OtpVerificationDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnBack = &Bind<Button>(*this, "BtnBack");
    InputFieldOtp = &Bind<InputField>(*this, "InputFieldOtp");
    TxtErrorMsg = &Bind<Text>(*this, "TxtErrorMsg");
    BtnSignup = &Bind<Button>(*this, "BtnSignup");
    BtnResendOtp = &Bind<Button>(*this, "BtnResendOtp");
    // The label and the pop node are looked up below the resend button, not below the dialog, so
    // they must stay its descendants in the layout.
    TxtResendOtp = &Bind<Text>(*BtnResendOtp, "TxtResendOtp");
    ResendPop = &Bind<Node>(*BtnResendOtp, "ButtonPopController");
}

std::unique_ptr<Node> OtpVerificationDialogController::CloneSelf() const {
    auto copy = std::make_unique<OtpVerificationDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// There is no OnEnable here: handlers and countdown are set up by this call, so activating the
// node in another way would show a dialog whose buttons do nothing.
void OtpVerificationDialogController::InitDialog(const net::RegisterReqModel& request, const std::string& /*otp*/) {
    registerReqModel = request;
    // The user types the code received; the reply never fills it in.
    InputFieldOtp->SetText("");
    SetAsLastSibling();
    SetActive(true);
    AttachHandlers();
    // If the dialog is opened again while still shown, OnDisable has not run; without this stop
    // two countdowns would write to the same label.
    StopCountdown();
    StartCountdown();
    AccountForm::Focus(*InputFieldOtp);
}

void OtpVerificationDialogController::HideDialog() {
    SetActive(false);
    SetAsFirstSibling();
}

void OtpVerificationDialogController::OnDisable() {
    RemoveHandlers();
    StopCountdown();
}

void OtpVerificationDialogController::AttachHandlers() {
    // Clearing first makes repeated calls harmless; otherwise one press of sign-up could register
    // twice.
    RemoveHandlers();
    BtnBack->OnClick.AddListener([this] { HideDialog(); });
    backKey_ = app::BackKey::Add(*this, *BtnBack);
    BtnSignup->OnClick.AddListener([this] { OnBtnSignup(); });
    BtnResendOtp->OnClick.AddListener([this] { ResendOTP(); });
}

void OtpVerificationDialogController::RemoveHandlers() {
    app::BackKey::Remove(backKey_);
    for (Button* b : {BtnBack, BtnSignup, BtnResendOtp})
        if (b) b->OnClick.RemoveAllListeners();
}

void OtpVerificationDialogController::StartCountdown() { countdown_ = StartRoutine(Countdown()); }

// A stopped routine never reaches its last lines, so the flag is cleared here. The texts and the
// button stay as they were until Countdown sets them again.
void OtpVerificationDialogController::StopCountdown() {
    if (countdown_.Valid()) StopRoutine(countdown_);
    countdown_ = {};
    countingDown_ = false;
}

Routine OtpVerificationDialogController::Countdown() {
    countingDown_ = true;
    TxtErrorMsg->SetColor(Hex(COLOR_SENT));
    TxtErrorMsg->SetText("OTP sent successfully!");
    TxtResendOtp->SetColor(Color{1, 1, 1, 1});
    BtnResendOtp->SetInteractable(false);
    ResendPop->SetActive(false);
    // With ResendSeconds at 60 the label runs from 60 down to 1, each shown for one second, and
    // the button is enabled after the 60th wait.
    for (int left = ResendSeconds; left > 0; --left) {
        TxtResendOtp->SetText(fmt::format("Resend {0}s", left));
        co_await Wait(1.0f);
    }
    TxtErrorMsg->SetColor(Hex(COLOR_RESEND));
    TxtResendOtp->SetColor(Hex(COLOR_RESEND));
    ResendPop->SetActive(true);
    BtnResendOtp->SetInteractable(true);
    TxtErrorMsg->SetText("Did not receive an OTP?");
    TxtResendOtp->SetText("Resend OTP");
    countingDown_ = false;
}

void OtpVerificationDialogController::ResendOTP() {
    net::OtpReqModel request;
    request.MobNo = registerReqModel.MobNo;
    request.UName = registerReqModel.UName;
    request.PIN = registerReqModel.PIN;
    request.AgentCode = registerReqModel.AgentCode;
    request.ReferralCode = registerReqModel.ReferralCode;
    request.Email = registerReqModel.Email;
    // The reply may come after this dialog is gone, so the callback holds a handle and tests it
    // rather than capturing this.
    auto self = GetHandleAs<OtpVerificationDialogController>();
    AccountForm::WhenConnected([self, request](net::RpcController& rpc) {
        rpc.GetOtp(request, [self](const net::OtpResModel& reply) {
            if (self) self->OnResponseGetOtp(reply);
        });
    });
}

void OtpVerificationDialogController::OnResponseGetOtp(const net::OtpResModel&) {
    // A reply that arrives after the dialog was hidden must not start a countdown on it; the next
    // InitDialog starts its own.
    if (!ActiveInHierarchy()) return;
    StopCountdown();
    StartCountdown();
}

void OtpVerificationDialogController::OnBtnSignup() {
    const std::string code = InputFieldOtp->GetText();
    // Length is counted in characters, not bytes: "123" is refused with a toast, "1234" goes on to
    // RegisterUser.
    if (code.empty() || app::Extensions::CharCount(code) != 4) return AccountForm::Toast("Invalid OTP!");
    RegisterUser();
}

void OtpVerificationDialogController::RegisterUser() {
    // Works on a copy, so the stored registration stays without a code and a second try reads the
    // field afresh.
    net::RegisterReqModel request = registerReqModel;
    request.Otp = AccountForm::Trimmed(InputFieldOtp->GetText());
    request.RegType = app::RegType::MOBILE;
    auto self = GetHandleAs<OtpVerificationDialogController>();
    AccountForm::WhenConnected([self, request](net::RpcController& rpc) {
        rpc.RegisterUser(request, [self](const app::UserProfileModel& profile) {
            if (self) self->OnResponseRegisterUser(profile);
        });
    });
}

void OtpVerificationDialogController::OnResponseRegisterUser(const app::UserProfileModel&) {
    // The reply has stored the profile, remembered the login and announced the user.
    AccountForm::LoadLobby();
}

}  // namespace pellino::account
