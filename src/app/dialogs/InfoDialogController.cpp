/*
 * Fills and shows a one-button message dialog. OnLayoutLoaded must have bound the widgets before
 * Show, which uses the pointers directly. Show attaches a click listener and OnDisable drops it,
 * so each Show attaches it again.
 */
#include "app/dialogs/InfoDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::app {

using namespace engine;

InfoDialogController::InfoDialogController(std::string name) : Node(std::move(name)) {}

void InfoDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnAction = &Bind<Button>(*this, "BtnAction");
    TxtAction = &Bind<Text>(*BtnAction, "TxtAction");
    TxtTitle = &Bind<Text>(*this, "TxtTitle");
    TxtMessage = &Bind<Text>(*this, "TxtMessage");
    ImgIcon = &Bind<Image>(*this, "ImgIcon");
}

std::unique_ptr<Node> InfoDialogController::CloneSelf() const {
    auto copy = std::make_unique<InfoDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void InfoDialogController::Show(const std::string& title, const std::string& message, const std::string& buttonText,
                                std::function<void()> OnClickActionButton, const std::string& iconPath) {
    OnClickActionButton_ = std::move(OnClickActionButton);
    TxtAction->SetText(buttonText);
    TxtTitle->SetText(title);
    TxtMessage->SetText(message);
    // SetSprite is tried only for a non-empty path; if it returns false, the icon is hidden as
    // well.
    if (iconPath.empty() || !ImgIcon->SetSprite(std::string_view(iconPath))) {
        ImgIcon->SetActive(false);
    } else {
        ImgIcon->SetActive(true);
    }
    SetActive(true);
    SetAsLastSibling();
    // Clearing first keeps a second Show on an open dialog from stacking listeners and handling
    // one click twice.
    BtnAction->OnClick.RemoveAllListeners();
    BtnAction->OnClick.AddListener([this] {
        // Copied to a local because the action may itself call Show, which overwrites
        // OnClickActionButton_.
        auto action = OnClickActionButton_;
        Hide();
        if (action) action();
    });
}

void InfoDialogController::Hide() { SetActive(false); }

void InfoDialogController::OnDisable() {
    // BtnAction is null until the layout is loaded.
    if (BtnAction) BtnAction->OnClick.RemoveAllListeners();
}

}  // namespace pellino::app
