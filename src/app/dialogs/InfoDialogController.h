#pragma once
// InfoDialogController: a message with one button. The button hides the dialog and then
// runs the action of the latest Show; showing again replaces title, text and action.
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class Image;
class Text;
}

namespace pellino::app {

class InfoDialogController : public engine::Node {
public:
    explicit InfoDialogController(std::string name = "InfoDialog");
    std::string_view TypeName() const override { return "InfoDialogController"; }

    // iconPath: sprite path of the icon; empty hides the icon.
    void Show(const std::string& title, const std::string& message, const std::string& buttonText,
              std::function<void()> OnClickActionButton, const std::string& iconPath = {});
    void Hide();

    engine::Button& ActionButton() const { return *BtnAction; }
    engine::Text& Title() const { return *TxtTitle; }
    engine::Text& MessageText() const { return *TxtMessage; }
    engine::Image& Icon() const { return *ImgIcon; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    engine::Button* BtnAction = nullptr;
    engine::Text* TxtAction = nullptr;
    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtMessage = nullptr;
    engine::Image* ImgIcon = nullptr;
    std::function<void()> OnClickActionButton_;
};

}  // namespace pellino::app
