#pragma once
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

// NewPasswordDialogController: a password form whose send button does nothing (no screen
// opens it; it is kept with the scene's forms).
class NewPasswordDialogController : public engine::Node {
public:
    explicit NewPasswordDialogController(std::string name = "NewPasswordDialog");
    std::string_view TypeName() const override { return "NewPasswordDialogController"; }

    void InitDialog();
    void HideDialog();

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Text* TxtAppVersion = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::InputField* InputFieldPin = nullptr;
    engine::Button* BtnSend = nullptr;
    std::uint64_t backKey_ = 0;  // the back-key listener while shown
};

}  // namespace pellino::account
