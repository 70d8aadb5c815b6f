#pragma once
// GameMenuController: the in-game menu (close, settings, game rules, exit).
//
// The menu knows nothing of the game libraries: the controller of each game hands in
// what settings, rules and leaving mean for it (SetActions). Show picks the actions of
// the game being played (LUDO, otherwise SNAKE_AND_LADDERS). Settings opens the settings
// dialog of the scene unless the game gives its own action.
//
// Exit: games on the device leave at once (LeaveNow); online and private tables ask
// "Exit to Lobby" first and on "Yes" call RequestLeave (the game controller raises the
// leave request; the server's answer takes the user to the lobby).
#include <functional>
#include <map>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "engine/Node.h"

namespace pellino::engine {
class Button;
}

namespace pellino::gameui {

class GameMenuController : public engine::Node {
public:
    struct Actions {
        std::function<void()> OpenSettings;  // empty: the scene's settings dialog
        std::function<void()> GameRules;     // rules page of that game (it tests the internet itself)
        std::function<void()> LeaveNow;      // COMPUTER / LOCAL: leave at once (LeavePlayerResponse)
        std::function<void()> RequestLeave;  // ONLINE / PRIVATE after "Yes": raise GAME_LEAVE_REQUEST
    };

    explicit GameMenuController(std::string name = "GameMenuController");
    std::string_view TypeName() const override { return "GameMenuController"; }

    void SetActions(app::Game game, Actions actions);

    // Stores the table's game and type, shows the menu in front of its siblings.
    void Show(app::Game game, app::GameType gameType);
    void Hide();
    // The game's own settings action, or else the settings dialog of the scene.
    void OpenSettings();
    // Leaves at once on the device; asks first on online tables.
    void LeaveGame();

    app::Game CurrentGame() const { return _game; }
    app::GameType CurrentGameType() const { return _gameType; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    const Actions* ActionsFor(app::Game game) const;

    engine::Button* BtnClose = nullptr;
    engine::Button* BtnSettings = nullptr;
    engine::Button* BtnGameRule = nullptr;
    engine::Button* BtnExit = nullptr;
    app::GameType _gameType = app::GameType::NONE;
    app::Game _game = app::Game::NONE;
    std::map<app::Game, Actions> actions_;
};

}  // namespace pellino::gameui
