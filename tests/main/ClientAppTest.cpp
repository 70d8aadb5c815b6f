// The client as a whole: start-up, the splash frame offscreen, the
// command-line game shortcut and the screenshot option of the binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/ApplicationManager.h"
#include "app/PreferenceManager.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Time.h"
#include "engine/scene/SceneManager.h"
#include "main/ClientApp.h"
#include "main/FrameLoop.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace pellino;

namespace {


// Share of pixels that differ clearly from the most common colour.
double NonBackgroundShare(const engine::PixelImage& img) {
    // An empty image has no first pixel to compare with and would divide by zero. Returning 0
    // makes the caller's lower bound fail instead.
    if (img.Empty()) return 0.0;
    // The reference colour is the image's first pixel, p[0] to p[2], which the loop compares with
    // the others.
    const auto* p = img.rgba.data();
    long differing = 0;
    // Widened before the multiplication, so the product is computed as long and not as int.
    const long n = static_cast<long>(img.width) * img.height;
    for (long i = 0; i < n; ++i) {
        const int dr = std::abs(p[i * 4] - p[0]), dg = std::abs(p[i * 4 + 1] - p[1]), db = std::abs(p[i * 4 + 2] - p[2]);
        // Sums the differences of red, green and blue and ignores alpha. Differences of 20, 20 and
        // 20 make 60 and do not count; 21, 20 and 20 make 61 and do.
        if (dr + dg + db > 60) ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(n);
}

}  // namespace

TEST(ClientApp, SplashRendersOffscreenWithLogoAndVersion) {
    main::ClientOptions o;
    o.headless = true;
    // Declared before the app, so it is destroyed after it and the data folder outlasts the files
    // the app keeps open. The other tests here keep the same order.
    TempDir tmp;
    o.dataDir = tmp.Path();
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.Scenes().LoadSceneNow("_Splash"));
    app.GetEngine().AdvanceBy(0.5);
    // Draws the state reached after half a second, and has to come before ReadPixels, which
    // fetches the drawn frame.
    app.Scenes().Render();
    engine::PixelImage img;
    ASSERT_TRUE(app.GetBackend().GetRenderer().ReadPixels(img));
    // More than two percent of the pixels must stand out from the first one; a frame of a single
    // colour gives 0.
    EXPECT_GT(NonBackgroundShare(img), 0.02) << "the splash frame is blank";
    auto* version = app.Scenes().SceneRoot()->FindDeep("TxtAppVersion");
    ASSERT_NE(version, nullptr);
}

TEST(ClientApp, PlayShortcutStoresTheSetupRecords) {
    main::ClientOptions o;
    o.headless = true;
    TempDir tmp;
    o.dataDir = tmp.Path();
    o.play = main::PlayOptions{"computer", "ludo", 3, "yellow"};
    main::ClientApp app(o);
    // Init alone has to store the records: no scene is loaded in this test before they are read.
    ASSERT_TRUE(app.Init());
    auto table = app::PreferenceManager::GetTableInfo();
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->gameType, app::GameType::COMPUTER);
    EXPECT_EQ(table->game, app::Game::LUDO);
    EXPECT_EQ(table->MaxPlayer, 3);
    EXPECT_EQ(table->pinColor, app::PinColor::yellow);
    auto seats = app::PreferenceManager::GetPlayersGameData();
    ASSERT_TRUE(seats.has_value());
    // Stops the test on a wrong size before at(2), which would throw on a shorter list.
    ASSERT_EQ(seats->size(), 3u);
    // The user takes the first of the three seats, so index 2 holds the second computer.
    EXPECT_EQ(seats->at(2).Name, "Computer 2");
}

TEST(ClientBinary, ScreenshotOptionWritesAPngOfTheSplash) {
    TempDir tmp;
    const fs::path dir = tmp.Path();
    const auto png = dir / "splash.png";
    const std::string cmd = std::string(PELLINO_BINARY) + " --headless --data-dir " + dir.string() +
                            " --scene _Splash --screenshot " + png.string() + " --at 0.5";
    // Zero means that the program ended normally with exit code 0, so the picture is complete when
    // it is opened below.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(fs::exists(png));
    std::ifstream in(png, std::ios::binary);
    // Zeroed first, so a file that is too short compares unequal instead of leaving the bytes
    // undefined.
    char sig[8] = {};
    in.read(sig, 8);
    // The PNG signature starts with the byte 0x89, and the letters "PNG" follow at index 1.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    // PNG packs a plain area into very few bytes, so the size is a rough sign that something was
    // drawn.
    EXPECT_GT(fs::file_size(png), 5000u);
}

TEST(ClientBinary, UnknownSceneFailsWithAMessage) {
    TempDir tmp;
    const fs::path dir = tmp.Path();
    const std::string cmd = std::string(PELLINO_BINARY) + " --headless --data-dir " + dir.string() +
                            " --scene _Nowhere --screenshot /dev/null --at 0 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

// Every screen and template loads with the real layout types: a part that a
// controller binds and the layout lacks is a load error naming both.
TEST(ClientApp, EveryScreenAndTemplateLoads) {
    main::ClientOptions o;
    o.headless = true;
    TempDir tmp;
    o.dataDir = tmp.Path();
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    // "_Game" comes last and stays the active scene, whose root then serves as the parent for the
    // templates below.
    for (const char* scene : {"_Splash", "_Login", "_Lobby", "_Game"}) {
        auto r = app.Scenes().LoadSceneNow(scene);
        // The result counts as false on a load error, and its first message, if there is one, goes
        // into the failure text.
        EXPECT_TRUE(r) << scene << ": " << (r.errors.empty() ? "" : r.errors.front());
        app.GetEngine().AdvanceBy(0.1);
    }
    const fs::path prefabs = fs::path(PELLINO_TEST_ASSET_DIR) / "screens" / "prefabs";
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(prefabs)) {
        // Passes over directories and files of other kinds that the recursive walk also yields.
        if (entry.path().extension() != ".json") continue;
        // Turns a file into the name Instantiate takes: "Lobby/PlayOfflineSettings.json" becomes
        // "Lobby/PlayOfflineSettings", with forward slashes on every platform.
        auto rel = fs::relative(entry.path(), prefabs).replace_extension("").generic_string();
        auto* node = app.Scenes().Instantiate(rel, *app.Scenes().SceneRoot());
        EXPECT_NE(node, nullptr) << rel;
        // Removes each template again, so that it is not still there when the next one is built.
        if (node) node->Destroy();
        ++count;
    }
    // A wrong or empty folder would let the loop pass without testing anything.
    EXPECT_GT(count, 20);
    app.GetEngine().AdvanceBy(0.1);
}

// A game started from the command line goes back to the lobby after its
// result dialog closes by itself. Every seat is a computer here.
TEST(ClientApp, CommandLineGameReturnsToTheLobbyAfterTheResult) {
    main::ClientOptions o;
    o.headless = true;
    TempDir tmp;
    o.dataDir = tmp.Path();
    o.play = main::PlayOptions{"computer", "ludo", 2, "red"};
    // A fixed seed keeps the course of the game the same from run to run.
    o.seed = 3;
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    app.Scenes().SetDrawEnabled(false);
    auto seats = app::PreferenceManager::GetPlayersGameData();
    ASSERT_TRUE(seats.has_value());
    // Init has stored the seats with a human in the first one, and nobody taps in this test. The
    // change has to be stored before "_Game" is loaded, as the scene takes its seats from the
    // records.
    for (auto& s : *seats) s.IsBot = true;
    app::PreferenceManager::SetPlayersGameData(*seats);
    ASSERT_TRUE(app.Scenes().LoadSceneNow("_Game"));
    ASSERT_EQ(app.Scenes().ActiveSceneName(), "_Game");
    // Latched in the loop below, because the dialog is already gone when the lobby appears.
    bool resultShown = false;
    // Steps through at most four hours of game time, 14400 seconds, and stops as soon as the lobby
    // is active.
    const bool back = app.GetEngine().SimulateUntil(
        [&] {
            if (auto* root = app.Scenes().SceneRoot(); root && app.Scenes().ActiveSceneName() == "_Game")
                if (auto* dlg = root->FindDeep("GameWinDialog"); dlg && dlg->ActiveInHierarchy()) resultShown = true;
            return app.Scenes().ActiveSceneName() == "_Lobby";
        },
        4 * 3600.0, 1.0, true);
    EXPECT_TRUE(back) << app.Scenes().ActiveSceneName() << " resultShown " << resultShown << " t " << app.GetEngine().GetTime().Now();
    EXPECT_TRUE(resultShown);
    // A game that ended at once, without being played, would also come back to the lobby; more
    // than a minute of game time rules that out.
    EXPECT_GT(app.GetEngine().GetTime().Now(), 60.0);
}

// A game started from the command line on a new data folder plays its sound effects: the
// first-run defaults are written on this path too, not only by the splash.
TEST(ClientApp, CommandLineGameOnANewDataFolderPlaysItsSoundEffects) {
    main::ClientOptions o;
    o.headless = true;
    TempDir tmp;
    o.dataDir = tmp.File("data");
    o.play = main::PlayOptions{"computer", "ludo", 2, "red"};
    o.seed = 3;
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    // Checked straight after Init, when no scene has been loaded that could have written the
    // defaults.
    EXPECT_TRUE(app::PreferenceManager::GetAudioStatus());
    // The headless backend keeps a log of audio calls, which is how sounds can be checked without
    // a sound device.
    auto* hb = app.Headless();
    ASSERT_NE(hb, nullptr);
    app.Scenes().SetDrawEnabled(false);
    ASSERT_TRUE(app.Scenes().LoadSceneNow("_Game"));  // as Run() starts a --play game
    app.GetEngine().AdvanceBy(5.0);
    // Collects the file names of sounds started once at an audible volume, leaving out loops. A
    // set suffices, since it matters whether a sound was played and not how often.
    std::set<std::string> effects;
    for (const auto& e : hb->AudioLog())
        if (e.kind == engine::AudioLogEntry::Kind::Play && !e.loop && e.volume > 0.0f)
            effects.insert(fs::path(e.file).filename().string());
    // The start beep, the first turn and the "Let's play" voice.
    for (const char* sound : {"game_start_beep.wav", "turn.wav", "lets_play.wav"})
        EXPECT_TRUE(effects.count(sound)) << sound << " not played; " << effects.size() << " effects played";
}

// Minimising and restoring the window: sounds pause, and the application
// manager raises its back-to-foreground event outside offline mode.
TEST(ClientApp, PauseAndResumeReachTheApplication) {
    main::ClientOptions o;
    o.headless = true;
    TempDir tmp;
    o.dataDir = tmp.Path();
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.Scenes().LoadSceneNow("_Splash"));
    int foreground = 0;
    // Subscribed before the pause, so an event raised at the wrong moment would also be counted.
    app::ApplicationManager::Instance().OnApplicationForground.Subscribe([&] { ++foreground; });
    auto* hb = app.Headless();
    ASSERT_NE(hb, nullptr);
    engine::InputEvent e;
    e.kind = engine::InputEvent::Kind::Paused;
    hb->PushEvent(e);
    // PushEvent just hands the event over. The engine has to run on before the pause takes effect,
    // and the resume below needs the same.
    app.GetEngine().AdvanceBy(0.1);
    EXPECT_TRUE(app.GetEngine().AppPaused());
    e.kind = engine::InputEvent::Kind::Resumed;
    hb->PushEvent(e);
    app.GetEngine().AdvanceBy(0.1);
    EXPECT_FALSE(app.GetEngine().AppPaused());
    // Exactly one: the resume raises the event and the pause before it does not.
    EXPECT_EQ(foreground, 1);
    bool sawPause = false;
    // Searches the whole log and keeps the first hit, so entries after the pause cannot undo it.
    for (const auto& entry : hb->AudioLog()) sawPause = sawPause || entry.kind == engine::AudioLogEntry::Kind::Pause;
    EXPECT_TRUE(sawPause);
}
