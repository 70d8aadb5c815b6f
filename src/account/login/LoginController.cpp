/*
 * Runs the entry screen and registers guest and Facebook accounts. Showing it resets the stored
 * user data and wires the four buttons: two open sibling forms, and two lead to RegisterUser. That
 * method builds one request for both account types and sends it through
 * AccountForm::WhenConnected; a successful reply leads to the lobby. Facebook adds a step at each
 * end, the sign-in before the request and the picture upload after the reply.
 */
#include "account/login/LoginController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "account/login/AccountForm.h"
#include "account/login/ForgotPasswordDialogController.h"
#include "account/login/LoginDialogController.h"
#include "account/login/OtpVerificationDialogController.h"
#include "account/login/RegistrationDialogController.h"
#include "account/social/SocialLogin.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "net/RpcController.h"

namespace pellino::account {

using namespace engine;
using app::ApplicationManager;
using app::PreferenceManager;
using app::RegType;

LoginController::LoginController(std::string name) : Node(std::move(name)) {}

// The buttons sit under the EntryScreen child, while the forms are direct children of this node.
// All four forms have to be bound before the Link calls, which pass their pointers on.
void LoginController::OnLayoutLoaded(const nlohmann::json&) {
    BtnLogin = &Bind<Button>(*this, "EntryScreen/BtnLogin");
    BtnGuest = &Bind<Button>(*this, "EntryScreen/BtnGuest");
    BtnFb = &Bind<Button>(*this, "EntryScreen/BtnFb");
    BtnRegister = &Bind<Button>(*this, "EntryScreen/BtnRegister");
    TxtAppVersion = &Bind<Text>(*this, "EntryScreen/TxtAppVersion");
    LoginDialog_ = &Bind<LoginDialogController>(*this, "LoginDialog");
    RegistrationDialog_ = &Bind<RegistrationDialogController>(*this, "RegistrationDialog");
    // These two are not kept as members, since this screen does not open them itself; it just
    // introduces them to the forms that do.
    auto& otp = Bind<OtpVerificationDialogController>(*this, "OtpVerificationDialog");
    auto& forgot = Bind<ForgotPasswordDialogController>(*this, "ForgotPasswordDialog");
    // The forms open one another; they are siblings under this screen.
    LoginDialog_->Link(RegistrationDialog_, &forgot);
    RegistrationDialog_->Link(LoginDialog_, &otp);
}

// A copy starts without bindings; its own OnLayoutLoaded finds its children and links its forms to
// one another, not to those of this screen.
std::unique_ptr<Node> LoginController::CloneSelf() const {
    auto copy = std::make_unique<LoginController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void LoginController::OnEnable() {
    app::Constant::IsShowNotice = true;
    if (PreferenceManager::HasInstance()) {
        PreferenceManager::ResetUserProfile();
        PreferenceManager::ClearGiftList();
    }
    AccountForm::HideLoader();
    AccountForm::SetVersionText(TxtAppVersion);

    // The screen can be shown many times, and listeners left from an earlier showing would make
    // one click register twice.
    RemoveHandlers();
    // The network is not tested here because the login form does so itself as it opens.
    BtnLogin->OnClick.AddListener([this] {
        regType = RegType::MOBILE;
        LoginDialog_->InitDialog();
    });
    // The identifiers are left empty, as RegisterUser fills them in from the device for a guest.
    BtnGuest->OnClick.AddListener([this] {
        regType = RegType::GUEST;
        if (ValidateInternetConnection()) RegisterUser(RegType::GUEST, "Guest", "", "", "");
    });
    BtnFb->OnClick.AddListener([this] {
        regType = RegType::FACEBOOK;
        // Tested before the sign-in starts, so a user without a network gets the offline offer
        // instead of a failed Facebook login.
        if (!ValidateInternetConnection()) return;
        if (!SocialLogin::HasInstance()) {
            AccountForm::Toast(std::string(AccountForm::MESSAGE_FAILED_TO_CONNECT));
            return;
        }
        // The sign-in ends at a later time, when this screen may be gone; the handle is tested
        // before it is used.
        auto self = GetHandleAs<LoginController>();
        SocialLogin::Instance().FacebookLogin(
            [self](const FbUserProfileModel& user) {
                if (self) self->OnFacebookUser(user);
            },
            [](const FbUserProfileModel&) {});
    });
    BtnRegister->OnClick.AddListener([this] { RegistrationDialog_->InitDialog(); });
}

void LoginController::OnDisable() { RemoveHandlers(); }

void LoginController::RemoveHandlers() {
    for (Button* b : {BtnLogin, BtnGuest, BtnFb, BtnRegister})
        if (b) b->OnClick.RemoveAllListeners();
}

bool LoginController::ValidateInternetConnection() { return AccountForm::ValidateInternetConnection(); }

// Missing parts become empty strings: "Ada" and "Lovelace" give "AdaLovelace", and "Ada" with no
// last name gives "Ada".
void LoginController::OnFacebookUser(const FbUserProfileModel& user) {
    // The name is first and last name run together, as the account has always shown it.
    RegisterUser(RegType::FACEBOOK, user.FirstName.value_or("") + user.LastName.value_or(""), user.UserId.value_or(""),
                 user.Email.value_or(""), user.ProfileUrl.value_or(""));
}

// Needs an application manager, which is used without a test. The loader shown first covers the
// wait for the connection; WhenConnected hides it when that wait ends, whether it succeeded or
// not.
void LoginController::RegisterUser(RegType type, const std::string& username, const std::string& userId,
                                   const std::string& email, const std::string& ppicUrl) {
    AccountForm::ShowLoader(std::string(AccountForm::LOADER_CONFIGURING_LOBBY));
    auto& manager = ApplicationManager::Instance();
    const std::string deviceId = manager.GetDeviceId();
    net::RegisterReqModel request;
    request.UName = username;
    // MobNo carries the account's identifier whatever its kind: the Facebook user id here, the
    // device id for a guest.
    if (type == RegType::FACEBOOK) {
        request.MobNo = userId;
        request.PIN = deviceId;
        // Kept in the member until the reply arrives, where the callback reads it for the upload.
        fbPPicUrl = ppicUrl;
        // The server checks the sign-in through its access token rather than trusting the id.
        if (SocialLogin::HasInstance()) request.AccessToken = SocialLogin::Instance().AccessToken();
    } else {
        // The device id identifies the guest account; the device id is reported to the server
        // and shown to others, so the account's password is this install's own random secret.
        request.MobNo = deviceId;
        request.PIN = manager.GetGuestCredential();
    }
    request.Email = email;
    request.ReferralCode = "";
    request.DeviceId = deviceId;
    request.DeviceToken = PreferenceManager::HasInstance() ? PreferenceManager::GetFcmToken() : std::string();
    request.RegType = type;

    // The type and the finished request are captured by value, because this method has returned by
    // the time the connection opens.
    auto self = GetHandleAs<LoginController>();
    AccountForm::WhenConnected([self, type, request](net::RpcController& rpc) {
        // A guest has no picture to send, so the lobby loads straight away; for Facebook, loading
        // it is left to the upload's completion callback.
        rpc.RegisterUser(request, [self, type](const app::UserProfileModel& profile) {
        if (type != RegType::FACEBOOK) {
            AccountForm::LoadLobby();
            return;
        }
        // The Facebook picture becomes the profile picture; the lobby opens once it is sent
        // (a picture that cannot be downloaded keeps the user here to try again).
        const std::string picture = self ? self->fbPPicUrl : std::string();
        ApplicationManager::Instance().UploadSocialProfile(picture, profile.UserId.value_or(""),
                                                           [] { AccountForm::LoadLobby(); });
        });
    });
}

}  // namespace pellino::account
