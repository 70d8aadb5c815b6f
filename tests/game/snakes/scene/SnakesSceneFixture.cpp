/*
 * Builds a Snakes and Ladders table on the headless engine, swaps its services, sound output and
 * result dialog for recorders, and lets a test play the game by rolling chosen numbers. A test
 * calls Store to write the settings and players, then Start, then RunToFirstTurn, and after that
 * pairs Roll with RunTurns. The controller reports back to a Recorder, whose event list is what
 * the waiting and lookup methods search. Game services and the sound sink are installed through
 * static calls and cleared in the destructor, so two scenes must not be alive at once.
 */
#include "SnakesSceneFixture.h"

#include "game/services/GameServices.h"
#include "support/TestGameServices.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/PreferenceManager.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/Time.h"
#include "game/table/DiceController.h"
#include "game/table/GameSound.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"
#include "game/snakes/SGameController.h"
#include "game/online/OnlineTypes.h"
#include "game/snakes/SnakesTypes.h"
#include "game/online/OnlineTypes.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"

namespace pellino::snakes::testing {

namespace {
// A function rather than code in the constructor body, because h takes its options in the
// initialiser list, before that body runs.
engine::testing::SceneHarness::Options HarnessOptions(int width, int height) {
    engine::testing::SceneHarness::Options o;
    o.width = width;
    o.height = height;
    o.registerTypes = [](engine::TypeRegistry& r) {
        RegisterSnakesTypes(r);
        online::RegisterOnlineTypes(r);
    };
    return o;
}
}  // namespace

void Recorder::Add(Event e) {
    // The callers' brace lists pass 0 or nothing for the time; the real virtual time is stamped
    // here, in one place.
    e.At = engine_.GetTime().Now();
    events.push_back(std::move(e));
}

void Recorder::OnGameStart(const std::vector<table::SeatInfo>& s) {
    seats = s;
    Add({"start"});
}

void Recorder::OnGameEnd(const std::vector<gameui::LWinningDataModel>& r) {
    results = r;
    // RunTurns also waits on this flag, so a game that finishes does not run into its time limit.
    ended = true;
    Add({"end"});
}

SnakesScene::SnakesScene(int width, int height) : h(HarnessOptions(width, height)) {
    std::shared_ptr<const platform::SecretBox> box =
        platform::SecretBox::FromKey(platform::Bytes(platform::SecretBox::KeySize, 7));
    // store_ is declared before prefs_ in the class, so it is destroyed after the manager built on
    // it.
    store_ = platform::KeyValueStore::OpenInMemory(box);
    prefs_ = std::make_unique<app::PreferenceManager>(*store_);
    game::GameServices services;
    services.HideBlockingLoader = [] {};
    services.StopBackgroundMusic = [] {};
    services.LoadScene = [this](const std::string& scene) { loadedScenes.push_back(scene); };
    services.IsInternetAvailable = [] { return true; };
    services.Vibrate = [] {};
    services.LoadPicture = pellino::testing::ShowLoadedPicture;
    // Any question fails the test without stopping it, and the callback is dropped, so nothing
    // that depends on an answer runs.
    services.ConfirmDialog = [](const std::string&, const std::string&, const std::string&, const std::string&,
                                std::function<void()>) { ADD_FAILURE() << "a device game asks no questions"; };
    services.SetOfflineMode = [](bool) {};
    game::GameServices::Install(std::move(services));
    // Both lists grow together, so the sound at index i played at soundTimes[i].
    table::GameSound::SetSink([this](app::AUDIO a) {
        sounds.push_back(a);
        soundTimes.push_back(Now());
    });
    // The game screen's own content: a background, then the Snakes root from its prefab.
    auto& root = h.Scenes().PersistentRoot();
    nlohmann::json bg = {{"type", "Image"}, {"name", "Background"}, {"sprite", "background"},
                         {"stretch", true},  {"raycastTarget", false}};
    h.Scenes().BuildFromJson(bg, root, "test background");
    game = h.Scenes().InstantiateAs<SGameController>("Game/SnakesRoot", root);
    rec = std::make_unique<Recorder>(h.GetEngine());
    // The prefab may not yield a controller; the constructor then still completes, and a test
    // should assert game before calling Start or Seat, which use it unchecked.
    if (game) {
        game->SetObserver(rec.get());
        game->OnLeave = [this] { left = true; };
        // The rows are kept and the continuation is never called, so the game stays where it is
        // once the result is due.
        game->ResultDialogOverride = [this](const std::vector<gameui::LWinningDataModel>& rows, std::function<void()>) {
            dialogOpened = true;
            dialogRows = rows;
        };
    }
    h.GetEngine().SetHooks(&noDraw);
    h.Frame();
}

SnakesScene::~SnakesScene() {
    // noDraw and rec are declared after h and so are destroyed before it. The engine and the
    // controller must let go of both pointers here, while everything still exists.
    h.GetEngine().SetHooks(&h.Scenes());
    table::GameSound::SetSink(nullptr);
    if (game) game->SetObserver(nullptr);
    game::GameServices::Clear();
}

// The cast only lets a const method reach the engine; nothing but the clock is read.
double SnakesScene::Now() const { return const_cast<engine::testing::SceneHarness&>(h).GetEngine().GetTime().Now(); }

// Must run before Start. With an empty `me` the stored user profile is left as it was.
void SnakesScene::Store(app::GameType type, const std::vector<PlayerSpec>& players, int maxPlayer, int level,
                        const std::string& me) {
    app::TableInfoModel table;
    table.game = app::Game::SNAKE_AND_LADDERS;
    table.gameType = type;
    table.MaxPlayer = maxPlayer;
    table.Level = level;
    app::PreferenceManager::SetTableInfo(table);
    std::vector<app::LPlayerData> list;
    for (const auto& p : players) {
        app::LPlayerData d;
        d.UserId = p.UserId;
        d.Pos = p.Pos;
        d.Name = p.Name.empty() ? p.UserId : p.Name;
        d.IsBot = p.IsBot;
        d.PicUrl = "1";
        // One player with a position turns the whole table into a resumed game. With "a" on 93 and
        // "b" left at -1, both become ACTIVE and b's pawn 0 is stored at -1, still waiting to
        // enter. If all are -1, state and PawnData keep their defaults.
        if (p.Position != -1 || std::any_of(players.begin(), players.end(), [](auto& q) { return q.Position != -1; })) {
            // A record with positions (a resumed game): the seats are playing already.
            d.state = app::PlayerState::ACTIVE;
            d.PawnData = {{0, p.Position}};
        }
        list.push_back(d);
    }
    app::PreferenceManager::SetPlayersGameData(list);
    if (!me.empty()) {
        app::UserProfileModel profile;
        profile.UserId = me;
        app::PreferenceManager::SetUserProfile(profile);
    }
}

void SnakesScene::Start(std::uint64_t seed) {
    // Seeded before the start, so that random draws made while starting repeat as well.
    game->SetRandomSeed(seed);
    game->StartGame();
}

void SnakesScene::RunToFirstTurn() {
    // Searches the whole event list, so a later call does not wait for another turn. A time-out
    // after 10 virtual seconds is not reported here.
    h.GetEngine().RunFastUntil([this] {
        for (const auto& e : rec->events)
            if (e.What == "turn") return true;
        return false;
    }, 10.0);
}

void SnakesScene::Roll(int value) {
    // A failed ASSERT leaves only this method; the calling test carries on.
    ASSERT_TRUE(game->CurrentTurn.has_value());
    table::LPlayerController* seat = Seat(game->CurrentTurn->UserId);
    ASSERT_NE(seat, nullptr);
    ASSERT_NE(seat->diceController, nullptr);
    ASSERT_TRUE(seat->diceController->Interactable()) << "the seat's dice does not take a tap";
    // The number has to be set before the tap that rolls it.
    seat->diceController->SetDiceNumber(value);
    seat->diceController->OnClickDiceButton();
}

bool SnakesScene::RunTurns(int count, double maxSeconds) {
    // The goal is fixed before time moves on: with 3 turns recorded and a count of 2, the wait
    // ends at 5. A true result can also mean the game ended, which rec->ended tells apart.
    const int target = Count("turn") + count;
    return h.GetEngine().RunFastUntil([&] { return Count("turn") >= target || rec->ended; }, maxSeconds);
}

int SnakesScene::Count(const std::string& what) const {
    return static_cast<int>(std::count_if(rec->events.begin(), rec->events.end(), [&](const Event& e) { return e.What == what; }));
}

// The pointer leads into the events vector, so it holds only until the next event is recorded.
// Null when there is no such event.
const Event* SnakesScene::Last(const std::string& what) const {
    for (auto it = rec->events.rbegin(); it != rec->events.rend(); ++it)
        if (it->What == what) return &*it;
    return nullptr;
}

table::LPlayerController* SnakesScene::Seat(const std::string& userId) const { return game->GetPlayer(userId, -1); }

table::Pawn* SnakesScene::PawnOf(const std::string& userId) const {
    auto* seat = Seat(userId);
    // Takes the seat's first pawn; an unknown seat or one without pawns gives null.
    return seat && !seat->Pawns.empty() ? seat->Pawns.front() : nullptr;
}

}  // namespace pellino::snakes::testing
