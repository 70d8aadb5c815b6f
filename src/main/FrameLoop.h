#pragma once
// Drives the engine: real time with a window, or a virtual clock headless.
#include <functional>
#include <optional>
#include <string>

namespace pellino::engine {
class Engine;
class Backend;
class HeadlessBackend;
class SceneManager;
}  // namespace pellino::engine

namespace pellino::main {

struct LoopOptions {
    // Render the frame at this game time to PNG and stop.
    std::optional<std::string> screenshot;
    double screenshotAt = 0.0;
    double maxFps = 60.0;
    // While only endless decorative loops move (a glow, a beckoning hand), a
    // waiting screen is drawn this often instead: it looks the same to a
    // waiting player and costs a fraction of the processor.
    double loopFps = 15.0;
    // Something watches the screen every frame (--autoplay): headless runs advance in frames
    // without skipping idle stretches, and do not end when nothing is scheduled.
    bool watched = false;
};

// Window loop: frames paced to the display rate, at loopFps while only
// endless loops move, idle waits until input or the next due timer; input
// ends every wait at once. Stops on quit. Returns the process exit code.
int RunWindowLoop(engine::Engine& engine, engine::Backend& backend, engine::SceneManager& scenes,
                  const LoopOptions& options);

// Headless loop: the virtual clock advances in 1/60 s frames; with a
// screenshot it stops at that time, otherwise it runs until quit. While a
// connection is open (a room server answers in real time) the frames follow
// the real clock, so the client is never ahead of the server's timers; the
// game's own timings still run at --time-scale. Idle stretches without a
// connection are skipped.
//
// Both loops take SIGUSR1 as "the application went to the background" and
// SIGUSR2 as "it came back" (the engine's pause notification, as a window
// minimised and restored gives).
int RunHeadlessLoop(engine::Engine& engine, engine::HeadlessBackend& backend, engine::SceneManager& scenes,
                    const LoopOptions& options);

// Installs the SIGUSR1/SIGUSR2 handlers (once per process).
void InstallPauseSignals();

// Renders the current scene and writes it as PNG; false (logged) on failure.
bool WriteScreenshot(engine::Backend& backend, engine::SceneManager& scenes, const std::string& path);

}  // namespace pellino::main
