#pragma once
// ChatDialogController: the chat dialog of an online table: preset phrases (one tap sends the
// phrase), a text field with a send button (an empty field sends nothing and the dialog stays),
// and a close button. Sending hands the text to the callback given to InitDialog, clears the field
// and hides the dialog; nothing is shown locally (the sender's bubble comes back with the broadcast).
//
// Parts: inputChat, BtnSend, BtnClose, and the preset buttons "ChatItem<n>" (each labelled by its
// Text child).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class InputField;
}  // namespace pellino::engine

namespace pellino::gameui {

class ChatDialogController : public engine::Node {
public:
    explicit ChatDialogController(std::string name = "ChatDialogController");
    std::string_view TypeName() const override { return "ChatDialogController"; }

    void InitDialog(std::function<void(const std::string&)> OnClickSend);
    void OnSendMessage(const std::string& message);
    void Hide();

    // The preset phrases in their order on screen.
    std::vector<std::string> Phrases() const;

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    std::vector<engine::Button*> chatItems;
    engine::InputField* inputChat = nullptr;
    engine::Button* BtnSend = nullptr;
    engine::Button* BtnClose = nullptr;
    std::function<void(const std::string&)> OnClickSend_;
};

}  // namespace pellino::gameui
