#pragma once
// Engine: the frame loop that drives everything on the single update thread.
//
// One Engine exists while the program (or a test) runs; it owns the clocks,
// the scheduler of delayed calls and routines, and the tween manager. The
// scene manager plugs into the loop through EngineHooks. No platform code
// here: backends feed real seconds, input and pause events in from outside.
//
// One frame, in order:
//   advance the clocks -> DispatchInput -> fixed-step ticks that fell due ->
//   scheduler (delayed calls, routines) -> Update -> tweens -> LateUpdate ->
//   deferred destroys -> EndOfFrame (scene loads) -> Draw
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Handle.h"

namespace pellino::engine {

class Node;
class Time;
class Scheduler;
class TweenManager;

// What the scene layer does at each point of the frame. All optional.
struct EngineHooks {
    virtual ~EngineHooks() = default;
    virtual void DispatchInput() {}
    virtual void FixedUpdate(float /*fixedDeltaTime*/) {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void LateUpdate() {}
    virtual void Draw() {}
    // After deferred destroys: scene loads take effect here.
    virtual void EndOfFrame() {}
};

class Engine {
public:
    // The running engine. Instance() asserts that one exists.
    static Engine& Instance();
    static Engine* TryInstance();

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Time& GetTime() { return *time_; }
    const Time& GetTime() const { return *time_; }
    Scheduler& GetScheduler() { return *scheduler_; }
    TweenManager& Tweens() { return *tweens_; }

    // Non-owning; the provider must outlive the engine or be unset first.
    void SetHooks(EngineHooks* hooks) { hooks_ = hooks; }
    EngineHooks* Hooks() const { return hooks_; }

    // Runs one frame of `realSeconds` of real time.
    void Frame(float realSeconds);
    // Same with a double-precision step (virtual clocks use this).
    void FrameExact(double realSeconds);
    // True while a frame is running (between the clock advance and Draw).
    bool InFrame() const { return inFrame_; }

    // Seconds until something is due: a delayed call, a routine, a deferred
    // destroy or a running tween (tweens and next-frame items give 0, i.e.
    // "the next frame"). Nothing when the engine is idle.
    std::optional<double> NextEventDelay() const;

    // True while the only things moving are endless decorative loops (a
    // pulse, a glow, a hand beckoning): no finite tween, no deferred destroy
    // and nothing due in the next frame. A window loop may then draw at a
    // lower rate, as the screen waits for the player.
    bool OnlyLoopsAnimate() const;

    // Headless helpers on the virtual clock.
    // Runs frames of at most maxStep until exactly `seconds` have passed.
    void AdvanceBy(double seconds, double maxStep = 1.0 / 60.0);
    // Runs until pred() holds or maxSeconds have passed; when nothing is
    // animating, the clock jumps straight to the next due item (every fixed
    // tick inside a jump still runs). Returns whether pred() held.
    bool RunFastUntil(const std::function<bool()>& pred, double maxSeconds, double maxStep = 1.0 / 60.0);
    // Like RunFastUntil, but endless decorative tweens (pulses, blinks,
    // swings) do not hold the clock back: it jumps to the next scheduled call
    // or the end of the soonest finite tween, at most maxJump at a time.
    // With fixedJumps every frame is maxJump long: delayed calls, routines
    // and tween callbacks still fire at their exact times inside a frame, so
    // only code that polls in Update could tell (the game controllers do not;
    // the simulation's trace is the same for small and large frames).
    bool SimulateUntil(const std::function<bool()>& pred, double maxSeconds, double maxJump = 1.0,
                       bool fixedJumps = false);
    // The delay SimulateUntil jumps by (nothing when idle).
    std::optional<double> NextSimulationDelay() const;

    // Node::Destroy queues here; the node is detached and freed after LateUpdate.
    void QueueDestroy(Node& node);
    size_t PendingDestroyCount() const { return pendingDestroy_.size(); }
    // Frees queued nodes now (also run inside every frame).
    void ProcessDestroys();

    // Quit request (exit dialog, update hand-over); the loop owner reads it.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Application pause / resume notifications from the platform.
    using ListenerId = uint64_t;
    ListenerId AddPauseListener(std::function<void(bool paused)> fn);
    void RemovePauseListener(ListenerId id);
    void NotifyPause(bool paused);
    bool AppPaused() const { return appPaused_; }

    // Device back key: handlers form a stack; the most recently added one is
    // asked first and consumes the key by returning true.
    ListenerId AddBackKeyListener(std::function<bool()> handler);
    void RemoveBackKeyListener(ListenerId id);
    // Returns whether a handler consumed the key.
    bool DispatchBackKey();

private:
    std::unique_ptr<Time> time_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<TweenManager> tweens_;
    EngineHooks* hooks_ = nullptr;
    Engine* previous_ = nullptr;  // restored as Instance when this one goes
    double fixedAccumulator_ = 0.0;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool appPaused_ = false;
    std::vector<NodeHandle> pendingDestroy_;
    ListenerId nextListenerId_ = 1;
    std::vector<std::pair<ListenerId, std::function<void(bool)>>> pauseListeners_;
    std::vector<std::pair<ListenerId, std::function<bool()>>> backKeyListeners_;
};

}  // namespace pellino::engine
