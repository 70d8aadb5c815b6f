/*
 * Boots the `_Game` scene on the headless harness so that a Ludo game can be played from given
 * records and a seed, and observed by tests. The constructor installs recording services,
 * registers node types, routes sound to a recording device and loads the scene; `Start` then seats
 * the players and chooses the table. Tests move time on with `Advance` or `RunUntil`, and events
 * and sounds are both stamped from the engine's clock, so their times can be compared. Services
 * and the sound sink are global, so the destructor takes them down again.
 */
#include "LudoSceneFixture.h"

#include "support/TestGameServices.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Time.h"
#include "app/dialogs/DialogTypes.h"
#include "engine/resources/Resources.h"
#include "engine/widgets/WidgetTypes.h"
#include "game/ui/GameUiTypes.h"
#include "game/table/GameController.h"
#include "game/table/GameSound.h"
#include "game/ludo/LudoTypes.h"

namespace pellino::ludo::testing {

namespace {
// Types of other games' parts of the screen (the Snakes and Ladders root) become plain nodes here.
void RegisterStandInsIn(engine::TypeRegistry& types, const nlohmann::json& node, int depth);
void RegisterStandIns(engine::TypeRegistry& types, const std::string& file, int depth = 0) {
    // Depth counts nested prefabs, not child nodes, so a prefab that refers back to itself ends
    // after a few rounds instead of recursing forever.
    if (depth > 8) return;
    auto text = engine::Resources(PELLINO_TEST_ASSET_DIR).ReadAssetFile(file);
    if (!text) return;
    // Parsing runs without exceptions and accepts comments. A malformed file yields a discarded
    // value, which is not an object, so the walk below simply returns.
    RegisterStandInsIn(types, nlohmann::json::parse(*text, nullptr, false, true), depth);
}
void RegisterStandInsIn(engine::TypeRegistry& types, const nlohmann::json& node, int depth) {
    if (!node.is_object()) return;
    // A type that is already known keeps its real class; only the unknown ones become plain nodes.
    if (auto it = node.find("type"); it != node.end() && it->is_string() && !types.Has(it->get<std::string>()))
        types.Register<engine::Node>(it->get<std::string>());
    if (auto it = node.find("prefab"); it != node.end() && it->is_string())
        RegisterStandIns(types, "screens/prefabs/" + it->get<std::string>() + ".json", depth + 1);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& c : *it) RegisterStandInsIn(types, c, depth);
}
}  // namespace

double RecordingObserver::Now() const { return engine::Engine::Instance().GetTime().Now(); }

void RecordingObserver::OnGameStart(const std::vector<table::SeatInfo>& seats) {
    // `pos` holds the number of seats here, not a position; `OnGameEnd` stores its row count the
    // same way.
    events.push_back({Event::Start, Now(), static_cast<int>(seats.size())});
}

std::vector<Event> RecordingObserver::Of(Event::Kind k) const {
    std::vector<Event> out;
    for (const auto& e : events)
        if (e.kind == k) out.push_back(e);
    return out;
}

std::string RecordingObserver::Trace() const {
    std::ostringstream out;
    // The kind prints as its enum number: a turn of position 1 with dice 6 gives "1 1 6 0 0".
    for (const auto& e : events) out << e.kind << ' ' << e.pos << ' ' << e.a << ' ' << e.b << ' ' << e.c << '\n';
    return out.str();
}

LudoScene::LudoScene(int width, int height) {
    game::GameServices services;
    services.HideBlockingLoader = [this] { ++serviceCalls.hideLoader; };
    services.StopBackgroundMusic = [this] { ++serviceCalls.stopMusic; };
    services.LoadScene = [this](const std::string& scene) { serviceCalls.scenes.push_back(scene); };
    services.IsInternetAvailable = [this] { return serviceCalls.online; };
    services.Vibrate = [this] { ++serviceCalls.vibrate; };
    services.LoadPicture = pellino::testing::ShowLoadedPicture;
    // Without a `confirm` handler a question fails the running test. With one, the handler
    // receives the yes action and decides whether and when to run it.
    services.ConfirmDialog = [this](const std::string& title, const std::string& text, const std::string&,
                                    const std::string&, std::function<void()> yes) {
        if (serviceCalls.confirm) serviceCalls.confirm(title, text, std::move(yes));
        else ADD_FAILURE() << "a device game asks no questions";
    };
    services.SetOfflineMode = [](bool) {};
    game::GameServices::Install(std::move(services));
    engine::testing::SceneHarness::Options options;
    options.width = width;
    options.height = height;
    options.registerTypes = [](engine::TypeRegistry& types) {
        engine::RegisterWidgetTypes(types);
        app::RegisterDialogTypes(types);
        gameui::RegisterGameUiTypes(types);
        RegisterLudoTypes(types);
        RegisterStandIns(types, "screens/_Game.json");
    };
    harness_ = std::make_unique<engine::testing::SceneHarness>(options);
    audio_ = std::make_unique<engine::RecordingAudioDevice>([] { return engine::Engine::Instance().GetTime().Now(); });
    // Set before the load, so sounds played while the scene comes up are logged as well.
    GameSound::SetSink(GameSound::DeviceSink(*audio_, harness_->Res()));
    auto result = harness_->Load("_Game");
    // ASSERT_ macros cannot be used in a constructor, so a failed load is reported here and
    // construction goes on.
    EXPECT_TRUE(result.ok) << (result.errors.empty() ? "" : result.errors.front());
    game_ = harness_->FindAs<LGameController>("Ludo");
    EXPECT_NE(game_, nullptr);
}

LudoScene::~LudoScene() {
    // Members are destroyed after this body, so the sink that refers to `audio_` is removed while
    // the device still exists.
    GameSound::SetSink({});
    game::GameServices::Clear();
}

double LudoScene::Now() const { return engine::Engine::Instance().GetTime().Now(); }

std::vector<double> LudoScene::SoundTimes(const std::string& file) const {
    std::vector<double> out;
    // The leading slash makes the whole file name match: "pawn" does not find "/move_pawn.wav".
    for (const auto& e : audio_->Log())
        if (e.kind == engine::AudioLogEntry::Kind::Play && e.file.find("/" + file + ".wav") != std::string::npos)
            out.push_back(e.time);
    return out;
}

app::TableInfoModel LudoScene::Table(int players, app::GameType type, app::PinColor color) {
    app::TableInfoModel t;
    t.game = app::Game::LUDO;
    t.gameType = type;
    t.MaxPlayer = players;
    t.pinColor = color;
    return t;
}

// `Players(2, false)` gives the human "u0" named "You" and the bot "u1" named "Computer 1"; with
// `allBots` seat 0 is a bot too.
std::vector<app::LPlayerData> LudoScene::Players(int players, bool allBots) {
    std::vector<app::LPlayerData> out;
    for (int i = 0; i < players; ++i) {
        app::LPlayerData d;
        d.UserId = "u" + std::to_string(i);
        d.Pos = i;
        d.Name = i == 0 ? std::string("You") : "Computer " + std::to_string(i);
        d.PicUrl = i == 0 ? std::string("1") : "comp_" + std::to_string(i);
        d.IsBot = allBots || i != 0;
        out.push_back(d);
    }
    return out;
}

// Random source, observer and records are all in place before `ChooseGame` is called. Giving the
// same seed to two runs lets their `Trace` results be compared. The ASSERT_ leaves only this
// method, so the calling test continues after a failure.
void LudoScene::Start(const app::TableInfoModel& table, const std::vector<app::LPlayerData>& players,
                      std::uint64_t seed, const std::string& own) {
    random_ = std::make_unique<pellino::rules::SeededRandom>(seed);
    game_->SetRandom(random_->AsFunction());
    game_->SetObserver(&observer);
    game_->OnLeaveGame = [] {};
    game_->UseRecords(table, players, own);
    auto* chooser = harness_->FindAs<table::GameController>("GameController");
    ASSERT_NE(chooser, nullptr);
    chooser->ChooseGame(table);
}

namespace {
// The scene's frame work without drawing: long runs need no pictures (screenshots draw on demand).
struct NoDrawHooks final : engine::EngineHooks {
    // Keeps only a reference, so the scene manager must outlive the hooks.
    explicit NoDrawHooks(engine::SceneManager& s) : scenes(s) {}
    void DispatchInput() override { scenes.DispatchInput(); }
    void FixedUpdate(float dt) override { scenes.FixedUpdate(dt); }
    void Update(float dt) override { scenes.Update(dt); }
    void LateUpdate() override { scenes.LateUpdate(); }
    void EndOfFrame() override { scenes.EndOfFrame(); }
    engine::SceneManager& scenes;
};
}  // namespace

void LudoScene::Advance(double seconds, double step) {
    auto& engine = harness_->GetEngine();
    NoDrawHooks hooks(harness_->Scenes());
    engine.SetHooks(&hooks);
    engine.AdvanceBy(seconds, step);
    // `hooks` lives on this stack frame; the scene manager must be put back before returning or
    // the engine would keep a dangling pointer.
    engine.SetHooks(&harness_->Scenes());
}

bool LudoScene::RunUntil(const std::function<bool()>& pred, double seconds, double step) {
    auto& engine = harness_->GetEngine();
    NoDrawHooks hooks(harness_->Scenes());
    engine.SetHooks(&hooks);
    // The result is kept in a local so the normal hooks can be restored before it is returned.
    const bool ok = engine.RunFastUntil(pred, seconds, step);
    engine.SetHooks(&harness_->Scenes());
    return ok;
}

}  // namespace pellino::ludo::testing
