#pragma once
// The _Game scene on the headless harness with a Ludo game on the device set up from records (no
// preferences), sounds recorded with the game clock, and an observer that records what happened.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneHarness.h"
#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"
#include "engine/backend/headless/RecordingAudioDevice.h"
#include "game/ludo/LGameController.h"
#include "game/table/GameObserver.h"
#include "game/services/GameServices.h"
#include "game/rules/Random.h"

namespace pellino::ludo::testing {

struct Event {
    enum Kind { Start, Turn, Roll, Move, Capture, Rank, End } kind;
    double time = 0;
    int pos = 0, a = 0, b = 0, c = 0;
};

struct RecordingObserver : table::GameObserver {
    std::vector<Event> events;
    double Now() const;
    void OnGameStart(const std::vector<table::SeatInfo>& seats) override;
    void OnTurn(int pos, int dice) override { events.push_back({Event::Turn, Now(), pos, dice}); }
    void OnRoll(int pos, int dice) override { events.push_back({Event::Roll, Now(), pos, dice}); }
    void OnMove(int pos, int pawn, int from, int to) override { events.push_back({Event::Move, Now(), pos, pawn, from, to}); }
    void OnCapture(int pos, int victimPos, int pawn, int at) override {
        events.push_back({Event::Capture, Now(), pos, victimPos, pawn, at});
    }
    void OnRank(int pos, int rank) override { events.push_back({Event::Rank, Now(), pos, rank}); }
    void OnGameEnd(const std::vector<LWinningDataModel>& rows) override {
        events.push_back({Event::End, Now(), static_cast<int>(rows.size())});
    }
    std::vector<Event> Of(Event::Kind k) const;
    // One line per event without times (for comparing two runs).
    std::string Trace() const;
};

class LudoScene {
public:
    // A run with a window of `width` x `height` pixels.
    explicit LudoScene(int width = 540, int height = 960);
    ~LudoScene();

    engine::testing::SceneHarness& H() { return *harness_; }
    LGameController& Game() { return *game_; }
    double Now() const;
    // Sounds played so far, by file name ("move_pawn").
    std::vector<double> SoundTimes(const std::string& file) const;
    int SoundCount(const std::string& file) const { return static_cast<int>(SoundTimes(file).size()); }

    // A game on the device: `bots` marks computer seats; positions 0..n-1; the device user sits at 0.
    static app::TableInfoModel Table(int players, app::GameType type = app::GameType::COMPUTER,
                                     app::PinColor color = app::PinColor::red);
    static std::vector<app::LPlayerData> Players(int players, bool allBots);
    // `own` is the device user's id (the first seat's by default).
    void Start(const app::TableInfoModel& table, const std::vector<app::LPlayerData>& players, std::uint64_t seed,
               const std::string& own = "u0");
    // Exactly `seconds` of frames without drawing.
    void Advance(double seconds, double step = 1.0 / 60.0);
    // Runs frames (largest step `step`) until pred holds or `seconds` have passed.
    bool RunUntil(const std::function<bool()>& pred, double seconds, double step = 1.0 / 30.0);

    RecordingObserver observer;
    // What the game asked of the program's services.
    struct ServiceCalls {
        int hideLoader = 0, stopMusic = 0, vibrate = 0;
        bool online = true;
        std::vector<std::string> scenes;
        // Answers a yes/no question (title, text, the yes action); a device game asks none.
        std::function<void(const std::string&, const std::string&, std::function<void()>)> confirm;
    } serviceCalls;

private:
    std::unique_ptr<engine::testing::SceneHarness> harness_;
    std::unique_ptr<engine::RecordingAudioDevice> audio_;
    std::unique_ptr<pellino::rules::SeededRandom> random_;
    LGameController* game_ = nullptr;
};

}  // namespace pellino::ludo::testing
