/*
 * Sends each press in the in-game menu to the callbacks that the game being played has registered.
 * Show stores the game and table type before the panel becomes visible, and the button handlers
 * read them later, so a press acts on the table of the last Show. Each handler hides the menu
 * first, so what it opens is not covered by it. Leaving splits on the table type: online and
 * private tables go through a confirmation, the others leave directly.
 */
#include "game/ui/GameMenuController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "game/services/GameServices.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::gameui {

using namespace engine;
using app::Game;
using app::GameType;

GameMenuController::GameMenuController(std::string name) : Node(std::move(name)) {}

void GameMenuController::OnLayoutLoaded(const nlohmann::json&) {
    BtnClose = &Bind<Button>(*this, "BtnClose");
    BtnSettings = &Bind<Button>(*this, "BtnSettings");
    BtnGameRule = &Bind<Button>(*this, "BtnGameRule");
    BtnExit = &Bind<Button>(*this, "BtnExit");
    BtnClose->OnClick.AddListener([this] { Hide(); });
    BtnSettings->OnClick.AddListener([this] {
        Hide();
        OpenSettings();
    });
    BtnGameRule->OnClick.AddListener([this] {
        Hide();
        if (const Actions* a = ActionsFor(_game); a && a->GameRules) a->GameRules();
    });
    BtnExit->OnClick.AddListener([this] {
        Hide();
        LeaveGame();
    });
}

std::unique_ptr<Node> GameMenuController::CloneSelf() const {
    auto copy = std::make_unique<GameMenuController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

// Replaces the whole set for that game: a callback left empty here also drops the one given
// earlier.
void GameMenuController::SetActions(Game game, Actions actions) { actions_[game] = std::move(actions); }

// The pointer leads into actions_ and is null while nothing is registered for that key. Game::NONE
// also maps to SNAKE_AND_LADDERS, so a set stored under a third key would not be found here.
const GameMenuController::Actions* GameMenuController::ActionsFor(Game game) const {
    // Everything that is not Ludo is played by the Snakes and Ladders controller.
    auto it = actions_.find(game == Game::LUDO ? Game::LUDO : Game::SNAKE_AND_LADDERS);
    return it == actions_.end() ? nullptr : &it->second;
}

void GameMenuController::Show(Game game, GameType gameType) {
    _game = game;
    _gameType = gameType;
    SetActive(true);
    SetAsLastSibling();
}

void GameMenuController::Hide() { SetActive(false); }

void GameMenuController::OpenSettings() {
    if (const Actions* a = ActionsFor(_game); a && a->OpenSettings) {
        a->OpenSettings();
        return;
    }
    // Both games share the scene's settings dialog.
    Node* root = this;
    while (root->Parent()) root = root->Parent();
    // The search starts at the root because the dialog may sit in any branch of the scene; with
    // several, the first one found opens.
    auto dialogs = root->FindAllOfType<wallet::SettingsDialogController>();
    if (dialogs.empty()) {
        spdlog::error("GameMenuController::OpenSettings::no settings dialog in the scene");
        return;
    }
    dialogs.front()->InitDialog();
}

void GameMenuController::LeaveGame() {
    const Actions* a = ActionsFor(_game);
    // GameType::NONE, the value before the first Show, counts as not online and takes the direct
    // way out.
    const bool online = _gameType == GameType::ONLINE || _gameType == GameType::PRIVATE;
    if (!online) {
        if (a && a->LeaveNow) a->LeaveNow();
        return;
    }
    std::function<void()> request = a ? a->RequestLeave : std::function<void()>{};
    // The server answers the leave request; only its answer takes the user to the lobby.
    game::GameServices::Confirm("Exit to Lobby", "Are you sure you want to leave the game?", "Yes", "No",
                                std::move(request));
}

}  // namespace pellino::gameui
