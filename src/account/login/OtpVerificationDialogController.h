#pragma once
// OtpVerificationDialogController: the registration's one-time-password step. The user types the
// 4-character code received; sign-up registers the account and loads the lobby. A new code can be
// asked for 60 seconds after the last one was sent: until then the resend button counts down
// ("Resend 60s" ... "Resend 1s") and does not react.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/Routine.h"
#include "app/models/UserProfileModel.h"
#include "net/wire/RpcRecords.h"

namespace pellino::engine {
class Button;
class InputField;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class OtpVerificationDialogController : public engine::Node {
public:
    static constexpr int ResendSeconds = 60;
    static constexpr std::string_view COLOR_SENT = "#75F589";
    static constexpr std::string_view COLOR_RESEND = "#FFE500";

    explicit OtpVerificationDialogController(std::string name = "OtpVerificationDialog");
    std::string_view TypeName() const override { return "OtpVerificationDialogController"; }

    void InitDialog(const net::RegisterReqModel& registerReqModel, const std::string& otp);
    void HideDialog();
    void ResendOTP();
    void OnResponseGetOtp(const net::OtpResModel& reply);
    void RegisterUser();
    void OnResponseRegisterUser(const app::UserProfileModel& profile);

    bool IsCountingDown() const { return countingDown_; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void AttachHandlers();
    void RemoveHandlers();
    void StartCountdown();
    void StopCountdown();
    engine::Routine Countdown();
    void OnBtnSignup();

    engine::Button* BtnBack = nullptr;
    engine::InputField* InputFieldOtp = nullptr;
    engine::Text* TxtErrorMsg = nullptr;
    engine::Button* BtnSignup = nullptr;
    engine::Button* BtnResendOtp = nullptr;
    engine::Text* TxtResendOtp = nullptr;
    engine::Node* ResendPop = nullptr;  // the resend button's press animation
    net::RegisterReqModel registerReqModel;
    engine::RoutineHandle countdown_;
    bool countingDown_ = false;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
