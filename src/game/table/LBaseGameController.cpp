#include "game/table/LBaseGameController.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "game/table/LPlayerController.h"
#include "engine/widgets/Text.h"
#include "game/table/LPlayerPositionController.h"
#include "game/rules/SeatOrder.h"
#include "game/services/GameServices.h"
#include "game/table/ResultBanner.h"

#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameStartController.h"
#include "game/ui/YourTurnItem.h"
#include "game/ui/GameWinDialogController.h"

namespace pellino::table {

LBaseGameController::LBaseGameController(std::string name) : Node(std::move(name)) {
    // Dice-panel backgrounds per pin colour: lighter tints of the board colours.
    BoardColors = {engine::Color::Hex("#F3C6C7"), engine::Color::Hex("#BFE8D0"), engine::Color::Hex("#FCF0B4"),
                   engine::Color::Hex("#C2E3F8")};
}

LBaseGameController::~LBaseGameController() = default;

void LBaseGameController::StartGame() {
    DisplayVersion();
    tableInfo = app::TableInfoModel{};
    // The application's blocking loader (shown while the game was being opened), not the game's own
    // synchronisation overlay, which only online resynchronisation shows and the pawn sort hides.
    game::GameServices::HideLoader();
}

void LBaseGameController::SetGameMaxPlayers(int MaxPlayer) {
    PlayerPositionTransform.clear();
    for (int slot : pellino::rules::GameSlots(MaxPlayer))
        if (slot < static_cast<int>(PlayerPositions.size()))
            PlayerPositionTransform.push_back(PlayerPositions[static_cast<std::size_t>(slot)]);
}

std::vector<LPlayerController*> LBaseGameController::GetPlayers() const {
    std::vector<LPlayerController*> out;
    for (LPlayerController* s : GamePlayers)
        if (s->IsPlayer()) out.push_back(s);
    std::stable_sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Position() < b->Position(); });
    return out;
}

std::vector<LPlayerController*> LBaseGameController::GetActivePlayers() const {
    std::vector<LPlayerController*> out;
    for (LPlayerController* s : GetPlayers())
        if (s->State() == app::PlayerState::ACTIVE) out.push_back(s);
    return out;
}

LPlayerController* LBaseGameController::GetPlayer(const std::string& UserId, int Pos) const {
    for (LPlayerController* s : GamePlayers) {
        if (!UserId.empty()) {
            if (s->IsPlayer() && s->UserId() == UserId) return s;
        } else if (Pos >= 0 && s->Position() == Pos) {
            return s;
        }
    }
    return nullptr;
}

LPlayerController* LBaseGameController::GetMePlayer() const {
    const std::string me = DeviceUserId();
    return me.empty() ? nullptr : GetPlayer(me);
}

void LBaseGameController::DisplayVersion() {
    if (clock_.IsRunning()) clock_.Stop();
    if (TxtAppVersion && EnableAppVersion) {
        TxtAppVersion->SetActive(true);
        clock_ = StartRoutine(VersionClock());
    } else if (TxtAppVersion) {
        TxtAppVersion->SetActive(false);
    }
}

engine::Routine LBaseGameController::VersionClock() {
    while (true) {
        if (TxtAppVersion) {
            const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm tm{};
            localtime_r(&now, &tm);
            char date[32];
            std::strftime(date, sizeof date, "%m/%d/%y %I:%M:%S", &tm);
            TxtAppVersion->SetText(fmt::format("Date :{} Version :{}", date, app::ApplicationManager::GetAppVersion()));
        }
        co_await engine::WaitRealtime(1.0f);
    }
}

void LBaseGameController::ShowToastMessage(const MsgModel& data) {
    if (data.MsgType == "Flash") ShowToast(data.Msg, true);
    else ShowWaitingToast(data.Msg, 0);
}

engine::Color LBaseGameController::GetColor(app::PinColor color) const {
    const int i = static_cast<int>(color);
    if (i < 0 || i > 3) return engine::Color::White();
    return BoardColors[static_cast<std::size_t>(i)];
}

// ---- in-game screens ---------------------------------------------------------

void LBaseGameController::SetYourTurnPanel(bool on) {
    if (YourTurn) YourTurn->SetActive(on);
}

void LBaseGameController::ShowStartCountdown(bool on) {
    if (GameStartPanel) GameStartPanel->SetActive(on);
}

bool LBaseGameController::IsStartCountdownShown() const {
    return GameStartPanel && GameStartPanel->ActiveSelf();
}

void LBaseGameController::ShowToast(const std::string& message, bool autoHide) {
    if (gameMessage) gameMessage->ShowToast(message, autoHide);
}

void LBaseGameController::ShowWaitingToast(const std::string& message, int seconds) {
    if (gameMessage) gameMessage->ShowGameWaitingToast(message, seconds);
}

void LBaseGameController::HideWaitingToast() {
    if (gameMessage) gameMessage->HideGameWaitingToast();
}

void LBaseGameController::OpenMenu() {
    if (MenuDialog) MenuDialog->Show(tableInfo.game, tableInfo.gameType);
}

void LBaseGameController::OpenResultDialog(const std::vector<LWinningDataModel>& list,
                                           std::function<void()> onBackToLobby, const std::string& handId,
                                           const std::string& commission, bool isLocalGame,
                                           const std::string& deviceUserId) {
    if (ResultDialogOverride) {
        ResultDialogOverride(list, std::move(onBackToLobby));
        return;
    }
    if (auto* dialog = dynamic_cast<gameui::GameWinDialogController*>(GameWinDialog)) {
        dialog->InitDialog(list, std::move(onBackToLobby), handId, commission, isLocalGame,
                           table::ChooseResultBanner(tableInfo.gameType, deviceUserId, list));
        return;
    }
    spdlog::error("{}::no result dialog in the scene; {} result rows not shown", Name(), list.size());
}

}  // namespace pellino::table
