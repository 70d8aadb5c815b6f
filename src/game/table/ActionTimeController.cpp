/*
 * Drives a radial fill from a count of elapsed seconds. OnStartActionTime stores the callbacks and
 * the total and arms the timer; each fixed step then feeds Tick, which advances the count, redraws
 * the ring and fires the warning and the time-out at most once per start. Stop clears only the
 * active flag, so the ring keeps its last fill.
 */
#include "game/table/ActionTimeController.h"

#include <cmath>

namespace pellino::table {

namespace {
// Rounding half to even, as the ring's warning threshold counts whole seconds.
double RoundHalfEven(double v) {
    const double r = std::round(v);
    // std::round sends halves away from zero, so exact halves go by way of v / 2: 2.5 gives 2 *
    // round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
    return r;
}
}  // namespace

ActionTimeController::ActionTimeController(std::string name) : Image(std::move(name)) {
    UseFixedUpdate();
    SetType(engine::ImageType::Filled);
    SetFillMethod(engine::FillMethod::Radial360);
    SetFillOrigin(engine::FillOrigin::Top);
    SetRaycastTarget(false);
}

void ActionTimeController::OnStartActionTime(std::function<void()> warn, std::function<void()> timeout,
                                             float actionTime, float remainingTime) {
    OnWarning = std::move(warn);
    OnTimeOut = std::move(timeout);
    TotalActionTime = actionTime;
    // The ring shows the time already used: 0 with the whole time left, the total with none left.
    if (remainingTime >= actionTime) AnimationTimeFrame = 0.0f;
    else if (remainingTime <= 0.0f) AnimationTimeFrame = actionTime;
    else AnimationTimeFrame = actionTime - remainingTime;
    SetFillAmount(actionTime > 0.0f ? AnimationTimeFrame / actionTime : 0.0f);
    IsActiveTimer = true;
    IsStartWarnTime = false;
}

void ActionTimeController::Tick(float tick) {
    if (!IsActiveTimer) return;
    AnimationTimeFrame += tick;
    SetFillAmount(TotalActionTime > 0.0f ? AnimationTimeFrame / TotalActionTime : 1.0f);
    const double elapsed = RoundHalfEven(AnimationTimeFrame);
    // With a total of 30 s, 22.5 rounds to 22, which the elapsed time reaches at 21.5 s.
    const double warnAt = RoundHalfEven(TotalActionTime * 75.0 / 100.0);
    if (elapsed >= warnAt && !IsStartWarnTime) {
        IsStartWarnTime = true;
        if (OnWarning) OnWarning();
    }
    if (AnimationTimeFrame >= TotalActionTime) {
        // Cleared before the callback runs, so the callback already finds the timer inactive.
        IsActiveTimer = false;
        if (OnTimeOut) OnTimeOut();
    }
}

std::unique_ptr<engine::Node> ActionTimeController::CloneSelf() const {
    auto copy = std::make_unique<ActionTimeController>(Name());
    CopyImageStateTo(*copy);
    return copy;
}

}  // namespace pellino::table
