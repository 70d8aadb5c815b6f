#include "engine/Engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace pellino::engine {

namespace {
Engine* g_engine = nullptr;
// Fixed ticks per frame are bounded only as a guard against a runaway clock;
// headless jumps of a minute still run every tick.
constexpr int kMaxFixedTicksPerFrame = 1'000'000;
}  // namespace

Engine& Engine::Instance() {
    if (g_engine == nullptr) {
        std::fputs("Engine::Instance used before the engine was created\n", stderr);
        std::abort();
    }
    return *g_engine;
}

Engine* Engine::TryInstance() { return g_engine; }

Engine::Engine()
    : time_(std::make_unique<Time>()),
      scheduler_(std::make_unique<Scheduler>(*time_)),
      tweens_(std::make_unique<TweenManager>(*time_)),
      previous_(g_engine) {
    g_engine = this;
}

Engine::~Engine() {
    ProcessDestroys();
    if (g_engine == this) g_engine = previous_;
    // Tweens and routines may hold handles only; nodes still alive elsewhere
    // find no scheduler or tween manager from here on.
    tweens_.reset();
    scheduler_.reset();
}

void Engine::Frame(float realSeconds) { FrameExact(static_cast<double>(realSeconds)); }

void Engine::FrameExact(double realSeconds) {
    if (inFrame_) return;  // a frame never runs inside another
    if (realSeconds < 0.0) realSeconds = 0.0;
    inFrame_ = true;
    time_->AdvanceExact(realSeconds);
    if (hooks_) hooks_->DispatchInput();

    const double fixed = time_->FixedDeltaTime();
    if (fixed > 0.0) {
        fixedAccumulator_ += time_->Paused() ? 0.0 : realSeconds * static_cast<double>(time_->TimeScale());
        int ticks = 0;
        // The small allowance keeps sums of float steps from dropping a tick
        // that is due on the dot.
        while (fixedAccumulator_ + 1e-9 >= fixed && ticks < kMaxFixedTicksPerFrame) {
            fixedAccumulator_ -= fixed;
            ++ticks;
            if (hooks_) hooks_->FixedUpdate(static_cast<float>(fixed));
        }
        if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    }

    scheduler_->Update();
    if (hooks_) hooks_->Update(time_->DeltaTime());
    tweens_->Update();
    // Tween callbacks may have started delays that fall inside this frame;
    // run them (and the tweens they start) at their exact times now.
    for (int round = 0; round < 16 && scheduler_->HasDue(); ++round) {
        scheduler_->Update();
        tweens_->Update();
    }
    if (hooks_) hooks_->LateUpdate();
    ProcessDestroys();
    if (hooks_) hooks_->EndOfFrame();
    if (hooks_) hooks_->Draw();
    inFrame_ = false;
}

std::optional<double> Engine::NextEventDelay() const {
    if (!pendingDestroy_.empty() || tweens_->ActiveCount() > 0) return 0.0;
    return scheduler_->NextDueIn();
}

bool Engine::OnlyLoopsAnimate() const {
    if (!pendingDestroy_.empty() || tweens_->ActiveCount() == 0 || tweens_->NextFiniteEndIn()) return false;
    const auto due = scheduler_->NextDueIn();
    return !due || *due > 0.0;
}

void Engine::AdvanceBy(double seconds, double maxStep) {
    if (maxStep <= 0.0) maxStep = 1.0 / 60.0;
    const double target = time_->RealNow() + seconds;
    // Steps are taken against the absolute target so rounding never adds up
    // to an extra or a missing frame.
    while (target - time_->RealNow() > 1e-9) {
        const double step = std::min(maxStep, target - time_->RealNow());
        FrameExact(step);
    }
}

bool Engine::RunFastUntil(const std::function<bool()>& pred, double maxSeconds, double maxStep) {
    if (maxStep <= 0.0) maxStep = 1.0 / 60.0;
    const double end = time_->RealNow() + maxSeconds;
    while (true) {
        if (pred()) return true;
        const double left = end - time_->RealNow();
        if (left <= 1e-9) return false;
        double step = maxStep;
        const auto next = NextEventDelay();
        // Jump straight to the next due item when nothing is animating. With
        // nothing pending at all, keep stepping frames: input or network
        // polling in the hooks may still produce work.
        if (next && *next > maxStep) step = *next;
        FrameExact(std::min(step, left));
    }
}

std::optional<double> Engine::NextSimulationDelay() const {
    if (!pendingDestroy_.empty()) return 0.0;
    auto next = scheduler_->NextDueIn();
    if (auto t = tweens_->NextFiniteEndIn(); t && (!next || *t < *next)) next = t;
    return next;
}

bool Engine::SimulateUntil(const std::function<bool()>& pred, double maxSeconds, double maxJump, bool fixedJumps) {
    const double end = time_->RealNow() + maxSeconds;
    int zeroSteps = 0;
    while (true) {
        if (pred()) return true;
        const double left = end - time_->RealNow();
        if (left <= 1e-9) return false;
        double step = maxJump;
        if (auto next = NextSimulationDelay(); next && !fixedJumps) step = std::clamp(*next, 0.0, maxJump);
        // A zero step still runs a frame: next-frame items and destroys need
        // one. Something due every frame must not stop the clock, though.
        zeroSteps = step <= 0.0 ? zeroSteps + 1 : 0;
        if (zeroSteps > 4) step = 1.0 / 60.0;
        FrameExact(std::min(step, left));
    }
}

void Engine::QueueDestroy(Node& node) {
    NodeHandle h = node.GetHandle();
    for (const auto& p : pendingDestroy_)
        if (p.Get() == &node) return;
    pendingDestroy_.push_back(std::move(h));
}

void Engine::ProcessDestroys() {
    // OnDisable handlers may destroy more nodes; keep going until none are left.
    while (!pendingDestroy_.empty()) {
        std::vector<NodeHandle> batch;
        batch.swap(pendingDestroy_);
        for (auto& h : batch) {
            Node* n = h.Get();
            if (n == nullptr) continue;  // freed with an ancestor already
            n->PropagateActiveChange(false);
            n = h.Get();
            if (n == nullptr) continue;
            if (Node* parent = n->Parent()) {
                std::unique_ptr<Node> owned = parent->DetachChild(*n);
                owned.reset();
            }
            // A root is owned by whoever created it; it stays marked destroyed.
        }
    }
}

Engine::ListenerId Engine::AddPauseListener(std::function<void(bool)> fn) {
    const ListenerId id = nextListenerId_++;
    pauseListeners_.emplace_back(id, std::move(fn));
    return id;
}

void Engine::RemovePauseListener(ListenerId id) {
    std::erase_if(pauseListeners_, [id](const auto& p) { return p.first == id; });
}

void Engine::NotifyPause(bool paused) {
    appPaused_ = paused;
    auto listeners = pauseListeners_;  // listeners may remove themselves
    for (auto& [id, fn] : listeners)
        if (fn) fn(paused);
}

Engine::ListenerId Engine::AddBackKeyListener(std::function<bool()> handler) {
    const ListenerId id = nextListenerId_++;
    backKeyListeners_.emplace_back(id, std::move(handler));
    return id;
}

void Engine::RemoveBackKeyListener(ListenerId id) {
    std::erase_if(backKeyListeners_, [id](const auto& p) { return p.first == id; });
}

bool Engine::DispatchBackKey() {
    auto handlers = backKeyListeners_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        const ListenerId id = it->first;
        // A handler removed by a later one during this dispatch is skipped.
        const bool stillThere = std::any_of(backKeyListeners_.begin(), backKeyListeners_.end(),
                                            [id](const auto& p) { return p.first == id; });
        if (stillThere && it->second && it->second()) return true;
    }
    return false;
}

}  // namespace pellino::engine
