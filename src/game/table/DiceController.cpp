/*
 * Plays a dice roll whose result is settled before the first frame is drawn. Init supplies the
 * number, the callback and who may tap; a tap, or a direct call of OnClickDiceButton, starts the
 * Roll coroutine, which steps through the frames, shows the face and reports the number. A stored
 * number of 0 means that no face is fixed, and Reset returns the dice to that state.
 */
#include "game/table/DiceController.h"

#include <random>

#include <spdlog/spdlog.h>

#include "engine/Tween.h"
#include "game/table/GameSound.h"

namespace pellino::table {

using engine::Tween;
using engine::Wait;

DiceController::DiceController(std::string name) : Image(std::move(name)) {
    for (int i = 0; i <= 6; ++i) normalSprites.push_back("GamePlay/Dice/" + std::to_string(i));
    // Six drawn frames played twice and two more: 14 frames, so the size rises for 7 and ends at 1.
    for (int i = 0; i < 14; ++i) rollingSprites.push_back("GamePlay/Dice/roll_" + std::to_string(i % 6));
    SetPreserveAspect(true);
    SetRaycastTarget(true);
    SetInteractable(false);
    ShowFace(0);
}

void DiceController::ShowFace(int n) {
    // A number without a sprite leaves the current picture in place.
    if (n >= 0 && n < static_cast<int>(normalSprites.size())) SetSprite(normalSprites[static_cast<std::size_t>(n)]);
}

void DiceController::Init(int diceNumber, std::function<void(int)> onClickDice, bool IsBotPlayer, bool allow) {
    spdlog::debug("Init Dice::::diceNumber:: {}", diceNumber);
    IsAllowToRoll = allow;
    SetInteractable(!IsBotPlayer);
    _diceNumber = diceNumber;
    OnClickDice = std::move(onClickDice);
}

void DiceController::OnClickDiceButton() {
    if (IsAllowToRoll) {
        int number = _diceNumber;
        if (number == 0) {
            const int i = random_ ? random_(0, 6) : std::uniform_int_distribution<int>(0, 5)(*[] {
                static std::mt19937 gen{std::random_device{}()};
                return &gen;
            }());
            number = Numbers[static_cast<std::size_t>(i)];
        }
        // Ends a roll still in progress, so that two coroutines never drive the same sprite and
        // scale.
        StopRoll();
        rolling_ = StartRoutine(Roll(number, OnClickDice));
    } else if (OnClickDice) {
        // The callback may call Init and replace OnClickDice while it runs; the local copy keeps
        // the running function alive.
        auto fn = OnClickDice;
        fn(_diceNumber);
    }
}

engine::Routine DiceController::Roll(int n, std::function<void(int)> onDiceRolled) {
    spdlog::debug("Roll Dice::::diceNumber:: {}", n);
    GameSound::Play(app::AUDIO::DICE_ROLL);
    SetInteractable(false);
    float s = 1.0f;
    bool shrinking = false;
    for (const std::string& frame : rollingSprites) {
        SetSprite(frame);
        // The size goes 1, 1.077 and so on to 1 + 7/13 = 1.538 after seven frames; that exceeds
        // 1.5, so the remaining seven frames bring it back to 1.
        if (s <= 1.5f && !shrinking) {
            s += 1.0f / 13.0f;
        } else {
            shrinking = true;
            s -= 1.0f / 13.0f;
        }
        Tween::Scale(*this, s, FrameTime);
        co_await Wait(FrameTime);
    }
    ShowFace(n);
    if (onDiceRolled) onDiceRolled(n);
}

void DiceController::StopRoll() {
    if (rolling_.IsRunning()) rolling_.Stop();
    rolling_ = {};
}

void DiceController::SetDiceSprite(int n) {
    // Reset comes first because it shows the blank face, which would otherwise cover face n.
    Reset(true);
    ShowFace(n);
}

void DiceController::Reset(bool IsDefaultImage) {
    _diceNumber = 0;
    SetInteractable(false);
    if (IsDefaultImage) ShowFace(0);
}

void DiceController::OnPointerClick(const engine::PointerEvent&) {
    if (Interactable()) OnClickDiceButton();
}

std::unique_ptr<engine::Node> DiceController::CloneSelf() const {
    auto copy = std::make_unique<DiceController>(Name());
    CopyImageStateTo(*copy);
    copy->normalSprites = normalSprites;
    copy->rollingSprites = rollingSprites;
    return copy;
}

}  // namespace pellino::table
