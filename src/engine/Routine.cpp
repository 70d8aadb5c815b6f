#include "engine/Routine.h"

#include "engine/Scheduler.h"

namespace pellino::engine {

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) const {
    Scheduler::Instance().ResumeAfter(h, seconds, realtime);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A nested routine hands control straight back to the routine awaiting
    // it; a top routine stops here and the scheduler frees its frame.
    if (auto cont = h.promise().continuation) return cont;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> awaiting) noexcept {
    // Start the awaited routine right away; it resumes `awaiting` when done.
    handle_.promise().continuation = awaiting;
    return handle_;
}

}  // namespace pellino::engine
