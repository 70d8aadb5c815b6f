/*
 * Takes one seat through its turn, from display to roll or timeout. The local SetTurn starts a
 * looping marker and arms the dice; the timed one starts a countdown and arms the dice only for
 * the user's own seat; SetDiceTimer runs a countdown for choosing a pawn. Roll callbacks lower the
 * hand hint and pass the value on with the seat's user id and position. HideTurn is the shared way
 * back to idle: both timed entry points call it first, and so do SetAsActive and ResetComponent,
 * which also reset the pawns and dice.
 */
#include "game/table/LPlayerController.h"

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/GameSound.h"
#include "game/table/Pawn.h"

namespace pellino::table {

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

void LPlayerController::SetData(const app::LPlayerData& data) {
    // The seat is cleared before the base class fills it, so a turn display, tap offer or dice
    // state from earlier use does not carry over to the new data.
    SetAsActive();
    LPlayerBaseController::SetData(data);
}

void LPlayerController::ResetPawn() {
    // Entries may be null. Pawn::Reset withdraws the tap offer but keeps the pawn's path index and
    // cell.
    for (Pawn* p : Pawns)
        if (p) p->Reset();
}

void LPlayerController::HandHint(bool on) {
    if (handIcon) handIcon->SetActive(on);
}

void LPlayerController::SetLocalTurnAnim() {
    if (!LocalTurnPanel) return;
    // The marker loops without end, so a running one is killed before another starts. The scale
    // returns to 1 first, so each pass grows from 1 to 1.4 in 0.7 s and then jumps back to 1.
    turnMarker_.Kill();
    LocalTurnPanel->SetActive(true);
    LocalTurnPanel->SetColor(app::ApplicationManager::GetColor(playerColor));
    LocalTurnPanel->SetScale(1.0f);
    turnMarker_ = Tween::Scale(*LocalTurnPanel, TurnMarkerScale, TurnMarkerTime)
                      .Ease(engine::Ease::OutBack)
                      .Loops(-1, engine::LoopType::Restart);
}

bool LPlayerController::IsTurnMarkerShown() const { return LocalTurnPanel && LocalTurnPanel->ActiveSelf(); }

void LPlayerController::SetTurn(int DiceNumber, std::function<void(DiceRollData)> OnRollDice) {
    SetLocalTurnAnim();
    spdlog::debug("SetTurn");
    HandHint(!IsBot());
    if (diceController) {
        // The callback holds a handle because a roll may be reported after the seat is gone; in
        // that case OnRollDice is not called either.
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
    // Nobody taps for a computer seat, so its roll is scheduled here, after Init has prepared the
    // dice with the callback.
    if (IsBot()) Invoke("AutoDiceRoll", AutoRollDelay, [this] { AutoDiceRoll(); });
}

void LPlayerController::SetTurn(int DiceNumber, float ActionTime, float RemainingTime,
                                std::function<void()> OnTimeOut, std::function<void(DiceRollData)> OnRollDice,
                                bool IsAllowToRoll) {
    HideTurn();
    auto self = GetHandleAs<LPlayerController>();
    // Another player's seat gets only the countdown below: no hand hint, and its dice are not
    // armed.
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
                // The timeout is reported before the handle is tested, so the caller hears of it
                // even when the seat no longer exists. Only then are the dice locked and the hint
                // lowered.
                if (OnTimeOut) OnTimeOut();
                if (!self) return;
                if (self->diceController) self->diceController->SetIsInteractable(false);
                self->HandHint(false);
                spdlog::debug("Player Turn Time Out");
            },
            ActionTime, RemainingTime);
}

void LPlayerController::SetDiceTimer(int DiceNumber, bool IsNewJoiner, float ActionTime, float RemainingTime,
                                     std::function<void()> OnTimeOut) {
    HideTurn();
    SetActionTimeLayerIsActive(true);
    // Only a new joiner needs the rolled face set here; for others the dice are left as they are.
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
        // Kill comes before the scale reset: a stopped marker can be left anywhere between 1 and
        // 1.4, and a live one would go on changing the size.
        turnMarker_.Kill();
        LocalTurnPanel->SetScale(1.0f);
        LocalTurnPanel->SetActive(false);
    }
    SetActionTimeLayerIsActive(false);
}

void LPlayerController::AutoDiceRoll() {
    if (diceController) diceController->OnClickDiceButton();
}

}  // namespace pellino::table
