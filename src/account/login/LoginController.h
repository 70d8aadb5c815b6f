#pragma once
// LoginController: the login scene's root and entry screen, with its four ways in: the login
// form, guest play, Facebook and the registration form. Every time it is shown it forgets the
// stored profile and gift list (a new login follows). Guest and Facebook accounts are
// registered from here; success loads the lobby.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class LoginDialogController;
class RegistrationDialogController;
class OtpVerificationDialogController;
class ForgotPasswordDialogController;
struct FbUserProfileModel;

class LoginController : public engine::Node {
public:
    explicit LoginController(std::string name = "LoginController");
    std::string_view TypeName() const override { return "LoginController"; }

    // Guest and Facebook registration.
    void RegisterUser(app::RegType regType, const std::string& username, const std::string& userId,
                      const std::string& email, const std::string& ppicUrl);
    // True when the network is reachable; otherwise the offline offer is shown.
    bool ValidateInternetConnection();

    app::RegType RegTypeChosen() const { return regType; }
    LoginDialogController& LoginDialog() const { return *LoginDialog_; }
    RegistrationDialogController& RegistrationDialog() const { return *RegistrationDialog_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnFacebookUser(const FbUserProfileModel& user);
    void RemoveHandlers();

    engine::Button* BtnLogin = nullptr;
    engine::Button* BtnGuest = nullptr;
    engine::Button* BtnFb = nullptr;
    engine::Button* BtnRegister = nullptr;
    engine::Text* TxtAppVersion = nullptr;
    LoginDialogController* LoginDialog_ = nullptr;
    RegistrationDialogController* RegistrationDialog_ = nullptr;
    app::RegType regType = app::RegType::MOBILE;
    std::string fbPPicUrl;
};

}  // namespace pellino::account
