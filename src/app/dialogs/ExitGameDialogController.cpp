/*
 * Asks whether to leave and passes a confirmed answer to the engine as a quit request. Its
 * handlers are attached once, when the layout is loaded, and stay through every hide, so
 * InitDialog only has to activate the dialog and move it in front of its siblings.
 */
#include "app/dialogs/ExitGameDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"

namespace pellino::app {

using namespace engine;

ExitGameDialogController::ExitGameDialogController(std::string name) : Node(std::move(name)) {}

void ExitGameDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnConfirm = &Bind<Button>(*this, "BtnConfirm");
    BtnCancel = &Bind<Button>(*this, "BtnCancel");
    BtnConfirm->OnClick.AddListener([] {
        Engine::Instance().RequestQuit();
    });
    BtnCancel->OnClick.AddListener([this] { Hide(); });
}

std::unique_ptr<Node> ExitGameDialogController::CloneSelf() const {
    auto copy = std::make_unique<ExitGameDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void ExitGameDialogController::InitDialog() {
    SetActive(true);
    SetAsLastSibling();
}

void ExitGameDialogController::Hide() { SetActive(false); }

}  // namespace pellino::app
