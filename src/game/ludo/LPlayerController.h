#pragma once
// LPlayerController: the Ludo seat panel (the Snakes and Ladders game uses it too). Adds the turn
// display of games on the device (a pulsing marker, the hand hint, the computer seat's own roll after
// 0.5 s), the timed turn of online games, and the pawn walks that belong to a seat: the captured
// pawn's way home and the step-by-step walk back.
#include <functional>
#include <vector>

#include "engine/Tween.h"
#include "game/ludo/LPlayerBaseController.h"

namespace pellino::ludo {

class Cell;

class LPlayerController : public LPlayerBaseController {
public:
    static constexpr float AutoRollDelay = 0.5f;
    static constexpr float TurnMarkerScale = 1.4f;
    static constexpr float TurnMarkerTime = 0.7f;
    static constexpr float HomeGlideDelay = 0.1f;
    static constexpr float HomeGlideTime = 0.35f;

    explicit LPlayerController(std::string name = "Player");
    std::string_view TypeName() const override { return "LPlayerController"; }

    void OnLayoutLoaded(const nlohmann::json&) { BindParts(); }

    void SetAsEmptySeat() override;
    void SetAsTakeSeat(bool IsDefault) override;
    void SetAsDefault() override;
    void SetAsActive() override;
    void SetAsSittingOut(bool value) override;
    void ResetComponent() override;
    void SetData(const app::LPlayerData& data) override;
    void SetTurn(int DiceNumber, float ActionTime, float RemainingTime, std::function<void()> OnTimeOut,
                 std::function<void(DiceRollData)> OnRollDice, bool IsAllowToRoll) override;
    void SetTurn(int DiceNumber, std::function<void(DiceRollData)> OnRollDice) override;
    void HideTurn() override;

    void SetAsReady(bool on) { SetIsReady(on); }
    void ResetPawn();
    void SetDiceTimer(int DiceNumber, bool IsNewJoiner, float ActionTime, float RemainingTime,
                      std::function<void()> OnTimeOut);
    void AutoDiceRoll();
    void SetLocalTurnAnim();
    bool IsTurnMarkerShown() const;
    // The captured pawn walks back over its path to index 0 (biteDelay in all), then glides home.
    void BitePawn(Pawn& pawn, const std::vector<Cell*>& path, engine::Vec2 HomePosition, float biteDelay);
    // One glide per cell from sourcePosition down to targetPosition; the step onto index 0 also
    // schedules the glide home.
    void MovePawn(Pawn& pawn, int sourcePosition, int targetPosition, engine::Vec2 HomePosition,
                  const std::vector<Cell*>& path, float moveSpeed);

private:
    void HandHint(bool on);
    engine::Tween turnMarker_;
};

}  // namespace pellino::ludo
