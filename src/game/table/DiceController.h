#pragma once
// DiceController: a seat's dice. The number a roll shows is fixed before the turn (Init); a tap (or
// the computer seat's own press) plays the roll animation, one frame per 0.008 s while the dice grows
// and then shrinks back, and reports the number. An unfixed dice shows a fair random face.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Routine.h"
#include "engine/widgets/Image.h"
#include "game/rules/Random.h"

namespace pellino::table {

class DiceController : public engine::Image {
public:
    static constexpr float FrameTime = 0.008f;

    explicit DiceController(std::string name = "Dice");
    std::string_view TypeName() const override { return "DiceController"; }

    // Face sprites (0 blank, 1..6) and the roll frames.
    std::vector<std::string> normalSprites;
    std::vector<std::string> rollingSprites;
    std::array<int, 6> Numbers{1, 2, 3, 4, 5, 6};
    bool IsAllowToRoll = true;
    std::function<void(int)> OnClickDice;

    int DiceNumber() const { return _diceNumber; }
    void SetDiceNumber(int n) { _diceNumber = n; }
    void Init(int diceNumber, std::function<void(int)> OnClickDice, bool IsBotPlayer, bool IsAllowToRoll);
    void OnClickDiceButton();
    engine::Routine Roll(int DiceNumber, std::function<void(int)> OnDiceRolled);
    void SetDiceSprite(int DiceNumber);
    void Reset(bool IsDefaultImage);
    void SetIsInteractable(bool on) { SetInteractable(on); }
    bool IsRolling() const { return rolling_.IsRunning(); }
    // Stops a roll animation that is still running (online: another seat's roll arrives).
    void StopRoll();
    // Source of unfixed faces (the controller injects its seeded source).
    void SetRandom(pellino::rules::RandomFn random) { random_ = std::move(random); }
    // Duration of one roll animation.
    float RollDuration() const { return FrameTime * static_cast<float>(rollingSprites.size()); }

    void OnPointerClick(const engine::PointerEvent& e) override;

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void ShowFace(int n);
    int _diceNumber = 0;
    engine::RoutineHandle rolling_;
    pellino::rules::RandomFn random_;
};

}  // namespace pellino::table
