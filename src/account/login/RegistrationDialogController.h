#pragma once
// RegistrationDialogController: the registration form (user name, mobile number or e-mail
// address, password, referral code, the user agreement). Checks the fields in a fixed order,
// asks the server for a one-time password and hands the registration to the OTP dialog.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/models/ContactModel.h"
#include "engine/Node.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class InputField;
class Text;
class Toggle;
}  // namespace pellino::engine

namespace pellino::account {

class LoginDialogController;
class OtpVerificationDialogController;

class RegistrationDialogController : public engine::Node {
public:
    explicit RegistrationDialogController(std::string name = "RegistrationDialog");
    std::string_view TypeName() const override { return "RegistrationDialogController"; }

    // The forms this one opens (either may be null).
    void Link(LoginDialogController* login, OtpVerificationDialogController* otp);

    void InitDialog();
    void HideDialog();
    void GetOtp();
    void OnResponseGetOtp(const net::OtpResModel& reply);

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnBtnGetOtp();
    void RemoveHandlers();
    void ClearFields();
    // The registration as typed: the trimmed identifier as mobile number or e-mail address.
    net::RegisterReqModel FromFields() const;

    engine::Text* TxtAppVersion = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::InputField* InputFieldUsername = nullptr;
    engine::InputField* InputFieldMobileNo = nullptr;
    engine::InputField* InputFieldPin = nullptr;
    engine::InputField* InputFieldReferralCode = nullptr;
    engine::Button* BtnGetOtp = nullptr;
    engine::Button* BtnLoginNow = nullptr;
    engine::Toggle* ToggleUserAgreement = nullptr;
    engine::Button* BtnPrivacyPolicy = nullptr;
    engine::Button* BtnUserAgreement = nullptr;
    LoginDialogController* LoginDialog = nullptr;
    OtpVerificationDialogController* OtpVerificationDialog = nullptr;
    app::ContactModel contact_;
    // The registration whose OTP was asked for.
    net::RegisterReqModel pending_;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
