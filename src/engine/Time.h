#pragma once
// Game time (scalable, pausable) and real time of the frame loop.
// Headless runs drive both from a virtual clock, so timings are exact.
#include <cstdint>

namespace pellino::engine {

class Time {
public:
    // Seconds of game time since start (scaled, frozen while paused).
    double Now() const { return time_; }
    // Seconds of real time since start (never scaled or paused).
    double RealNow() const { return realTime_; }
    float DeltaTime() const { return delta_; }
    float UnscaledDeltaTime() const { return realDelta_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    bool Paused() const { return paused_; }
    void SetPaused(bool p) { paused_ = p; }
    // Length of the fixed-step tick (ring spin, turn timer).
    float FixedDeltaTime() const { return fixedDelta_; }
    void SetFixedDeltaTime(float s) { fixedDelta_ = s; }
    uint64_t FrameCount() const { return frames_; }

    // Advances by one frame of `realSeconds`; game time moves by
    // realSeconds × scale unless paused. Called by the engine only.
    void Advance(float realSeconds) {
        realDelta_ = realSeconds;
        realTime_ += realSeconds;
        delta_ = paused_ ? 0.0f : realSeconds * timeScale_;
        time_ += delta_;
        ++frames_;
    }
    // Same with a double-precision step, so virtual clocks add up exactly.
    void AdvanceExact(double realSeconds) {
        realDelta_ = static_cast<float>(realSeconds);
        realTime_ += realSeconds;
        const double game = paused_ ? 0.0 : realSeconds * static_cast<double>(timeScale_);
        delta_ = static_cast<float>(game);
        time_ += game;
        ++frames_;
    }
    // Sets the clocks to an exact point inside a frame, so that a callback due
    // at t sees Now() == t (used by the scheduler while firing).
    void SetNowForCallback(double gameTime, double realTime) { time_ = gameTime; realTime_ = realTime; }

private:
    double time_ = 0.0;
    double realTime_ = 0.0;
    float delta_ = 0.0f;
    float realDelta_ = 0.0f;
    float timeScale_ = 1.0f;
    float fixedDelta_ = 0.02f;
    bool paused_ = false;
    uint64_t frames_ = 0;
};

}  // namespace pellino::engine
