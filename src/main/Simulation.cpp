#include "main/Simulation.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

#include "app/PreferenceManager.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/scene/SceneManager.h"
#include "game/ludo/LGameController.h"
#include "game/rules/Random.h"
#include "game/snakes/SGameController.h"
#include "game/table/GameObserver.h"
#include "main/ClientApp.h"

namespace pellino::main {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Counts what the controllers report and writes the trace lines.
class SimRecorder {
public:
    explicit SimRecorder(std::ostream* trace) : trace_(trace) {}

    void BeginGame(int game) { game_ = game; }
    void Write(json line) {
        if (!trace_) return;
        json out = {{"game", game_}};
        out.update(line);
        (*trace_) << out.dump() << '\n';
    }

    int game_ = 0;
    long turns = 0;
    long rolls = 0;
    long sixes = 0;
    long captures = 0;
    long slides = 0;
    std::map<int, long> winsByPos;
    std::ostream* trace_;
};

// One observer follows both games.
class TraceObserver final : public table::GameObserver {
public:
    explicit TraceObserver(SimRecorder& r) : r_(r) {}
    void OnGameStart(const std::vector<table::SeatInfo>& seats) override {
        json list = json::array();
        for (const auto& s : seats) list.push_back({{"pos", s.Pos}, {"user", s.UserId}, {"bot", s.IsBot}});
        r_.Write({{"ev", "start"}, {"seats", list}});
    }
    void OnTurn(int pos, int /*dice*/) override {
        ++r_.turns;
        r_.Write({{"ev", "turn"}, {"pos", pos}});
    }
    void OnRoll(int pos, int dice) override {
        ++r_.rolls;
        if (dice == 6) ++r_.sixes;
        r_.Write({{"ev", "roll"}, {"pos", pos}, {"dice", dice}});
    }
    void OnMove(int pos, int pawn, int from, int to) override {
        r_.Write({{"ev", "move"}, {"pos", pos}, {"pawn", pawn}, {"from", from}, {"to", to}});
    }
    void OnCapture(int pos, int victimPos, int pawn, int at) override {
        ++r_.captures;
        r_.Write({{"ev", "capture"}, {"pos", pos}, {"victim", victimPos}, {"pawn", pawn}, {"at", at}});
    }
    void OnRank(int pos, int rank) override {
        if (rank == 1) ++r_.winsByPos[pos];
        r_.Write({{"ev", "rank"}, {"pos", pos}, {"rank", rank}});
    }
    void OnSlide(int pos, int from, int to, const std::string& kind) override {
        ++r_.slides;
        r_.Write({{"ev", "slide"}, {"pos", pos}, {"from", from}, {"to", to}, {"kind", kind}});
    }
    void OnGameEnd(const std::vector<gameui::LWinningDataModel>& /*results*/) override {
        ended = true;
        r_.Write({{"ev", "end"}});
    }
    bool ended = false;

private:
    SimRecorder& r_;
};

std::string MakeTempDataDir() {
    std::string templ = (fs::temp_directory_path() / "pellino-sim-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) return {};
    return templ;
}

// Every seat a computer player: the seat list of a computer game with the
// device user's seat handed to the computer too.
bool StoreAllBotGame(const SimOptions& o) {
    PlayOptions play{"computer", o.game, o.players, "red"};
    if (!ClientApp::PrepareDeviceGame(play, nullptr)) return false;
    auto seats = app::PreferenceManager::GetPlayersGameData();
    if (!seats) return false;
    for (auto& s : *seats) s.IsBot = true;
    app::PreferenceManager::SetPlayersGameData(*seats);
    return true;
}

}  // namespace

int RunSimulation(const SimOptions& options) {
    const auto wallStart = std::chrono::steady_clock::now();
    if (options.game != "ludo" && options.game != "snakes") {
        std::fprintf(stderr, "pellino sim: unknown game %s\n", options.game.c_str());
        return 2;
    }
    std::string dataDir = options.dataDir;
    const bool tempDir = dataDir.empty();
    if (tempDir) dataDir = MakeTempDataDir();
    if (dataDir.empty()) {
        std::fprintf(stderr, "pellino sim: no temporary folder\n");
        return 1;
    }

    std::unique_ptr<std::ofstream> traceFile;
    if (!options.traceFile.empty()) {
        traceFile = std::make_unique<std::ofstream>(options.traceFile, std::ios::trunc);
        if (!*traceFile) {
            std::fprintf(stderr, "pellino sim: cannot write %s\n", options.traceFile.c_str());
            return 1;
        }
    }
    SimRecorder rec(traceFile.get());
    int finished = 0;
    int exitCode = 0;
    uint64_t frames = 0;
    size_t nodes = 0;
    {
        ClientOptions co;
        co.headless = true;
        co.dataDir = dataDir;
        ClientApp app(co);
        if (!app.Init()) return 1;
        auto& scenes = app.Scenes();
        scenes.SetDrawEnabled(false);
        auto& engine = app.GetEngine();

        for (int g = 0; g < options.games; ++g) {
            rec.BeginGame(g);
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
            TraceObserver observer(rec);
            const uint64_t gameSeed = options.seed + static_cast<uint64_t>(g) * 0x9E3779B97F4A7C15ULL;
            rules::SeededRandom random(gameSeed);
            ludo::LGameController* ludoCtrl = nullptr;
            snakes::SGameController* snakesCtrl = nullptr;
            if (options.game == "ludo") {
                ludoCtrl = ludo::LGameController::Instance();
                if (ludoCtrl != nullptr) {
                    ludoCtrl->SetObserver(&observer);
                    ludoCtrl->SetRandom(random.AsFunction());
                    ludoCtrl->OnLeaveGame = [] {};
                }
            } else {
                snakesCtrl = snakes::SGameController::Instance();
                if (snakesCtrl != nullptr) {
                    snakesCtrl->SetObserver(&observer);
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
            const bool done = engine.SimulateUntil([&] { return observer.ended; }, 4 * 3600.0, options.frameSeconds, /*fixedJumps=*/true);
            if (ludoCtrl) ludoCtrl->SetObserver(nullptr);
            if (snakesCtrl) snakesCtrl->SetObserver(nullptr);
            if (!done) {
                std::fprintf(stderr, "pellino sim: game %d did not finish\n", g);
                exitCode = 1;
                break;
            }
            ++finished;
        }
        frames = engine.GetTime().FrameCount();
        if (auto* root = scenes.SceneRoot()) root->VisitDepthFirst([&](engine::Node&) { ++nodes; });
    }
    if (tempDir) {
        std::error_code ec;
        fs::remove_all(dataDir, ec);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    json wins = json::object();
    for (int p = 0; p < 4; ++p) wins[std::to_string(p)] = rec.winsByPos.count(p) ? rec.winsByPos[p] : 0;
    json summary = {
        {"game", options.game},
        {"players", options.players},
        {"seed", options.seed},
        {"games", finished},
        {"total_turns", rec.turns},
        {"avg_turns_per_game", finished ? static_cast<double>(rec.turns) / finished : 0.0},
        {"wins_by_seat", wins},
        {"rolls", rec.rolls},
        {"six_rate", rec.rolls ? static_cast<double>(rec.sixes) / static_cast<double>(rec.rolls) : 0.0},
        {"captures", rec.captures},
        {"slides", rec.slides},
        {"wall_seconds", wall},
        {"frames", frames},
        {"scene_nodes", nodes},
    };
    std::printf("%s\n", summary.dump().c_str());
    return exitCode;
}

}  // namespace pellino::main
