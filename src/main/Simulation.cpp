#include "main/Simulation.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>

#include "app/PreferenceManager.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/SceneManager.h"
#include "game/ludo/LGameController.h"
#include "game/rules/Random.h"
#include "game/snakes/SGameController.h"
#include "main/ClientApp.h"
#include "main/OutputFile.h"
#include "main/SimulationMatches.h"
#include "main/SimulationRecorder.h"

namespace pellino::main {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A signal that asks the run to stop: the run ends between two frames, removes
// what it made (the temporary data folder with its preference key, a partial
// trace) and then dies of the same signal.
volatile std::sig_atomic_t g_stopSignal = 0;
extern "C" void OnStopSignal(int sig) { g_stopSignal = sig; }

class StopSignals {
public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &sa, &old_[i]);
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_[i], nullptr);
    }
    static bool Stopped() { return g_stopSignal != 0; }
    // Ends the process with the caught signal's default action (after cleaning up).
    static void RaiseCaught() {
        const int sig = g_stopSignal;
        if (sig == 0) return;
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> old_{};
};

// The temporary data folder of a run, removed with everything in it at the end.
class TempDataDir {
public:
    TempDataDir() {
        std::string templ = (fs::temp_directory_path() / "pellino-sim-XXXXXX").string();
        if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
    }
    ~TempDataDir() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Every seat a computer player: the seat list of a computer game with the
// device user's seat handed to the computer too.
// One transaction: another run on the same data folder never reads the seat list half-made
// (with a seat left to a human, its game would never end).
bool StoreAllBotGame(const SimOptions& o) {
    return app::PreferenceManager::WriteTogether([&] {
        PlayOptions play{"computer", o.game, o.players, "red"};
        if (!ClientApp::PrepareDeviceGame(play, nullptr)) return false;
        auto seats = app::PreferenceManager::GetPlayersGameData();
        if (!seats) return false;
        for (auto& s : *seats) s.IsBot = true;
        return app::PreferenceManager::SetPlayersGameData(*seats);
    });
}

std::vector<BotStrategy> StrategiesOf(const SimOptions& o) {
    if (!o.bots.empty()) return o.bots;
    return std::vector<BotStrategy>(static_cast<std::size_t>(o.players), BotStrategy::Heuristic);
}

struct RunStats {
    int finished = 0;
    uint64_t frames = 0;
    size_t nodes = 0;
};

// The games without a scene: the local sources of turns alone.
int RunFast(const SimOptions& options, SimulationRecorder& rec, RunStats& stats) {
    const auto strategies = StrategiesOf(options);
    for (int g = 0; g < options.games; ++g) {
        if (StopSignals::Stopped() || !rec.TraceOk()) return 1;
        rec.BeginGame(g, strategies);
        SimGame game{g, GameSeed(options.seed, static_cast<uint64_t>(g)), options.players, strategies};
        const bool done = (options.game == "ludo" ? PlayLudoMatch(game, rec) : PlaySnakesMatch(game, rec)) && rec.Ended();
        if (!done) {
            std::fprintf(stderr, "pellino sim: game %d did not finish\n", g);
            return 1;
        }
        rec.EndGame();
        ++stats.finished;
    }
    return 0;
}

// The games through the game scene and its controllers on the headless backend.
int RunScene(const SimOptions& options, SimulationRecorder& rec, RunStats& stats) {
    const auto strategies = StrategiesOf(options);
    std::optional<TempDataDir> temp;
    std::string dataDir = options.dataDir;
    if (dataDir.empty()) {
        temp.emplace();
        dataDir = temp->Path();
        if (dataDir.empty()) {
            std::fprintf(stderr, "pellino sim: no temporary folder could be made\n");
            return 1;
        }
    }
    ClientOptions co;
    co.headless = true;
    co.dataDir = dataDir;
    ClientApp app(co);
    if (!app.Init()) return 1;
    auto& scenes = app.Scenes();
    scenes.SetDrawEnabled(false);
    // Nothing reads the sounds the games play; a log of them only grows.
    if (auto* headless = app.Headless()) headless->SetAudioRecording(false);
    auto& engine = app.GetEngine();

    int exitCode = 0;
    for (int g = 0; g < options.games; ++g) {
        if (StopSignals::Stopped() || !rec.TraceOk()) {
            exitCode = 1;
            break;
        }
        rec.BeginGame(g, strategies);
        if (!StoreAllBotGame(options)) {
            std::fprintf(stderr, "pellino sim: the game records could not be stored\n");
            exitCode = 1;
            break;
        }
        auto loaded = scenes.LoadSceneNow("_Game");
        if (!loaded) {
            std::fprintf(stderr, "pellino sim: the game scene did not load\n");
            for (const auto& e : loaded.errors) std::fprintf(stderr, "  %s\n", e.c_str());
            exitCode = 1;
            break;
        }
        // The controller becomes current during the first frame.
        engine.FrameExact(0.0);
        const uint64_t gameSeed = GameSeed(options.seed, static_cast<uint64_t>(g));
        rules::SeededRandom random(gameSeed);
        ludo::LGameController* ludoCtrl = nullptr;
        snakes::SGameController* snakesCtrl = nullptr;
        if (options.game == "ludo") {
            ludoCtrl = ludo::LGameController::Instance();
            if (ludoCtrl != nullptr) {
                ludoCtrl->SetObserver(&rec);
                ludoCtrl->SetRandom(random.AsFunction());
                if (auto seats = app::PreferenceManager::GetPlayersGameData()) {
                    std::vector<int> positions;
                    for (const auto& s : *seats) positions.push_back(s.Pos);
                    std::sort(positions.begin(), positions.end());
                    for (std::size_t i = 0; i < positions.size() && i < strategies.size(); ++i)
                        ludoCtrl->SetChooser(positions[i], MakePawnChooser(strategies[i], gameSeed, positions[i]));
                }
                ludoCtrl->OnLeaveGame = [] {};
            }
        } else {
            snakesCtrl = snakes::SGameController::Instance();
            if (snakesCtrl != nullptr) {
                snakesCtrl->SetObserver(&rec);
                snakesCtrl->SetRandomSeed(gameSeed);
                snakesCtrl->OnLeave = [] {};
            }
        }
        if (ludoCtrl == nullptr && snakesCtrl == nullptr) {
            std::fprintf(stderr, "pellino sim: no %s controller in the game scene\n", options.game.c_str());
            exitCode = 1;
            break;
        }
        // Frames of a second by default: timers and tween callbacks fire at
        // their exact times inside a frame, so the same seed gives the same
        // trace as 1/60 s frames (the simulation test checks it), far faster.
        const bool done = engine.SimulateUntil([&] { return rec.Ended() || StopSignals::Stopped() || !rec.TraceOk(); },
                                               4 * 3600.0, options.frameSeconds, /*fixedJumps=*/true);
        if (ludoCtrl) ludoCtrl->SetObserver(nullptr);
        if (snakesCtrl) snakesCtrl->SetObserver(nullptr);
        if (StopSignals::Stopped() || !rec.TraceOk()) {
            exitCode = 1;
            break;
        }
        if (!done || !rec.Ended()) {
            std::fprintf(stderr, "pellino sim: game %d did not finish\n", g);
            exitCode = 1;
            break;
        }
        rec.EndGame();
        ++stats.finished;
    }
    stats.frames = engine.GetTime().FrameCount();
    if (auto* root = scenes.SceneRoot()) root->VisitDepthFirst([&](engine::Node&) { ++stats.nodes; });
    return exitCode;
}

json StrategySummary(const SimulationRecorder& rec) {
    json out = json::object();
    for (const auto& [strategy, tally] : rec.strategies) {
        const auto ci = WilsonInterval95(tally.Wins, tally.Seats);
        out[std::string(StrategyName(strategy))] = {
            {"seats", tally.Seats},
            {"wins", tally.Wins},
            {"win_share", tally.Seats ? static_cast<double>(tally.Wins) / static_cast<double>(tally.Seats) : 0.0},
            {"ci95", {ci[0], ci[1]}},
        };
    }
    return out;
}

}  // namespace

int RunSimulation(const SimOptions& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    if (options.game != "ludo" && options.game != "snakes") {
        std::fprintf(stderr, "pellino sim: unknown game %s\n", options.game.c_str());
        return 2;
    }
    StopSignals signals;
    // The trace is opened first: a trace that cannot be written stops the
    // run before anything is made.
    std::unique_ptr<OutputFile> trace;
    if (!options.traceFile.empty()) {
        std::string error;
        trace = OutputFile::Create(options.traceFile, &error);
        if (!trace) {
            std::fprintf(stderr, "pellino sim: trace: %s\n", error.c_str());
            return 1;
        }
    }
    SimulationRecorder rec(trace.get());
    RunStats stats;
    int exitCode = options.fast ? RunFast(options, rec, stats) : RunScene(options, rec, stats);

    if (StopSignals::Stopped()) {
        if (trace) trace->Discard();
        std::fprintf(stderr, "pellino sim: stopped by signal %d\n", static_cast<int>(g_stopSignal));
        StopSignals::RaiseCaught();
        return 128 + g_stopSignal;
    }
    if (trace) {
        if (!rec.TraceOk() || !trace->Commit()) {
            std::fprintf(stderr, "pellino sim: trace: %s; the trace was removed\n", trace->Error().c_str());
            return 1;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    json wins = json::object();
    for (int p = 0; p < 4; ++p) wins[std::to_string(p)] = rec.winsByPos[static_cast<std::size_t>(p)];
    const int finished = stats.finished;
    json summary = {
        {"game", options.game},
        {"players", options.players},
        {"seed", options.seed},
        {"fast", options.fast},
        {"games", finished},
        {"total_turns", rec.turns},
        {"avg_turns_per_game", finished ? static_cast<double>(rec.turns) / finished : 0.0},
        {"wins_by_seat", wins},
        {"strategies", StrategySummary(rec)},
        {"rolls", rec.rolls},
        {"six_rate", rec.rolls ? static_cast<double>(rec.sixes) / static_cast<double>(rec.rolls) : 0.0},
        {"captures", rec.captures},
        {"slides", rec.slides},
        {"wall_seconds", wall},
        {"games_per_second", wall > 0 ? finished / wall : 0.0},
        {"frames", stats.frames},
        {"scene_nodes", stats.nodes},
    };
    const std::string text = summary.dump() + "\n";
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pellino sim: the summary could not be written to standard output\n");
        return 1;
    }
    return exitCode;
}

}  // namespace pellino::main
