/*
 * Runs one seat's turn display and its pawns' walks back. A turn arrives through one of two
 * SetTurn overloads: the untimed one pulses a marker and rolls for a computer seat, while the
 * timed one starts the action timer and offers the dice just to the device's own player. Either
 * way the dice callback clears the hand hint and passes the rolled value on with the seat's user
 * id and position. HideTurn is the common way back to idle, and the resets and both timed entries
 * begin with it. Dice and timer callbacks reach the seat through a handle they test first, since
 * they can fire after it is gone.
 */
#include "game/ludo/LPlayerController.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "game/ludo/ActionTimeController.h"
#include "game/ludo/Cell.h"
#include "game/ludo/DiceController.h"
#include "game/ludo/GameSound.h"
#include "game/ludo/Pawn.h"

namespace pellino::ludo {

using engine::Tween;

LPlayerController::LPlayerController(std::string name) : LPlayerBaseController(std::move(name)) {}

void LPlayerController::SetAsEmptySeat() { LPlayerBaseController::SetAsEmptySeat(); }
void LPlayerController::SetAsTakeSeat(bool IsDefault) { LPlayerBaseController::SetAsTakeSeat(IsDefault); }
void LPlayerController::SetAsDefault() { LPlayerBaseController::SetAsDefault(); }

void LPlayerController::SetAsActive() {
    LPlayerBaseController::SetAsActive();
    HideTurn();
    ResetSkipTurnOption();
    ResetPawn();
    if (diceController) diceController->Reset(true);
    spdlog::debug("{}:::SetAsActive:::", Name());
}

void LPlayerController::SetAsSittingOut(bool value) {
    LPlayerBaseController::SetAsSittingOut(value);
    spdlog::debug("{}:::SetAsSittingOut:::", Name());
}

void LPlayerController::ResetComponent() {
    HideTurn();
    ResetSkipTurnOption();
    ResetPawn();
    if (diceController) diceController->Reset(true);
    spdlog::debug("{}:::ResetComponent:::", Name());
}

// The reset has to come first: SetAsActive puts pawns and dice back to their start state, and
// would wipe anything the base class then applies from the data.
void LPlayerController::SetData(const app::LPlayerData& data) {
    SetAsActive();
    LPlayerBaseController::SetData(data);
}

void LPlayerController::ResetPawn() {
    for (Pawn* p : Pawns)
        if (p) p->Reset();
}

void LPlayerController::HandHint(bool on) {
    if (handIcon) handIcon->SetActive(on);
}

// Killing the old tween and restoring scale 1 before starting the new one keeps repeated calls
// from stacking pulses or starting from a half-grown panel. Each pulse grows from 1.0 to 1.4 in
// 0.7 s, then starts over until the tween is killed.
void LPlayerController::SetLocalTurnAnim() {
    if (!LocalTurnPanel) return;
    turnMarker_.Kill();
    LocalTurnPanel->SetActive(true);
    LocalTurnPanel->SetColor(app::ApplicationManager::GetColor(playerColor));
    LocalTurnPanel->SetScale(1.0f);
    turnMarker_ = Tween::Scale(*LocalTurnPanel, TurnMarkerScale, TurnMarkerTime)
                      .Ease(engine::Ease::OutBack)
                      .Loops(-1, engine::LoopType::Restart);
}

// Reads the panel's active flag, not the tween, so it is false during a timed turn, which hides
// the panel through HideTurn.
bool LPlayerController::IsTurnMarkerShown() const { return LocalTurnPanel && LocalTurnPanel->ActiveSelf(); }

void LPlayerController::SetTurn(int DiceNumber, std::function<void(DiceRollData)> OnRollDice) {
    SetLocalTurnAnim();
    spdlog::debug("SetTurn");
    HandHint(!IsBot());
    if (diceController) {
        // The dice keeps this callback until the roll finishes, so it holds a handle instead of a
        // raw pointer; if the seat has gone by then, the roll is dropped and OnRollDice is not
        // called.
        auto self = GetHandleAs<LPlayerController>();
        diceController->Init(
            DiceNumber,
            [self, OnRollDice](int v) {
                if (!self) return;
                self->HandHint(false);
                if (OnRollDice) OnRollDice(DiceRollData{self->UserId(), self->Position(), v});
            },
            IsBot(), true);
    }
    // Init has to have run before this fires, because the automatic roll reports through the
    // callback registered there.
    if (IsBot()) Invoke("AutoDiceRoll", AutoRollDelay, [this] { AutoDiceRoll(); });
}

void LPlayerController::SetTurn(int DiceNumber, float ActionTime, float RemainingTime,
                                std::function<void()> OnTimeOut, std::function<void(DiceRollData)> OnRollDice,
                                bool IsAllowToRoll) {
    // Must precede the rest: it switches off the hint and the timer layer, both of which are
    // switched on again below.
    HideTurn();
    auto self = GetHandleAs<LPlayerController>();
    // For another player's seat the dice is left alone and just the timer runs.
    if (IsMine()) {
        HandHint(true);
        if (diceController)
            diceController->Init(
                DiceNumber,
                [self, OnRollDice](int v) {
                    if (!self) return;
                    self->HandHint(false);
                    if (OnRollDice) OnRollDice(DiceRollData{self->UserId(), self->Position(), v});
                },
                false, IsAllowToRoll);
    }
    SetActionTimeLayerIsActive(true);
    if (ActionTimeLayer)
        ActionTimeLayer->OnStartActionTime(
            [self] {
                spdlog::debug("Warning");
                if (self && self->IsMine()) GameSound::Play(app::AUDIO::WARNING);
            },
            [self, OnTimeOut] {
                // The caller hears of the timeout even if the seat is gone; locking the dice and
                // clearing the hint need the seat and come after the check.
                if (OnTimeOut) OnTimeOut();
                if (!self) return;
                if (self->diceController) self->diceController->SetIsInteractable(false);
                self->HandHint(false);
                spdlog::debug("Player Turn Time Out");
            },
            ActionTime, RemainingTime);
}

// Times the choice of a pawn after the roll, so no roll callback is set up. A player who joins
// midway has not seen the roll, hence the dice face is set directly for them.
void LPlayerController::SetDiceTimer(int DiceNumber, bool IsNewJoiner, float ActionTime, float RemainingTime,
                                     std::function<void()> OnTimeOut) {
    HideTurn();
    SetActionTimeLayerIsActive(true);
    if (IsNewJoiner && diceController) diceController->SetDiceSprite(DiceNumber);
    auto self = GetHandleAs<LPlayerController>();
    if (ActionTimeLayer)
        ActionTimeLayer->OnStartActionTime(
            [self] {
                spdlog::debug("Warning");
                if (self && self->IsMine()) GameSound::Play(app::AUDIO::WARNING);
            },
            [OnTimeOut] {
                if (OnTimeOut) OnTimeOut();
                spdlog::debug("Pawan Selection Time Out");
            },
            ActionTime, RemainingTime);
}

void LPlayerController::HideTurn() {
    HandHint(false);
    if (LocalTurnPanel) {
        // The tween has to stop before the scale is restored, or its next update would overwrite
        // the 1.0.
        turnMarker_.Kill();
        LocalTurnPanel->SetScale(1.0f);
        LocalTurnPanel->SetActive(false);
    }
    SetActionTimeLayerIsActive(false);
}

void LPlayerController::AutoDiceRoll() {
    // Goes through the dice's click handler, so a computer's roll follows the same route as a
    // player's tap.
    if (diceController) diceController->OnClickDiceButton();
}

void LPlayerController::BitePawn(Pawn& pawn, const std::vector<Cell*>& path, engine::Vec2 HomePosition,
                                 float biteDelay) {
    GameSound::Play(app::AUDIO::BITE_PAWN);
    const int i = pawn.Position();
    // Shares biteDelay among the steps: from index 10 with a delay of 1.0 the pawn makes 10 steps
    // (9 down to 0) of 0.1 each. The test for i > 0 avoids dividing by zero.
    const float speed = i > 0 ? biteDelay / static_cast<float>(i) : biteDelay;
    spdlog::debug("BitePawn::{}::PawnID::{}:::CurrentPosition::{}:::moveSpeed::{}", PlayerName(), pawn.ID(), i, speed);
    // The pawn is taken off its cell before it walks, so the cell no longer counts it among its
    // pins.
    if (i >= 0 && i < static_cast<int>(path.size()) && path[static_cast<std::size_t>(i)])
        path[static_cast<std::size_t>(i)]->RemovePinToTile(&pawn);
    Tween::Scale(pawn, Pawn::HomeScale, 0.1f);
    MovePawn(pawn, i - 1, 0, HomePosition, path, speed);
}

// Walks one cell per call: the completion callback of each glide calls this again with the index
// one lower, until it drops below targetPosition or 0. An index past the path or a null cell ends
// the walk silently.
void LPlayerController::MovePawn(Pawn& pawn, int sourcePosition, int targetPosition, engine::Vec2 HomePosition,
                                 const std::vector<Cell*>& path, float moveSpeed) {
    if (sourcePosition < targetPosition || sourcePosition < 0) return;
    if (sourcePosition >= static_cast<int>(path.size()) || !path[static_cast<std::size_t>(sourcePosition)]) return;
    auto self = GetHandleAs<LPlayerController>();
    // Pawn and seat can each disappear between steps, so both are held by handle and the walk
    // stops if either is gone.
    auto handle = pawn.GetHandleAs<Pawn>();
    if (sourcePosition == 0) {
        // The glide home takes over from the last step.
        pawn.Invoke("GlideHome", HomeGlideDelay, [handle, HomePosition] {
            if (!handle) return;
            Tween::MoveWorld(*handle, HomePosition, HomeGlideTime).OnComplete([handle] {
                if (handle) handle->SetAsDefault(false);
            });
        });
    }
    pawn.Move(*path[static_cast<std::size_t>(sourcePosition)], moveSpeed,
              [self, handle, sourcePosition, targetPosition, HomePosition, path, moveSpeed] {
                  if (!self || !handle) return;
                  self->MovePawn(*handle, sourcePosition - 1, targetPosition, HomePosition, path, moveSpeed);
              });
}

}  // namespace pellino::ludo
