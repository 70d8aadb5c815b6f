#pragma once
// ActionTimeController: the turn timer ring on a seat panel during online turns. The ring's fill shows
// the used share of the time; it advances on the fixed-step tick. The warning comes once the elapsed
// time, rounded to whole seconds, reaches 75 % of the total rounded to whole seconds (both rounded half
// to even); the time-out comes when the whole time has passed. A turn joined late (less than the whole
// time left) starts with the time already used on the ring.
#include <functional>

#include "engine/widgets/Image.h"

namespace pellino::table {

class ActionTimeController : public engine::Image {
public:
    explicit ActionTimeController(std::string name = "ActionTimeLayer");
    std::string_view TypeName() const override { return "ActionTimeController"; }

    float AnimationTimeFrame = 0.0f;
    float TotalActionTime = 0.0f;
    bool IsActiveTimer = false;
    bool IsStartWarnTime = false;
    std::function<void()> OnWarning;
    std::function<void()> OnTimeOut;

    void OnStartActionTime(std::function<void()> _OnWarning, std::function<void()> _OnTimeOut, float _ActionTime,
                           float _RemainingTime);
    void HideStar() {}
    void Stop() { IsActiveTimer = false; }
    // One tick of the timer (the fixed-step update calls it).
    void Tick(float tickSeconds);

    void FixedUpdate(float fixedDeltaTime) override { Tick(fixedDeltaTime); }

protected:
    std::unique_ptr<Node> CloneSelf() const override;
};

}  // namespace pellino::table
