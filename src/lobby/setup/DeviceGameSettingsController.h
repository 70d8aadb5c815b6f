#pragma once
// DeviceGameSettingsController: what the two set-up screens of games on the device share.
//
// Both screens are opened by the lobby for the chosen game with InitDialog(Game): the
// game's artwork is shown, the screen comes to the front, the stored profile is read, a
// fresh settings record is made and the fields are reset (the screen's own ResetFields),
// then the listeners are attached; they are removed again when the screen hides.
//
// Buttons: BtnBack resets the stored game type and game and hides the screen; BtnLike is the
// application's "like" link; BtnRule shows a toast without a network and otherwise opens the
// rules page (the contact record's GameRuleUrl, "?" and the game's name) in the browser;
// BtnSettings opens the scene's settings dialog. ToggleTwoPlayers, ToggleThreePlayers and
// ToggleFourPlayers are an exclusive group. BtnStart stores the record and the seat list,
// switches offline mode on and loads the game scene; when the records cannot be stored a
// toast says so and the screen stays (the game scene would start the game stored before).
//
// Parts bound by name: Ludo, SnakesAndLadders (artworks), BtnBack, BtnLike, BtnRule,
// BtnSettings, ToggleTwoPlayers, ToggleThreePlayers, ToggleFourPlayers, BtnStart.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Node.h"
#include "lobby/setup/DeviceGameSetup.h"

namespace pellino::engine {
class Button;
class Toggle;
}  // namespace pellino::engine

namespace pellino::lobby {

class DeviceGameSettingsController : public engine::Node {
public:
    struct Hooks {
        // The in-app browser: an address and a title.
        std::function<void(const std::string& url, const std::string& title)> OpenBrowser;
    };

    explicit DeviceGameSettingsController(std::string name);

    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    void InitDialog(app::Game Game);
    void HideDialog();
    virtual void ResetFields() = 0;
    void InitListner();

    app::Game GetGame() const { return Game; }
    // The record as the toggles have set it so far.
    const app::TableInfoModel& TableInfo() const { return tableInfo; }
    // The choice the screen shows now (the toggle that is on, the colour, the names).
    virtual DeviceGameChoice Choice() const = 0;
    // BtnStart: store the records and load the game scene. False (toast shown, screen kept)
    // when they could not be stored.
    bool StartGame();

    // The player toggle of a count (2, 3 or 4).
    engine::Toggle& PlayersToggle(int players) const;

    // The rules page address of a game: GameRuleUrl + "?" + the game's name.
    static std::string RulesUrl(std::string_view gameRuleUrl, app::Game game);

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    // The screen's own parts and listeners.
    virtual void BindParts() = 0;
    virtual void AddListeners() = 0;
    virtual void RemoveOwnListeners() = 0;
    void OnDisable() override;

    // Players of the toggle that is on; 0 when none is.
    int PlayersOn() const;
    void SetPlayersToggle(int players);
    void CopySetupStateTo(DeviceGameSettingsController& copy) const;

    app::Game Game = app::Game::LUDO;
    app::TableInfoModel tableInfo;
    app::UserProfileModel userProfile;

    engine::Node* Ludo = nullptr;
    engine::Node* SnakesAndLadders = nullptr;
    engine::Button* BtnBack = nullptr;
    engine::Button* BtnLike = nullptr;
    engine::Button* BtnRule = nullptr;
    engine::Button* BtnSettings = nullptr;
    engine::Toggle* ToggleTwoPlayers = nullptr;
    engine::Toggle* ToggleThreePlayers = nullptr;
    engine::Toggle* ToggleFourPlayers = nullptr;
    engine::Button* BtnStart = nullptr;

private:
    void RemoveListeners();
    virtual void OnPlayersToggled(int players) = 0;

    Hooks hooks_;
    std::uint64_t backKey_ = 0;  // the back key while shown
};

}  // namespace pellino::lobby
