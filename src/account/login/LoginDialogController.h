#pragma once
// LoginDialogController: the login form (mobile number or e-mail address, password, remember
// me). Checks the identifier on the device, connects to the room server and logs in; success
// remembers the credentials when asked (and forgets earlier ones otherwise) and loads the lobby.
// Offline, the offline offer is shown instead.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/models/LoginReqModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class InputField;
class Text;
class Toggle;
}  // namespace pellino::engine

namespace pellino::account {

class RegistrationDialogController;
class ForgotPasswordDialogController;

class LoginDialogController : public engine::Node {
public:
    explicit LoginDialogController(std::string name = "LoginDialog");
    std::string_view TypeName() const override { return "LoginDialogController"; }

    // The forms this one opens (either may be null).
    void Link(RegistrationDialogController* registration, ForgotPasswordDialogController* forgotPassword);

    void InitDialog();
    void HideDialog();
    bool ValidateInternetConnection();
    void LoginUser();
    void OnResponseLoginUser(const app::UserProfileModel& profile);

    engine::InputField& MobileNoField() const { return *InputFieldMobileNo; }
    engine::InputField& PinField() const { return *InputFieldPin; }
    engine::Toggle& RememberMe() const { return *ToggleRememberMe; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnBtnLogin();
    void RemoveHandlers();
    void ClearFields();

    engine::Text* TxtAppVersion = nullptr;
    engine::InputField* InputFieldMobileNo = nullptr;
    engine::InputField* InputFieldPin = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::Button* BtnLogin = nullptr;
    engine::Button* BtnRegister = nullptr;
    engine::Button* BtnForgotPin = nullptr;
    engine::Toggle* ToggleRememberMe = nullptr;
    RegistrationDialogController* RegistrationDialog = nullptr;
    ForgotPasswordDialogController* ForgotPasswordDialog = nullptr;
    // The credentials of the login in flight (remembered when it succeeds).
    app::LoginReqModel pending_;
    bool rememberPending_ = false;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
