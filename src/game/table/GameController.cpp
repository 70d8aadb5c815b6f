/*
 * Decides which of two game roots runs on the screen. OnLayoutLoaded looks the roots up by name,
 * Start picks a game from the stored record, and the overload taking a record does the actual
 * switching. A caller that passes its own record before Start runs takes precedence, because
 * chosen_ is then already set.
 */
#include "game/table/GameController.h"

#include <spdlog/spdlog.h>

#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"
#include "game/table/LBaseGameController.h"

namespace pellino::table {

GameController::GameController(std::string name) : Node(std::move(name)) {}

void GameController::OnLayoutLoaded(const nlohmann::json&) {
    Ludo = FindChild("Ludo");
    SnakeAndLadders = FindChild("SnakeAndLadders");
}

void GameController::Start() {
    if (!chosen_) ChooseGame();
}

void GameController::ChooseGame() {
    // Without preferences both roots stay hidden and chosen_ stays false.
    if (!game::GameServices::PreferencesPresent("the game settings")) {
        if (Ludo) Ludo->SetActive(false);
        if (SnakeAndLadders) SnakeAndLadders->SetActive(false);
        return;
    }
    const auto table = app::PreferenceManager::GetTableInfo().value_or(app::TableInfoModel{});
    app::PreferenceManager::SetGameType(table.gameType);
    app::PreferenceManager::SetGame(table.game);
    app::PreferenceManager::SetPlayType(table.playType);
    ChooseGame(table);
}

void GameController::ChooseGame(const app::TableInfoModel& table) {
    spdlog::info("GameController");
    chosen_ = true;
    // Both roots are switched off first, so an unknown game leaves neither showing.
    if (Ludo) Ludo->SetActive(false);
    if (SnakeAndLadders) SnakeAndLadders->SetActive(false);
    engine::Node* root = table.game == app::Game::SNAKE_AND_LADDERS ? SnakeAndLadders
                         : table.game == app::Game::LUDO             ? Ludo
                                                                     : nullptr;
    if (root) {
        // The root is made active before StartGame, which starts routines on it.
        root->SetActive(true);
        if (auto* game = dynamic_cast<LBaseGameController*>(root)) game->StartGame();
        else spdlog::error("GameController::{} is not a game controller", root->Name());
    } else {
        spdlog::warn("Invalid Game!");
    }
}

}  // namespace pellino::table
