// Cost of one headless frame (update + draw of the whole scene) of the
// client's scenes, through the real composition root.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/scene/SceneManager.h"
#include "main/ClientApp.h"

using namespace pellino;

namespace {

std::string TempDataDir(const char* tag) {
    auto dir = std::filesystem::temp_directory_path() / (std::string("pellino-bench-") + tag + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_SplashFrame(benchmark::State& state) {
    main::ClientOptions o;
    o.headless = true;
    o.dataDir = TempDataDir("splash");
    main::ClientApp app(o);
    if (!app.Init() || !app.Scenes().LoadSceneNow("_Splash")) {
        state.SkipWithError("client did not start");
        return;
    }
    app.GetEngine().AdvanceBy(0.1);
    for (auto _ : state) {
        app.GetEngine().FrameExact(1.0 / 60.0);  // update and draw
    }
}
BENCHMARK(BM_SplashFrame)->Unit(benchmark::kMicrosecond);

// A four-player computer game in progress: pawns walking and pulsing, rings
// spinning, the seat on turn blinking; update and draw of one frame.
void BM_LudoGameFrame(benchmark::State& state) {
    main::ClientOptions o;
    o.headless = true;
    o.dataDir = TempDataDir("ludo");
    o.play = main::PlayOptions{"computer", "ludo", 4, "red"};
    main::ClientApp app(o);
    if (!app.Init() || !app.Scenes().LoadSceneNow("_Game")) {
        state.SkipWithError("game scene did not start");
        return;
    }
    app.GetEngine().AdvanceBy(30.0, 0.1);
    for (auto _ : state) {
        app.GetEngine().FrameExact(1.0 / 60.0);
    }
}
BENCHMARK(BM_LudoGameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
