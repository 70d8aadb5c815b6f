/*
 * Asks for a play type with two toggles and gives the answer to the handler of this opening.
 * InitDialog stores the game and type and attaches the listeners; a choice or a button press leads
 * to HideDialog, and the deactivation runs OnDisable, which cleans up. OnLayoutLoaded must have
 * run before InitDialog, which uses the part pointers unchecked.
 */
#include "lobby/GamePlayTypeDialogController.h"

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"

namespace pellino::lobby {

using namespace engine;

GamePlayTypeDialogController::GamePlayTypeDialogController(std::string name) : Node(std::move(name)) {}

void GamePlayTypeDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "BtnClose");
    ToggleCash = &Bind<Toggle>(*this, "ToggleCash");
    ToggleFun = &Bind<Toggle>(*this, "ToggleFun");
}

std::unique_ptr<Node> GamePlayTypeDialogController::CloneSelf() const {
    auto copy = std::make_unique<GamePlayTypeDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void GamePlayTypeDialogController::InitDialog(app::GameType type, app::Game chosen, Handler handler) {
    SetAsLastSibling();
    SetActive(true);
    // Opening again while still open would otherwise leave two sets of listeners on the controls.
    RemoveHandlers();
    ToggleCash->SetIsOnWithoutNotify(false);
    ToggleFun->SetIsOnWithoutNotify(false);
    gameType = type;
    game = chosen;
    OnResPlayType = std::move(handler);
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    ToggleCash->OnValueChanged.AddListener([this](bool on) {
        if (on) Choose(app::PlayType::CASH);
    });
    ToggleFun->OnValueChanged.AddListener([this](bool on) {
        if (on) Choose(app::PlayType::FUN);
    });
}

void GamePlayTypeDialogController::Choose(app::PlayType playType) {
    // The handler may open a screen that shows over this one: hide first, then hand over.
    Handler handler = std::move(OnResPlayType);
    const app::Game chosenGame = game;
    const app::GameType chosenType = gameType;
    // Hiding runs OnDisable, which empties OnResPlayType; the local handler moved out above
    // survives it and can still be called.
    HideDialog();
    if (handler) handler(playType, chosenGame, chosenType);
}

void GamePlayTypeDialogController::HideDialog() { SetActive(false); }

void GamePlayTypeDialogController::RemoveHandlers() {
    // The null checks let this run on a node whose parts are not bound yet.
    for (Button* b : {BtnOff, BtnClose})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleCash, ToggleFun})
        if (t) t->OnValueChanged.RemoveAllListeners();
}

void GamePlayTypeDialogController::OnDisable() {
    RemoveHandlers();
    if (ToggleCash) ToggleCash->SetIsOnWithoutNotify(false);
    if (ToggleFun) ToggleFun->SetIsOnWithoutNotify(false);
    OnResPlayType = nullptr;
}

}  // namespace pellino::lobby
