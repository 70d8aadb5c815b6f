/*
 * Fills the update question, shows it and wires its buttons afresh on every Show. The link and the
 * cancel action live in the click handlers rather than in fields, so removing the listeners also
 * lets go of them. The widgets are bound in OnLayoutLoaded, which has to run before Show.
 */
#include "app/dialogs/ApplicationUpdateDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"

namespace pellino::app {

using namespace engine;

ApplicationUpdateDialogController::ApplicationUpdateDialogController(std::string name) : Node(std::move(name)) {}

void ApplicationUpdateDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnUpdate = &Bind<Button>(*this, "BtnUpdate");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    TxtMessage = &Bind<Text>(*this, "TxtMessage");
}

std::unique_ptr<Node> ApplicationUpdateDialogController::CloneSelf() const {
    auto copy = std::make_unique<ApplicationUpdateDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ApplicationUpdateDialogController::Show(const UpdateDialogData& data, std::function<void()> OnCancelUpdate) {
    std::string message = "A new version of the game is available.";
    // With UpdatedVersion "1.2" the text goes on "Update to version 1.2 to keep playing."; an
    // empty version leaves just the first sentence.
    if (!data.UpdatedVersion.empty()) message += " Update to version " + data.UpdatedVersion + " to keep playing.";
    TxtMessage->SetText(message);
    BtnClose->SetActive(!data.IsForcefulUpdate);
    SetActive(true);
    SetAsLastSibling();
    // Showing the dialog again while it is still up would otherwise stack a second set of handlers
    // on the buttons.
    BtnUpdate->OnClick.RemoveAllListeners();
    BtnClose->OnClick.RemoveAllListeners();
    BtnUpdate->OnClick.AddListener([this, link = data.AppLink] {
        if (openLink_ && !link.empty()) openLink_(link);
    });
    BtnClose->OnClick.AddListener([this, cancel = std::move(OnCancelUpdate)] {
        // Copied first because Hide leads to OnDisable, which removes this handler and the cancel
        // action it holds.
        auto action = cancel;
        Hide();
        if (action) action();
    });
}

void ApplicationUpdateDialogController::Hide() { SetActive(false); }

void ApplicationUpdateDialogController::OnDisable() {
    if (BtnUpdate) BtnUpdate->OnClick.RemoveAllListeners();
    if (BtnClose) BtnClose->OnClick.RemoveAllListeners();
}

}  // namespace pellino::app
