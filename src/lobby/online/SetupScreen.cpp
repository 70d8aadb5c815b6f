/*
 * Holds the steps that the set-up screens share: showing balance and artwork, wiring toggles and
 * tool buttons, and asking the server for profile and bets. The functions keep no state; they act
 * on the widgets and records passed in. Managers that may be absent are looked up on each call,
 * and a missing one leads to a log line, a default value or no action. Server answers come through
 * the callback given, which is not called when the request could not be sent.
 */
#include "lobby/online/SetupScreen.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/SceneManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "lobby/LobbyController.h"
#include "game/services/GameServices.h"
#include "net/RpcController.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::lobby::setup_screen {

void Toast(std::string_view message) {
    if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().ShowToast(std::string(message), true);
    else spdlog::warn("{}", message);
}

void ShowLoader(std::string_view text) {
    if (auto* d = app::ApplicationDialogManager::TryInstance()) d->ShowLoader(std::string(text));
}

void HideDataLoader() {
    if (auto* d = app::ApplicationDialogManager::TryInstance()) d->HideDataLoader();
}

// With no preference manager or no stored profile the result is a default profile, so callers need
// no special case; a missing user id shows as an empty optional.
app::UserProfileModel StoredProfile() {
    if (!app::PreferenceManager::HasInstance()) return {};
    return app::PreferenceManager::GetUserProfile().value_or(app::UserProfileModel{});
}

void ShowBalanceButton(engine::Button& coin, engine::Button& funCoin, app::PlayType playType,
                       const app::UserProfileModel& profile) {
    // Both go off first, so a screen reopened with another play type does not keep the earlier
    // button beside the new one.
    coin.SetActive(false);
    funCoin.SetActive(false);
    engine::Button& shown = playType == app::PlayType::FUN ? funCoin : coin;
    const double balance = playType == app::PlayType::FUN ? profile.FunCoins : profile.Coins;
    // The amount is written into the first child of the button. When that child is not a text, the
    // button still appears with the label it had.
    if (auto* text = dynamic_cast<engine::Text*>(shown.ChildAt(0))) text->SetText(LobbyController::BalanceText(balance));
    shown.SetActive(true);
}

void RequestProfile(std::function<void(const app::UserProfileModel&)> onProfile) {
    auto* rpc = net::RpcController::TryInstance();
    const auto userId = StoredProfile().UserId.value_or("");
    // Without a connection or a user id there is no request and the callback never runs, so a
    // caller should show the stored profile as well and not wait for this one.
    if (!rpc || userId.empty()) return;
    rpc->GetUserData(userId, std::move(onProfile));
}

void ShowChipOfPlayType(engine::Node& item, app::PlayType playType) {
    const char* sprite = playType == app::PlayType::FUN ? "Lobby/coin_fun" : "Lobby/coin_cash";
    // Searches the whole subtree by name, so the chip may sit at any depth inside the item.
    item.VisitDepthFirst([sprite](engine::Node& n) {
        if (n.Name() != "Coin") return;
        if (auto* image = dynamic_cast<engine::Image*>(&n)) image->SetSprite(std::string_view(sprite));
    });
}

engine::Node& SceneTop(engine::Node& n) {
    engine::Node* top = &n;
    while (top->Parent() && top->Parent()->Parent()) top = top->Parent();
    return *top;
}

bool ShowGameArt(engine::Node& ludo, engine::Node& snakes, app::Game game) {
    const bool isSnakes = game == app::Game::SNAKE_AND_LADDERS;
    ludo.SetActive(!isSnakes);
    snakes.SetActive(isSnakes);
    spdlog::info("GAME::{}", app::EnumToString(game));
    return isSnakes;
}

app::TableInfoModel FreshRecord(app::Game game, app::PlayType playType) {
    app::TableInfoModel record{};
    record.game = game;
    record.playType = playType;
    return record;
}

// The first goes on before the others go off, so there is no moment with all of them off. Order in
// the list decides the default: {two, three, four} leaves two players chosen.
void TurnOnFirst(std::initializer_list<engine::Toggle*> toggles) {
    bool first = true;
    for (engine::Toggle* t : toggles) {
        t->SetIsOn(first);
        first = false;
    }
}

void OnSeatsChosen(std::initializer_list<std::pair<engine::Toggle*, int>> toggles, std::function<void(int)> chosen) {
    for (auto [toggle, seats] : toggles) {
        toggle->OnValueChanged.AddListener([chosen, seats](bool on) {
            // Choosing another toggle switches one off and one on. Reacting to the one going on
            // gives a single call per choice: from 2 to 3 seats calls chosen(3) once.
            if (on) chosen(seats);
        });
    }
}

void OnModeChosen(engine::Toggle& classic, engine::Toggle& oneGoti, engine::Toggle& twoGoti,
                  std::function<void(app::GameMode)> chosen) {
    const std::pair<engine::Toggle*, app::GameMode> modes[] = {
        {&classic, app::GameMode::CLASSIC}, {&oneGoti, app::GameMode::QUICK}, {&twoGoti, app::GameMode::TWOGOTI}};
    for (auto [toggle, mode] : modes) {
        toggle->OnValueChanged.AddListener([chosen, mode](bool on) {
            if (on) chosen(mode);
        });
    }
}

// Copies just the fields that the screen's controls reset. Game, play type and the lobby and room
// names stay as the caller's record has them.
void TakeFreshFields(app::TableInfoModel& record, const app::TableInfoModel& fresh) {
    record.gameType = fresh.gameType;
    record.gameMode = fresh.gameMode;
    record.BetAmount = fresh.BetAmount;
    record.pinColor = fresh.pinColor;
    record.MaxPlayer = fresh.MaxPlayer;
}

void LeaveScreen(engine::Node& screen, bool hideDataLoader) {
    if (app::PreferenceManager::HasInstance()) {
        // The stored game and game type are dropped on leaving, so a choice that was given up does
        // not linger in the preferences.
        app::PreferenceManager::ResetGameType();
        app::PreferenceManager::ResetGame();
    }
    if (hideDataLoader) HideDataLoader();
    // Hiding comes last because it can run the screen's OnDisable, which for the private screen
    // removes the very click listener this call came from.
    screen.SetActive(false);
}

void ListenToToolButtons(engine::Button& like, engine::Button& rule, engine::Button& settings, engine::Node& screen,
                         const app::Game& game, const OpenBrowserFn& openBrowser) {
    like.OnClick.AddListener([] {
        if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().LikeApp();
    });
    // Screen, game and browser function are captured by reference, so all three must outlive the
    // listeners; a temporary passed for one of them would dangle. In return, a click uses the game
    // as it is at that moment, not as it was when the buttons were wired.
    rule.OnClick.AddListener([&screen, &game, &openBrowser] { OpenRules(screen, game, openBrowser); });
    settings.OnClick.AddListener([&screen] { OpenSettings(screen); });
}

std::string RulesUrl(std::string_view gameRuleUrl, app::Game game) {
    // The game goes in as the bare query text, without a key: LUDO adds "?LUDO" to the address.
    return std::string(gameRuleUrl) + "?" + std::string(app::EnumToString(game));
}

void OpenRules(const engine::Node& screen, app::Game game, const OpenBrowserFn& openBrowser) {
    if (!game::GameServices::InternetAvailable()) {
        Toast(kNoInternet);
        return;
    }
    const auto contact = app::PreferenceManager::HasInstance() ? app::PreferenceManager::GetContactUsData()
                                                               : app::ContactModel{};
    const std::string url = RulesUrl(contact.GameRuleUrl.value_or(""), game);
    if (openBrowser) openBrowser(url, "Game Rules");
    else spdlog::warn("{}: no browser to open {}", screen.Name(), url);
}

void OpenSettings(engine::Node& screen) {
    engine::Node& top = SceneTop(screen);
    // A dialog already in the scene is used again. One created below goes under the same top node,
    // where the next call can look for it.
    auto* dialog = engine::TryBind<wallet::SettingsDialogController>(top, "SettingsDialog");
    if (!dialog) {
        // A scene without its own settings dialog gets one beside the screen.
        auto* scenes = engine::SceneManager::TryInstance();
        dialog = scenes ? scenes->InstantiateAs<wallet::SettingsDialogController>("Settings/SettingsDialog", top) : nullptr;
    }
    if (!dialog) {
        spdlog::error("{}: no settings dialog", screen.Name());
        return;
    }
    dialog->InitDialog();
}

void RequestBetList(const engine::Node& screen, const std::string& lobbyName,
                    std::function<void(const std::vector<net::OnlineGameBetResModel>&)> onBets) {
    auto* rpc = net::RpcController::TryInstance();
    if (!rpc) {
        spdlog::warn("{}: no server connection for the bet list of {}", screen.Name(), lobbyName);
        return;
    }
    net::OnlineGameBetReqModel request;
    // The id goes along as stored, possibly absent; unlike RequestProfile, this request is sent
    // without one too.
    request.UserId = StoredProfile().UserId;
    request.Lobby = lobbyName;
    rpc->GetOnlineGameBetlist(request, std::move(onBets));
}

}  // namespace pellino::lobby::setup_screen
