#pragma once
// Tweens: values of screen objects animated over time.
//
//   auto seq = Tween::Sequence(body);
//   seq.Append(Tween::Scale(body, 1.0f, 0.35f).Ease(Ease::OutBounce));
//   seq.AppendInterval(3.0f);
//   seq.Append(Tween::Fade(group, 0.0f, 0.35f));
//   seq.OnComplete([h = body.GetHandle()] { if (h) h->Destroy(); });
//
// Tween and Sequence are small handles (copy them freely) to an animation
// owned by the engine's TweenManager; a handle to a finished or killed
// animation is inert and every call on it does nothing. A tween bound to a
// node (all node tweens, or SetTarget) dies silently with the node.
//
// Start values are read when the tween actually starts (after its delay, or
// when its sequence reaches it), so a move appended after another move starts
// where the first one ended. Tweens run on the same exact clock as the
// scheduler: a 0.35 s tween started at t ends at t + 0.35 in a step of any
// size, its completion callback sees Time::Now() == t + 0.35, and a value at
// the end of the duration is exactly the end value.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Ease.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace pellino::engine {

class Node;
class Time;
class Sequence;

enum class LoopType { Restart, Yoyo };
// Whether path and jump points are in the parent's space or in world space.
enum class PathSpace { Local, World };

namespace detail {
class TweenCore;
}

class Tween {
public:
    Tween() = default;

    // ---- node tweens (duration in seconds, linear unless Ease is set) ----
    static Tween Move(Node& node, Vec2 to, float duration);        // local position
    static Tween MoveWorld(Node& node, Vec2 to, float duration);   // world position
    static Tween Scale(Node& node, float to, float duration);
    static Tween Scale(Node& node, Vec2 to, float duration);
    static Tween Rotate(Node& node, float degrees, float duration);  // to an angle, clockwise positive
    static Tween Fade(Node& node, float alpha, float duration);      // node (group) alpha
    // Moves to `to` in `jumps` hops of height `power` (pixels, upwards).
    static Tween Jump(Node& node, Vec2 to, float power, int jumps, float duration,
                      PathSpace space = PathSpace::Local);
    // Catmull-Rom curve from the current position through the waypoints, at
    // an even speed along the way; ends exactly on the last waypoint.
    static Tween Path(Node& node, std::vector<Vec2> waypoints, float duration,
                      PathSpace space = PathSpace::Local);
    // Shakes around the start value and returns to it: `vibrato` direction
    // changes per play (at least one), each turning about half a turn give or take up to
    // `randomness` degrees (a fixed pattern, the same every run); with
    // fadeOut the strength decays to nothing by the end.
    static Tween ShakePosition(Node& node, float duration, Vec2 strength, int vibrato = 10, float randomness = 90.0f,
                               bool fadeOut = true);
    static Tween ShakeScale(Node& node, float duration, Vec2 strength, int vibrato = 10, float randomness = 90.0f,
                            bool fadeOut = true);

    // ---- value tweens (unbound unless SetTarget is called) ---------------
    static Tween Float(float from, float to, float duration, std::function<void(float)> setter);
    // From the getter's value at start to `to`.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
    static Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 to, float duration);
    static Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color to, float duration);
    // From `from` to `to` (the getter is not needed).
    static Tween FromTo(std::function<void(float)> setter, float from, float to, float duration);
    static Tween FromTo(std::function<void(Vec2)> setter, Vec2 from, Vec2 to, float duration);
    static Tween FromTo(std::function<void(Color)> setter, Color from, Color to, float duration);

    // ---- sequences -------------------------------------------------------
    static engine::Sequence Sequence();
    static engine::Sequence Sequence(Node& target);

    // ---- settings (chainable; call before the tween starts) ---------------
    Tween& Ease(engine::Ease ease);
    Tween& Delay(float seconds);
    // count plays in total; -1 = forever (inside a sequence: once). Yoyo plays
    // every second round backwards.
    Tween& Loops(int count, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> fn);
    // Once, when the tween starts (after its delay), before its start values
    // are read: a start state set here is where the tween begins.
    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    // Real time instead of game time (ignores time scale and pause).
    Tween& SetRealtime(bool realtime = true);
    // Binds the tween's life to a node.
    Tween& SetTarget(const Node& node);

    // Stops it. complete=true first jumps to the end (end values, remaining
    // sequence callbacks, OnComplete); otherwise nothing more is called.
    void Kill(bool complete = false);
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    // One play, without the delay.
    float Duration() const;

protected:
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(core) {}
    std::shared_ptr<detail::TweenCore> Core() const { return core_.lock(); }

private:
    friend class Sequence;
    friend class TweenManager;
    // Hands a new animation to the manager (bound to `target` when given).
    static Tween Register(std::shared_ptr<detail::TweenCore> core, const Node* target);
    std::weak_ptr<detail::TweenCore> core_;
};

// A timeline of tweens and callbacks played as one animation. A tween's
// length (duration, delay, loops) is read when it is placed, so set those
// before Append/Join/Insert; a placed tween is driven by the sequence only.
// Backward (yoyo) plays show the timeline in reverse but fire no callbacks.
class Sequence : public Tween {
public:
    Sequence() = default;

    // Places the tween at the end of the timeline.
    Sequence& Append(const Tween& tween);
    // Places the tween at the start of the most recently appended or joined one.
    Sequence& Join(const Tween& tween);
    // Places the tween at an absolute time of the timeline.
    Sequence& Insert(float atSeconds, const Tween& tween);
    Sequence& AppendInterval(float seconds);
    // Shifts everything later by `seconds`.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

    Sequence& Delay(float seconds);
    Sequence& Loops(int count, LoopType type = LoopType::Restart);
    Sequence& OnComplete(std::function<void()> fn);
    Sequence& OnStart(std::function<void()> fn);
    Sequence& OnUpdate(std::function<void()> fn);
    Sequence& SetRealtime(bool realtime = true);
    Sequence& SetTarget(const Node& node);

private:
    friend class Tween;
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
};

// Owns and advances every tween; one per engine.
class TweenManager {
public:
    static TweenManager& Instance();
    static TweenManager* TryInstance();

    explicit TweenManager(Time& time);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Advances every tween to the clock's current time (once per frame).
    void Update();

    // Kills tweens and sequences bound to the node (not its children).
    void KillTweensOf(const Node& node, bool complete = false);
    bool IsTweening(const Node& node) const;
    void KillAll();
    // Running top-level tweens and sequences.
    size_t ActiveCount() const;
    // Seconds of game time until the soonest running tween that ends (endless
    // loops are left out: they are decoration that never finishes anything);
    // nothing when no finite tween runs. Simulations jump the clock by it.
    std::optional<double> NextFiniteEndIn() const;

    // Used by the Tween factories.
    void Add(std::shared_ptr<detail::TweenCore> core);
    Time& GetTime() { return time_; }

private:
    struct Impl;
    Time& time_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellino::engine
