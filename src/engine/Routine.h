#pragma once
// Timed routines as C++20 coroutines:
//
//   Routine LGameController::InitLocalGame() {
//       co_await Wait(0.2f);
//       ...
//   }
//   handle_ = StartRoutine(InitLocalGame());   // owned by the node
//
// A routine runs on the frame loop (never on another thread) and ends with its
// owner node. Awaitables: Wait (game seconds), WaitRealtime (real seconds),
// NextFrame, and another Routine (runs it to its end first).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace pellino::engine {

class Scheduler;

struct WaitAwaiter {
    float seconds = 0.0f;
    bool realtime = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline WaitAwaiter Wait(float seconds) { return {seconds, false}; }
inline WaitAwaiter WaitRealtime(float seconds) { return {seconds, true}; }
// Resumes on the next frame.
inline WaitAwaiter NextFrame() { return {0.0f, false}; }

class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // awaiting parent routine, if any
        uint64_t id = 0;                       // scheduler id of the top routine
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }
    std::coroutine_handle<promise_type> Release() { auto h = handle_; handle_ = {}; return h; }

    // Awaiting a routine runs it inside the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    std::coroutine_handle<promise_type> handle_;
};

// Identifies a started routine; empty when default-constructed.
struct RoutineHandle {
    uint64_t id = 0;
    bool Valid() const { return id != 0; }
    // True while the routine has not finished or been stopped.
    bool IsRunning() const;
    void Stop();
};

}  // namespace pellino::engine
