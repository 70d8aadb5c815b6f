/*
 * Runs the chat dialog from opening to sending. Loading the layout binds the parts and wires their
 * taps; InitDialog then stores the receiver and opens the dialog with an empty field. Typed text
 * and preset taps both end in OnSendMessage, which calls the receiver and closes the dialog.
 * InitDialog uses the field unchecked, so the layout must be loaded first.
 */
#include "game/ui/ChatDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"

namespace pellino::gameui {

using namespace engine;

namespace {
std::string LabelOf(const Button& button) {
    const Text* label = button.FindDeepAs<Text>("Label");
    // A text named "Label" wins; otherwise the first text found counts, and a button without one
    // yields an empty string.
    if (!label) {
        auto texts = const_cast<Button&>(button).FindAllOfType<Text>();
        label = texts.empty() ? nullptr : texts.front();
    }
    return label ? label->GetText() : std::string();
}
}  // namespace

ChatDialogController::ChatDialogController(std::string name) : Node(std::move(name)) {}

void ChatDialogController::OnLayoutLoaded(const nlohmann::json&) {
    inputChat = &Bind<InputField>(*this, "inputChat");
    BtnSend = &Bind<Button>(*this, "BtnSend");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnSend->OnClick.AddListener([this] {
        const std::string text = inputChat->GetText();
        if (!text.empty()) OnSendMessage(text);
    });
    BtnClose->OnClick.AddListener([this] { Hide(); });
    // Optional second way to close; a layout without this button still loads.
    if (auto* off = TryBind<Button>(*this, "BtnOff")) off->OnClick.AddListener([this] { Hide(); });
    // Presets are numbered from 0 without gaps: given items 0, 1 and 3, the search stops at 2 and
    // item 3 stays unwired.
    for (int n = 0;; ++n) {
        auto* item = TryBind<Button>(*this, "ChatItem" + std::to_string(n));
        if (!item) break;
        chatItems.push_back(item);
        // The label is read at the tap, so a text changed after loading is what gets sent.
        item->OnClick.AddListener([this, item] { OnSendMessage(LabelOf(*item)); });
    }
}

std::unique_ptr<Node> ChatDialogController::CloneSelf() const {
    auto copy = std::make_unique<ChatDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ChatDialogController::InitDialog(std::function<void(const std::string&)> OnClickSend) {
    OnClickSend_ = std::move(OnClickSend);
    SetActive(true);
    SetAsLastSibling();
    inputChat->SetText("");
}

void ChatDialogController::OnSendMessage(const std::string& message) {
    // Copied first: the callback may open the dialog again with another one.
    auto send = OnClickSend_;
    if (send) send(message);
    inputChat->SetText("");
    Hide();
}

void ChatDialogController::Hide() {
    if (inputChat) inputChat->DeactivateInputField();
    SetActive(false);
}

std::vector<std::string> ChatDialogController::Phrases() const {
    std::vector<std::string> out;
    for (const Button* b : chatItems) out.push_back(LabelOf(*b));
    return out;
}

}  // namespace pellino::gameui
