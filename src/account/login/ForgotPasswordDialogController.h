#pragma once
// ForgotPasswordDialogController: the forgotten-password form. Sends the identifier to the
// server, which delivers a temporary password; the server's answer is shown as a toast.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class InputField;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

class ForgotPasswordDialogController : public engine::Node {
public:
    explicit ForgotPasswordDialogController(std::string name = "ForgotPasswordDialog");
    std::string_view TypeName() const override { return "ForgotPasswordDialogController"; }

    void InitDialog();
    void HideDialog();
    void RetrievePin();

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void OnBtnSend();
    void RemoveHandlers();

    engine::Text* TxtAppVersion = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::Button* BtnSend = nullptr;
    engine::InputField* InputFieldMobileNo = nullptr;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
