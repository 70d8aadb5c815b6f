#include "main/FrameLoop.h"

#include <spdlog/spdlog.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "engine/backend/common/ImageFiles.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/SceneManager.h"
#include "main/OutputFile.h"
#include "platform/http/NetworkService.h"

namespace pellino::main {

namespace {

// Encodes the picture as PNG into an open stream (the caller checks the stream).
bool SavePngTo(const engine::PixelImage& image, std::FILE* stream) {
    return engine::backend::WritePng(image, stream);
}

// 0: nothing pending; 1: pause; 2: resume (the last signal wins).
std::atomic<int> g_pauseSignal{0};

void OnPauseSignal(int signal) { g_pauseSignal.store(signal == SIGUSR1 ? 1 : 2); }

// Hands a pending pause or resume signal to the engine (on the update thread).
void DeliverPauseSignal(engine::Engine& engine) {
    const int pending = g_pauseSignal.exchange(0);
    if (pending == 0) return;
    const bool paused = pending == 1;
    if (engine.AppPaused() == paused) return;
    spdlog::info("application {} (signal)", paused ? "paused" : "resumed");
    engine.NotifyPause(paused);
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void InstallPauseSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnPauseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
}

bool WriteScreenshot(engine::Backend& backend, engine::SceneManager& scenes, const std::string& path) {
    scenes.Render();
    engine::PixelImage image;
    if (!backend.GetRenderer().ReadPixels(image) || image.Empty()) {
        spdlog::error("screenshot: the frame could not be read back");
        return false;
    }
    // "/dev/null" is accepted so start-up can be measured without a file.
    // The PNG goes through a checked file: a failed write or close (a full
    // disk) is an error and leaves no truncated picture behind.
    std::string error;
    auto file = OutputFile::Create(path, &error);
    if (!file) {
        spdlog::error("screenshot: {}", error);
        return false;
    }
    if (!SavePngTo(image, file->Stream())) {
        file->Discard();
        spdlog::error("screenshot: could not write {}", path);
        return false;
    }
    if (!file->Commit()) {
        spdlog::error("screenshot: {}", file->Error());
        return false;
    }
    return true;
}

int RunWindowLoop(engine::Engine& engine, engine::Backend& backend, engine::SceneManager& scenes,
                  const LoopOptions& options) {
    const double frameTime = 1.0 / std::max(1.0, options.maxFps);
    const double loopFrameTime = 1.0 / std::clamp(options.loopFps, 1.0, std::max(1.0, options.maxFps));
    double last = backend.RealSeconds();
    while (!engine.QuitRequested()) {
        DeliverPauseSignal(engine);
        const double now = backend.RealSeconds();
        // A long stall (window dragged, debugger) must not become one huge step.
        const double dt = std::clamp(now - last, 0.0, 0.1);
        last = now;
        auto* net = platform::http::NetworkService::TryInstance();
        if (net) net->Poll();
        engine.FrameExact(dt);
        if (options.screenshot && engine.GetTime().Now() >= options.screenshotAt) {
            return WriteScreenshot(backend, scenes, *options.screenshot) ? 0 : 1;
        }
        // Idle screens sleep until input or the next timer instead of spinning;
        // screens where only loops move are drawn at the lower rate, waking
        // early for a call that falls due sooner.
        double wait = frameTime - (backend.RealSeconds() - now);
        if (engine.OnlyLoopsAnimate()) {
            double loopWait = loopFrameTime - (backend.RealSeconds() - now);
            if (auto due = engine.GetScheduler().NextDueIn()) loopWait = std::min(loopWait, *due);
            wait = std::max(wait, loopWait);
        } else if (auto next = engine.NextEventDelay(); !next || *next > frameTime) {
            const double until = next ? std::min(*next, 0.5) : 0.5;
            wait = std::max(wait, until);
        }
        if (options.screenshot) wait = std::min(wait, frameTime);
        if (auto cap = net ? net->MaxIdleWait(frameTime) : std::nullopt) wait = std::min(wait, *cap);
        if (wait > 0) backend.WaitFor(wait);
    }
    return 0;
}

int RunHeadlessLoop(engine::Engine& engine, engine::HeadlessBackend& backend, engine::SceneManager& scenes,
                    const LoopOptions& options) {
    constexpr double kStep = 1.0 / 60.0;
    if (options.screenshot) {
        // Only the frame at the screenshot time is drawn; the ones before it
        // would be thrown away.
        scenes.SetDrawEnabled(false);
        // Always run at least one frame so Start hooks have run.
        engine.FrameExact(0.0);
        backend.AdvanceClock(0.0);
        double remaining = options.screenshotAt;
        while (remaining > 1e-9 && !engine.QuitRequested()) {
            const double step = std::min(kStep, remaining);
            // Network work in flight takes real time; the clock waits for it.
            if (auto* net = platform::http::NetworkService::TryInstance()) net->PaceVirtualFrame(step);
            backend.AdvanceClock(step);
            engine.FrameExact(step);
            remaining -= step;
        }
        return WriteScreenshot(backend, scenes, *options.screenshot) ? 0 : 1;
    }
    // Without a screenshot a headless run goes on until something quits it;
    // whole idle stretches are skipped on the virtual clock.
    double deadline = 0;  // real time at which the next connected frame is due
    while (!engine.QuitRequested()) {
        DeliverPauseSignal(engine);
        auto next = engine.NextEventDelay();
        auto* net = platform::http::NetworkService::TryInstance();
        if (!next && !(net && net->IsActive()) && !options.watched) break;  // nothing will ever happen again
        double step = options.watched ? kStep : std::clamp(next.value_or(kStep), kStep, 1.0);
        if (net && net->IsActive()) {
            step = kStep;
            net->PaceVirtualFrame(step);
            // Real-time pacing: the rest of the frame's time goes to the network. A run that fell
            // behind (a slow machine) starts counting again rather than racing to catch up.
            const double now = WallSeconds();
            if (deadline == 0 || now > deadline + 0.25) deadline = now;
            deadline += step;
            if (const double left = deadline - WallSeconds(); left > 0) net->RunFor(left);
        } else {
            deadline = 0;
        }
        backend.AdvanceClock(step);
        engine.FrameExact(step);
    }
    return 0;
}

}  // namespace pellino::main
