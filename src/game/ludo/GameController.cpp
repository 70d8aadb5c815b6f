/*
 * Decides which of two game roots runs: it hides both, then shows and starts the one the table
 * names. Start falls back to the stored table only when no table was chosen before, so a table
 * passed in earlier wins. Ludo is started directly, while the other game needs a starter installed
 * before the choice is made.
 */
#include "game/ludo/GameController.h"

#include <spdlog/spdlog.h>

#include "app/PreferenceManager.h"
#include "game/ludo/LGameController.h"

namespace pellino::ludo {

namespace {
// Built on first use and shared by all controllers, so a starter can be installed before any
// controller exists.
GameController::Starter& SnakesStarter() {
    static GameController::Starter starter;
    return starter;
}
}  // namespace

GameController::GameController(std::string name) : Node(std::move(name)) {}

void GameController::SetSnakesStarter(Starter starter) { SnakesStarter() = std::move(starter); }

void GameController::OnLayoutLoaded(const nlohmann::json&) {
    Ludo = FindChild("Ludo");
    SnakeAndLadders = FindChild("SnakeAndLadders");
}

void GameController::Start() {
    if (!chosen_) ChooseGame();
}

void GameController::ChooseGame() {
    if (!app::PreferenceManager::HasInstance()) {
        spdlog::warn("GameController::no stored game settings");
        if (Ludo) Ludo->SetActive(false);
        if (SnakeAndLadders) SnakeAndLadders->SetActive(false);
        return;
    }
    // With no stored table a default one is used, and its settings are written back to the
    // preferences.
    const auto table = app::PreferenceManager::GetTableInfo().value_or(app::TableInfoModel{});
    app::PreferenceManager::SetGameType(table.gameType);
    app::PreferenceManager::SetGame(table.game);
    app::PreferenceManager::SetPlayType(table.playType);
    ChooseGame(table);
}

void GameController::ChooseGame(const app::TableInfoModel& table) {
    spdlog::info("GameController");
    chosen_ = true;
    if (Ludo) Ludo->SetActive(false);
    if (SnakeAndLadders) SnakeAndLadders->SetActive(false);
    if (table.game == app::Game::SNAKE_AND_LADDERS) {
        if (SnakeAndLadders) {
            SnakeAndLadders->SetActive(true);
            if (SnakesStarter()) SnakesStarter()(*SnakeAndLadders);
        }
    } else if (table.game == app::Game::LUDO) {
        // A Ludo child of another type stays hidden.
        if (auto* ludo = dynamic_cast<LGameController*>(Ludo)) {
            ludo->SetActive(true);
            ludo->StartGame();
        }
    } else {
        spdlog::warn("Invalid Game!");
    }
}

}  // namespace pellino::ludo
