#include "lobby/online/SetupScreen.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "lobby/LobbyController.h"
#include "net/RpcController.h"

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

app::UserProfileModel StoredProfile() {
    if (!app::PreferenceManager::HasInstance()) return {};
    return app::PreferenceManager::GetUserProfile().value_or(app::UserProfileModel{});
}

void ShowBalanceButton(engine::Button& coin, engine::Button& funCoin, app::PlayType playType,
                       const app::UserProfileModel& profile) {
    coin.SetActive(false);
    funCoin.SetActive(false);
    engine::Button& shown = playType == app::PlayType::FUN ? funCoin : coin;
    const double balance = playType == app::PlayType::FUN ? profile.FunCoins : profile.Coins;
    if (auto* text = dynamic_cast<engine::Text*>(shown.ChildAt(0))) text->SetText(LobbyController::BalanceText(balance));
    shown.SetActive(true);
}

void RequestProfile(std::function<void(const app::UserProfileModel&)> onProfile) {
    auto* rpc = net::RpcController::TryInstance();
    const auto userId = StoredProfile().UserId.value_or("");
    if (!rpc || userId.empty()) return;
    rpc->GetUserData(userId, std::move(onProfile));
}

void ShowChipOfPlayType(engine::Node& item, app::PlayType playType) {
    const char* sprite = playType == app::PlayType::FUN ? "Lobby/coin_fun" : "Lobby/coin_cash";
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

}  // namespace pellino::lobby::setup_screen
