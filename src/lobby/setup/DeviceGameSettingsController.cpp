/*
 * Runs the shared part of a set-up screen's life: the layout binds the parts, InitDialog fills and
 * shows the screen, and StartGame stores the choice and loads the game scene. The derived screen
 * supplies its own parts, listeners, reset and Choice, which are called at fixed points in that
 * order. Listeners live only while the screen is shown, since OnDisable takes them off and
 * InitListner puts them back.
 */
#include "lobby/setup/DeviceGameSettingsController.h"

#include <nlohmann/json.hpp>

#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/BackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"
#include "game/services/GameServices.h"
#include "lobby/online/SetupScreen.h"

namespace pellino::lobby {

using namespace engine;
using app::PreferenceManager;
namespace ss = setup_screen;

namespace {

constexpr const char* kNotStored = "The game could not be saved on this device. Please try again.";

}  // namespace

DeviceGameSettingsController::DeviceGameSettingsController(std::string name) : Node(std::move(name)) {}

void DeviceGameSettingsController::OnLayoutLoaded(const nlohmann::json&) {
    Ludo = &Bind<Node>(*this, "Ludo");
    SnakesAndLadders = &Bind<Node>(*this, "SnakesAndLadders");
    BtnBack = &Bind<Button>(*this, "BtnBack");
    BtnLike = &Bind<Button>(*this, "BtnLike");
    BtnRule = &Bind<Button>(*this, "BtnRule");
    BtnSettings = &Bind<Button>(*this, "BtnSettings");
    ToggleTwoPlayers = &Bind<Toggle>(*this, "ToggleTwoPlayers");
    ToggleThreePlayers = &Bind<Toggle>(*this, "ToggleThreePlayers");
    ToggleFourPlayers = &Bind<Toggle>(*this, "ToggleFourPlayers");
    BtnStart = &Bind<Button>(*this, "BtnStart");
    // Comes last, so that a screen's own binding can already use the shared parts.
    BindParts();
}

void DeviceGameSettingsController::CopySetupStateTo(DeviceGameSettingsController& copy) const {
    CopyNodeStateTo(copy);
    copy.hooks_ = hooks_;
}

void DeviceGameSettingsController::InitDialog(app::Game game) {
    Game = game;
    ss::ShowGameArt(*Ludo, *SnakesAndLadders, game);
    SetAsLastSibling();
    SetActive(true);
    userProfile = ss::StoredProfile();
    tableInfo = app::TableInfoModel{};
    tableInfo.game = game;
    // Reset before the listeners below are attached, so the values it sets are not taken by them
    // for the player's taps.
    ResetFields();
    InitListner();
}

void DeviceGameSettingsController::HideDialog() { SetActive(false); }

void DeviceGameSettingsController::InitListner() {
    // Opening a screen that is already shown would otherwise attach each handler twice, and one
    // tap on BtnStart would start the game twice.
    RemoveListeners();
    BtnBack->OnClick.AddListener([this] { ss::LeaveScreen(*this, false); });
    // The member Game is passed, not a copy, because the buttons read it when tapped and so need a
    // variable that outlives this call.
    ss::ListenToToolButtons(*BtnLike, *BtnRule, *BtnSettings, *this, Game, hooks_.OpenBrowser);
    ss::OnSeatsChosen({{ToggleTwoPlayers, 2}, {ToggleThreePlayers, 3}, {ToggleFourPlayers, 4}},
                      [this](int count) { OnPlayersToggled(count); });
    BtnStart->OnClick.AddListener([this] { StartGame(); });
    AddListeners();
    backKey_ = app::BackKey::Add(*this, *BtnBack);
}

void DeviceGameSettingsController::RemoveListeners() {
    app::BackKey::Remove(backKey_);
    // The null checks let the shared parts be skipped when the screen is disabled before its
    // layout has bound them.
    for (Button* b : {BtnBack, BtnLike, BtnRule, BtnSettings, BtnStart})
        if (b) b->OnClick.RemoveAllListeners();
    for (Toggle* t : {ToggleTwoPlayers, ToggleThreePlayers, ToggleFourPlayers})
        if (t) t->OnValueChanged.RemoveAllListeners();
    RemoveOwnListeners();
}

void DeviceGameSettingsController::OnDisable() { RemoveListeners(); }

int DeviceGameSettingsController::PlayersOn() const {
    if (ToggleTwoPlayers->IsOn()) return 2;
    if (ToggleThreePlayers->IsOn()) return 3;
    if (ToggleFourPlayers->IsOn()) return 4;
    return 0;
}

Toggle& DeviceGameSettingsController::PlayersToggle(int players) const {
    // Any count other than 3 or 4 falls to the two-player toggle, so 0 gives that one as well.
    return players == 4 ? *ToggleFourPlayers : players == 3 ? *ToggleThreePlayers : *ToggleTwoPlayers;
}

void DeviceGameSettingsController::SetPlayersToggle(int players) {
    // The one turned on first: in the group it switches the others off.
    Toggle* on = &PlayersToggle(players);
    on->SetIsOn(true);
    for (Toggle* t : {ToggleTwoPlayers, ToggleThreePlayers, ToggleFourPlayers})
        if (t != on) t->SetIsOn(false);
}

bool DeviceGameSettingsController::StartGame() {
    // The seats belong to the profile read when the screen opened (the offline guest's "1" without one).
    const std::string userId = userProfile.UserId.value_or(app::UserProfileModel{}.UserId.value_or("1"));
    // The records are built from Choice(), not taken straight from tableInfo. The scene is loaded
    // only after both are stored, since it would otherwise start from older ones.
    if (!PreferenceManager::HasInstance() || !StoreDeviceGameChoice(Choice(), userId)) {
        ss::Toast(kNotStored);
        return false;
    }
    game::GameServices::Load(std::string(app::Constant::SCENE_GAME));
    return true;
}

std::string DeviceGameSettingsController::RulesUrl(std::string_view gameRuleUrl, app::Game game) {
    return ss::RulesUrl(gameRuleUrl, game);
}

}  // namespace pellino::lobby
