#include "lobby/setup/DeviceGameSettingsController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Toggle.h"
#include "game/services/GameServices.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::lobby {

using namespace engine;
using app::PreferenceManager;

namespace {

constexpr const char* kNoInternet = "Please check internet connection!";
constexpr const char* kNotStored = "The game could not be saved on this device. Please try again.";

void Toast(const std::string& message) {
    if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().ShowToast(message, true);
    else spdlog::warn("{}", message);
}

// The scene root above a node: the screens it opens are its siblings or theirs.
Node& SceneTop(Node& n) {
    Node* top = &n;
    while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
    return *top;
}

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
    BindParts();
}

void DeviceGameSettingsController::CopySetupStateTo(DeviceGameSettingsController& copy) const {
    CopyNodeStateTo(copy);
    copy.hooks_ = hooks_;
}

void DeviceGameSettingsController::InitDialog(app::Game game) {
    Game = game;
    const bool snakes = game == app::Game::SNAKE_AND_LADDERS;
    Ludo->SetActive(!snakes);
    SnakesAndLadders->SetActive(snakes);
    spdlog::info("GAME::{}", app::EnumToString(game));
    SetAsLastSibling();
    SetActive(true);
    userProfile = PreferenceManager::HasInstance() ? PreferenceManager::GetUserProfile().value_or(app::UserProfileModel{})
                                                   : app::UserProfileModel{};
    tableInfo = app::TableInfoModel{};
    tableInfo.game = game;
    ResetFields();
    InitListner();
}

void DeviceGameSettingsController::HideDialog() { SetActive(false); }

void DeviceGameSettingsController::InitListner() {
    RemoveListeners();
    BtnBack->OnClick.AddListener([this] {
        if (PreferenceManager::HasInstance()) {
            PreferenceManager::ResetGameType();
            PreferenceManager::ResetGame();
        }
        HideDialog();
    });
    BtnLike->OnClick.AddListener([] {
        if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().LikeApp();
    });
    BtnRule->OnClick.AddListener([this] { OpenRules(); });
    BtnSettings->OnClick.AddListener([this] { OpenSettings(); });
    const std::pair<Toggle*, int> players[] = {{ToggleTwoPlayers, 2}, {ToggleThreePlayers, 3}, {ToggleFourPlayers, 4}};
    for (auto [toggle, count] : players) {
        toggle->OnValueChanged.AddListener([this, count](bool on) {
            if (on) OnPlayersToggled(count);
        });
    }
    BtnStart->OnClick.AddListener([this] { StartGame(); });
    AddListeners();
}

void DeviceGameSettingsController::RemoveListeners() {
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
    if (!PreferenceManager::HasInstance() || !StoreDeviceGameChoice(Choice(), userId)) {
        Toast(kNotStored);
        return false;
    }
    game::GameServices::Load(std::string(app::Constant::SCENE_GAME));
    return true;
}

std::string DeviceGameSettingsController::RulesUrl(std::string_view gameRuleUrl, app::Game game) {
    return std::string(gameRuleUrl) + "?" + std::string(app::EnumToString(game));
}

void DeviceGameSettingsController::OpenRules() {
    if (!game::GameServices::InternetAvailable()) {
        Toast(kNoInternet);
        return;
    }
    const auto contact = PreferenceManager::HasInstance() ? PreferenceManager::GetContactUsData() : app::ContactModel{};
    const std::string url = RulesUrl(contact.GameRuleUrl.value_or(""), Game);
    if (hooks_.OpenBrowser) hooks_.OpenBrowser(url, "Game Rules");
    else spdlog::warn("{}: no browser to open {}", Name(), url);
}

void DeviceGameSettingsController::OpenSettings() {
    Node& top = SceneTop(*this);
    auto* dialog = TryBind<wallet::SettingsDialogController>(top, "SettingsDialog");
    if (!dialog) {
        // A scene without its own settings dialog gets one beside this screen.
        auto* scenes = SceneManager::TryInstance();
        dialog = scenes ? scenes->InstantiateAs<wallet::SettingsDialogController>("Settings/SettingsDialog", top) : nullptr;
    }
    if (!dialog) {
        spdlog::error("{}: no settings dialog", Name());
        return;
    }
    dialog->InitDialog();
}

}  // namespace pellino::lobby
