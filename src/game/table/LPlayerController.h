#pragma once
// LPlayerController: a seat panel of either game. Adds the turn display of games on the device (a
// pulsing marker, the hand hint, the computer seat's own roll after 0.5 s) and the timed turn of
// online games. HomeGlideDelay and HomeGlideTime time a captured pawn's glide home.
#include <functional>
#include <vector>

#include "engine/Tween.h"
#include "game/table/LPlayerBaseController.h"

namespace pellino::table {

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

private:
    void HandHint(bool on);
    engine::Tween turnMarker_;
};

}  // namespace pellino::table
