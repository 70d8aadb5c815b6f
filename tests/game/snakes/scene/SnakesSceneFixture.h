#pragma once
// A Snakes and Ladders root on the headless engine with in-memory preferences:
// the game settings and player records are stored as the set-up screens store
// them, the dice are seeded, and everything the game reports is recorded.
#include <memory>
#include <string>
#include <vector>

#include "SceneHarness.h"
#include "app/Enums.h"
#include "app/models/LPlayerData.h"
#include "game/table/TableModels.h"
#include "game/table/GameObserver.h"

namespace pellino::platform {
class KeyValueStore;
}
namespace pellino::app {
class PreferenceManager;
}
namespace pellino::snakes {
class SGameController;
}
namespace pellino::table {
class LPlayerController;
class Pawn;
}

namespace pellino::snakes::testing {

struct Event {
    std::string What;  // "start", "turn", "roll", "move", "slide", "rank", "end"
    double At = 0;     // virtual seconds
    int Pos = -1;
    int A = 0;         // dice / from / rank
    int B = 0;         // to
    std::string Kind;  // slide kind
};

class Recorder : public table::GameObserver {
public:
    explicit Recorder(engine::Engine& e) : engine_(e) {}
    void OnGameStart(const std::vector<table::SeatInfo>& seats) override;
    void OnTurn(int pos, int dice) override { Add({"turn", 0, pos, dice}); }
    void OnRoll(int pos, int dice) override { Add({"roll", 0, pos, dice}); }
    void OnMove(int pos, int, int from, int to) override { Add({"move", 0, pos, from, to}); }
    void OnSlide(int pos, int from, int to, const std::string& kind) override { Add({"slide", 0, pos, from, to, kind}); }
    void OnRank(int pos, int rank) override { Add({"rank", 0, pos, rank}); }
    void OnGameEnd(const std::vector<gameui::LWinningDataModel>& results) override;

    std::vector<Event> events;
    std::vector<table::SeatInfo> seats;
    std::vector<gameui::LWinningDataModel> results;
    bool ended = false;

private:
    void Add(Event e);
    engine::Engine& engine_;
};

struct PlayerSpec {
    std::string UserId;
    int Pos = 0;
    bool IsBot = true;
    std::string Name;
    int Position = -1;  // the pawn's cell index when the record carries one
};

// Forwards the frame to the scene manager without drawing: whole games run
// thousands of frames and only screenshots need pixels.
struct NoDrawHooks : engine::EngineHooks {
    explicit NoDrawHooks(engine::SceneManager& s) : scenes(s) {}
    void DispatchInput() override { scenes.DispatchInput(); }
    void FixedUpdate(float dt) override { scenes.FixedUpdate(dt); }
    void Update(float dt) override { scenes.Update(dt); }
    void LateUpdate() override { scenes.LateUpdate(); }
    void EndOfFrame() override { scenes.EndOfFrame(); }
    engine::SceneManager& scenes;
};

class SnakesScene {
public:
    // A run with a window of `width` x `height` pixels.
    explicit SnakesScene(int width = 540, int height = 960);
    ~SnakesScene();

    // Stores the settings and players; the device user is "me" when given.
    void Store(app::GameType type, const std::vector<PlayerSpec>& players, int maxPlayer, int level = 0,
               const std::string& me = "");
    // Starts the game through the controller as the game screen does.
    void Start(std::uint64_t seed);
    // Runs until the first turn was handed over.
    void RunToFirstTurn();
    // The seat on turn taps its dice, which shows `value`.
    void Roll(int value);
    // Runs until `count` more turns were handed over (or the game ended); false on a time-out.
    bool RunTurns(int count = 1, double maxSeconds = 60.0);
    int Count(const std::string& what) const;
    const Event* Last(const std::string& what) const;
    table::LPlayerController* Seat(const std::string& userId) const;
    table::Pawn* PawnOf(const std::string& userId) const;
    double Now() const;

    engine::testing::SceneHarness h;
    NoDrawHooks noDraw{h.Scenes()};
    SGameController* game = nullptr;
    std::unique_ptr<Recorder> rec;
    std::vector<app::AUDIO> sounds;
    std::vector<double> soundTimes;
    std::vector<gameui::LWinningDataModel> dialogRows;
    bool dialogOpened = false;
    bool left = false;
    std::vector<std::string> loadedScenes;  // scenes the game asked the program to load

private:
    std::unique_ptr<platform::KeyValueStore> store_;
    std::unique_ptr<app::PreferenceManager> prefs_;
};

}  // namespace pellino::snakes::testing
