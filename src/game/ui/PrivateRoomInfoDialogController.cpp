/*
 * Runs the waiting dialog of a private table: room code, countdown and code sharing. InitDialog
 * replaces a running countdown and starts a new one; its end and the back button meet in
 * OnClickBackToLobby, which hides the dialog and then runs the lobby callback, directly on
 * time-out and after a confirmation otherwise.
 */
#include "game/ui/PrivateRoomInfoDialogController.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "app/ApplicationManager.h"
#include "app/audio/AudioManager.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/services/GameServices.h"

namespace pellino::gameui {

using namespace engine;

PrivateRoomInfoDialogController::PrivateRoomInfoDialogController(std::string name) : Node(std::move(name)) {}

void PrivateRoomInfoDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnBackToLobby = &Bind<Button>(*this, "BtnBackToLobby");
    BtnShareCode = &Bind<Button>(*this, "BtnShareCode");
    TxtRoomCode = &Bind<Text>(*this, "TxtRoomCode");
    TxtTimer = &Bind<Text>(*this, "TxtTimer");
    BtnBackToLobby->OnClick.AddListener([this] { OnClickBackToLobby(false); });
    BtnShareCode->OnClick.AddListener([this] { ShareCode(); });
}

std::unique_ptr<Node> PrivateRoomInfoDialogController::CloneSelf() const {
    auto copy = std::make_unique<PrivateRoomInfoDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

void PrivateRoomInfoDialogController::InitDialog(int Time, const std::string& RoomCode,
                                                 std::function<void()> OnBackToLobby) {
    // Stopped before the callback is replaced, since a leftover countdown would end by calling the
    // new one.
    StopTimer();
    SetActive(true);
    SetAsLastSibling();
    roomCode_ = RoomCode;
    onBackToLobby_ = std::move(OnBackToLobby);
    TxtRoomCode->SetText(RoomCode);
    timer_ = StartRoutine(Timer(Time, [this] { OnClickBackToLobby(true); }));
}

void PrivateRoomInfoDialogController::SetShown(bool on) {
    // Hiding also reaches StopTimer through OnDisable, but showing does not, so it is called here
    // for both. A second call finds nothing running.
    StopTimer();
    SetActive(on);
}

void PrivateRoomInfoDialogController::StopTimer() {
    if (timer_.IsRunning()) StopRoutine(timer_);
    timer_ = {};
}

Routine PrivateRoomInfoDialogController::Timer(int time, std::function<void()> OnTimeUp) {
    // Zero is shown for a full second too: a time of 3 ticks at 3, 2, 1 and 0 and ends after four
    // seconds.
    for (int n = time; n >= 0; --n) {
        app::AudioManager::PlaySound(app::AUDIO::CLOCK_TICK);
        TxtTimer->SetText(std::to_string(n));
        co_await Wait(1.0f);
    }
    // The routine ends here; the handler may start a new one or destroy the scene.
    timer_ = {};
    // This leads through SetShown back to StopTimer. As timer_ is already empty, that call does
    // not stop the routine it is being called from.
    OnTimeUp();
}

void PrivateRoomInfoDialogController::OnClickBackToLobby(bool IsTimeOut) {
    // The confirmation can be answered after the dialog is gone, hence the handle instead of a
    // plain this.
    auto leave = [handle = GetHandleAs<PrivateRoomInfoDialogController>()] {
        if (!handle) return;
        // Hidden first, so the countdown has ended before the handler runs.
        handle->SetShown(false);
        // Copied first: the handler may replace it (or the scene).
        auto back = handle->onBackToLobby_;
        if (back) back();
    };
    if (IsTimeOut) {
        leave();
        return;
    }
    game::GameServices::Confirm(std::string(LeaveTitle), std::string(LeaveQuestion), "Yes", "No", std::move(leave));
}

std::string PrivateRoomInfoDialogController::ShareText(const std::string& code) {
    // The subject is repeated as the first line of the text, although ShareCode also passes it
    // separately.
    return std::string(ShareSubject) + "\n\nJoin My Private Room with the Code: " + code;
}

void PrivateRoomInfoDialogController::ShareCode() {
    if (!app::ApplicationManager::HasInstance()) {
        spdlog::error("{}::ShareCode::no application manager; the code is not shared", Name());
        return;
    }
    app::ApplicationManager::Instance().ShareText(std::string(ShareSubject), ShareText(roomCode_));
}

}  // namespace pellino::gameui
