/*
 * Holds what a Ludo game controller needs around the rules: the version clock, the seat positions
 * for a player count, the panel tints and the calls to the in-game screens. Those calls are
 * compiled against the screens only when PELLINO_LUDO_WITH_GAME_UI is set; otherwise they do
 * nothing, write to the log or report false. With the screens compiled in, an unbound screen
 * pointer makes its call a no-op. StartGame resets the table data, so a table has to be assigned
 * after it.
 */
#include "game/ludo/LBaseGameController.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "engine/widgets/Text.h"
#include "game/ludo/LPlayerPositionController.h"
#include "game/ludo/rules/SeatOrder.h"

#if PELLINO_LUDO_WITH_GAME_UI
#include "game/ui/GameMenuController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameStartController.h"
#include "game/ui/YourTurnItem.h"
#if __has_include("game/ui/GameWinDialogController.h")
#include "game/ui/GameWinDialogController.h"
// Stays undefined without the header, and the #if in OpenResultDialog then reads it as 0.
#define PELLINO_LUDO_HAS_WIN_DIALOG 1
#endif
#endif

namespace pellino::ludo {

// The order of the tints must match the numeric values of PinColor, because GetColor uses the
// colour as an index.
LBaseGameController::LBaseGameController(std::string name) : Node(std::move(name)) {
    // Dice-panel backgrounds per pin colour: lighter tints of the board colours.
    BoardColors = {engine::Color::Hex("#F3C6C7"), engine::Color::Hex("#BFE8D0"), engine::Color::Hex("#FCF0B4"),
                   engine::Color::Hex("#C2E3F8")};
}

LBaseGameController::~LBaseGameController() = default;

void LBaseGameController::StartGame() {
    DisplayVersion();
    tableInfo = app::TableInfoModel{};
    if (syncLoader_) syncLoader_->SetActive(false);
}

// Rebuilds the seat list in the order GameSlots gives. If it gives slots 0 and 2, index 1 of the
// result holds PlayerPositions[2], so an index here is a seat number and not a board slot. Slots
// beyond the placed positions are skipped, which can leave the list shorter than MaxPlayer.
void LBaseGameController::SetGameMaxPlayers(int MaxPlayer) {
    PlayerPositionTransform.clear();
    for (int slot : rules::GameSlots(MaxPlayer))
        if (slot < static_cast<int>(PlayerPositions.size()))
            PlayerPositionTransform.push_back(PlayerPositions[static_cast<std::size_t>(slot)]);
}

void LBaseGameController::DisplayVersion() {
    // Without this stop, a second call would leave two clocks writing to the same text.
    if (clock_.IsRunning()) clock_.Stop();
    if (TxtAppVersion && EnableAppVersion) {
        TxtAppVersion->SetActive(true);
        clock_ = StartRoutine(VersionClock());
    } else if (TxtAppVersion) {
        TxtAppVersion->SetActive(false);
    }
}

// Has no end of its own and runs until DisplayVersion stops it or its owner ends the routine.
engine::Routine LBaseGameController::VersionClock() {
    while (true) {
        if (TxtAppVersion) {
            const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm tm{};
            // Writes into the local tm, unlike localtime, which hands out a shared buffer.
            localtime_r(&now, &tm);
            char date[32];
            std::strftime(date, sizeof date, "%m/%d/%y %I:%M:%S", &tm);
            TxtAppVersion->SetText(fmt::format("Date :{} Version :{}", date, app::ApplicationManager::GetAppVersion()));
        }
        co_await engine::WaitRealtime(1.0f);
    }
}

void LBaseGameController::ShowToastMessage(const MsgModel& data) {
    // Only the exact type "Flash" gives a toast that hides by itself; every other type becomes a
    // waiting toast with 0 seconds.
    if (data.MsgType == "Flash") ShowToast(data.Msg, true);
    else ShowWaitingToast(data.Msg, 0);
}

engine::Color LBaseGameController::GetColor(app::PinColor color) const {
    const int i = static_cast<int>(color);
    // Values outside 0 to 3 have no tint and would index past the array, so they give white.
    if (i < 0 || i > 3) return engine::Color::White();
    return BoardColors[static_cast<std::size_t>(i)];
}

// ---- in-game screens ---------------------------------------------------------

void LBaseGameController::SetYourTurnPanel(bool on) {
#if PELLINO_LUDO_WITH_GAME_UI
    if (YourTurn) YourTurn->SetActive(on);
#else
    (void)on;
#endif
}

void LBaseGameController::ShowStartCountdown(bool on) {
#if PELLINO_LUDO_WITH_GAME_UI
    if (GameStartPanel) GameStartPanel->SetActive(on);
#else
    (void)on;
#endif
}

bool LBaseGameController::IsStartCountdownShown() const {
#if PELLINO_LUDO_WITH_GAME_UI
    // ActiveSelf reads the panel's own switch, so the result can be true while a parent hides it.
    return GameStartPanel && GameStartPanel->ActiveSelf();
#else
    return false;
#endif
}

void LBaseGameController::ShowToast(const std::string& message, bool autoHide) {
#if PELLINO_LUDO_WITH_GAME_UI
    if (gameMessage) gameMessage->ShowToast(message, autoHide);
#else
    (void)autoHide;
    spdlog::info("toast: {}", message);
#endif
}

void LBaseGameController::ShowWaitingToast(const std::string& message, int seconds) {
#if PELLINO_LUDO_WITH_GAME_UI
    if (gameMessage) gameMessage->ShowGameWaitingToast(message, seconds);
#else
    (void)message;
    (void)seconds;
#endif
}

void LBaseGameController::HideWaitingToast() {
#if PELLINO_LUDO_WITH_GAME_UI
    if (gameMessage) gameMessage->HideGameWaitingToast();
#endif
}

void LBaseGameController::OpenMenu() {
#if PELLINO_LUDO_WITH_GAME_UI
    if (MenuDialog) MenuDialog->Show(tableInfo.game, tableInfo.gameType);
#endif
}

void LBaseGameController::OpenResultDialog(const std::vector<LWinningDataModel>& list,
                                           std::function<void()> onBackToLobby, const std::string& handId,
                                           const std::string& commission, bool isLocalGame) {
    // The override comes before any dialog and receives only the rows and the callback; the hand
    // id, commission and local flag are not passed to it.
    if (ResultDialogOverride) {
        ResultDialogOverride(list, std::move(onBackToLobby));
        return;
    }
#if PELLINO_LUDO_HAS_WIN_DIALOG
    // The callback is moved into whichever receiver takes the list, so each branch must return
    // straight away.
    if (auto* dialog = dynamic_cast<gameui::GameWinDialogController*>(GameWinDialog)) {
        dialog->InitDialog(list, std::move(onBackToLobby), handId, commission, isLocalGame);
        return;
    }
#endif
    (void)handId;
    (void)commission;
    (void)isLocalGame;
    // Reached when neither receiver exists; onBackToLobby is then dropped without being called.
    spdlog::info("{}::result dialog not available; {} result rows", Name(), list.size());
}

}  // namespace pellino::ludo
