#pragma once
// Delayed named calls, repeating timers and routine resumption, in game time
// (or real time on request). Nothing ever sleeps: the frame loop calls Update,
// which fires everything due in time order with the clock set to each item's
// due time, so chained delays stay exact even in one large virtual step.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Handle.h"
#include "engine/Routine.h"

namespace pellino::engine {

class Time;

class Scheduler {
public:
    static Scheduler& Instance();           // the engine's scheduler
    static Scheduler* TryInstance();
    explicit Scheduler(Time& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // A call bound to an owner (ends with it; empty owner = unbound).
    // interval > 0 repeats every interval; interval < 0 repeats once per frame.
    // delay <= 0 fires on the next frame, never inside the current one.
    // Returns an id usable with Cancel.
    uint64_t Invoke(std::weak_ptr<NodeLife> owner, std::string name, float delay, std::function<void()> fn,
                    float interval = 0.0f, bool realtime = false);
    void Cancel(uint64_t id);
    void Cancel(const std::weak_ptr<NodeLife>& owner, std::string_view name);
    void CancelAll(const std::weak_ptr<NodeLife>& owner);
    bool IsInvoking(const std::weak_ptr<NodeLife>& owner, std::string_view name) const;

    // Routines: the first step runs at once (inside Start).
    RoutineHandle Start(std::weak_ptr<NodeLife> owner, Routine routine);
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    void StopAll(const std::weak_ptr<NodeLife>& owner);

    // Used by Wait awaiters: resume `h` after `seconds`.
    void ResumeAfter(std::coroutine_handle<> h, float seconds, bool realtime);

    // Fires everything due up to the time's current Now()/RealNow(), in due
    // order (ties: scheduling order). Called once per frame after Time::Advance.
    void Update();
    // Seconds of game time until the next item falls due; nothing when idle.
    std::optional<double> NextDueIn() const;
    size_t PendingCount() const;
    // True when an item is due now (one added by a tween callback after this
    // frame's Update); the engine then runs Update again within the frame.
    bool HasDue() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellino::engine
