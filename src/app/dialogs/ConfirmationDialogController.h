#pragma once
// ConfirmationDialogController: a question with two answers. Confirm and cancel hide the
// dialog and then run their action; the background (BtnOff) and the close button only
// hide it. The message is always centred, whatever alignment the caller asks for.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
class Button;
}

namespace pellino::app {

class ConfirmationDialogController : public engine::Node {
public:
    explicit ConfirmationDialogController(std::string name = "ConfirmationDialog");
    std::string_view TypeName() const override { return "ConfirmationDialogController"; }

    void Show(const std::string& title, const std::string& message, const std::string& confirmText,
              const std::string& cancelText, std::function<void()> OnConfirmClick, std::function<void()> OnCancelClick,
              engine::TextAlign alignment = engine::TextAlign::MiddleCenter);
    void Hide();

    engine::Button& ConfirmButton() const { return *BtnConfirm; }
    engine::Button& CancelButton() const { return *BtnCancel; }
    engine::Button& CloseButton() const { return *BtnClose; }
    engine::Button& Background() const { return *BtnOff; }
    engine::Text& Title() const { return *TxtTitle; }
    engine::Text& MessageText() const { return *TxtMessage; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void RemoveHandlers();
    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtMessage = nullptr;
    engine::Button* BtnConfirm = nullptr;
    engine::Button* BtnCancel = nullptr;
    engine::Text* TxtConfirm = nullptr;
    engine::Text* TxtCancel = nullptr;
    std::function<void()> OnConfirmClick_;
    std::function<void()> OnCancelClick_;
};

}  // namespace pellino::app
