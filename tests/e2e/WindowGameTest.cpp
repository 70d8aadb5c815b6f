// A whole device game in a real window, played the way a player does: every
// roll, every pawn and the result dialog's button are clicked with xdotool,
// so each click goes through the X server, SDL's event queue and the
// client's input routing. The test runs the client's frames itself and
// watches the scene to know when and where to click; it never calls a game
// object's click handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/Backend.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/SceneManager.h"
#include "main/ClientApp.h"
#include "support/TempDir.h"

using namespace pellino;

namespace {

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    return x != nullptr && *x != '\0';
}

// Runs xdotool without a shell; true when it exited with 0. Its standard
// output goes to `out` when given.
bool Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    int pipeFds[2] = {-1, -1};
    if (out != nullptr && ::pipe(pipeFds) != 0) return false;
    std::vector<char*> argv;
    std::string program = PELLINO_XDOTOOL;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (out != nullptr) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (out != nullptr) {
        ::close(pipeFds[1]);
        char buf[256];
        ssize_t n = 0;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drives one client: frames in real time, clicks at nodes' centres.
class WindowDriver {
public:
    // Finds this process's window once it is mapped (xdotool waits for it).
    explicit WindowDriver(main::ClientApp& app) : app_(app) {
        std::string found;
        if (Xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(::getpid())}, &found)) {
            window_ = found.substr(0, found.find('\n'));
        }
        last_ = app.GetBackend().RealSeconds();
    }
    bool HasWindow() const { return !window_.empty(); }

    // One frame of the real time since the last one, then a short wait that
    // ends early when input arrives.
    void Frame() {
        auto& backend = app_.GetBackend();
        const double now = backend.RealSeconds();
        app_.GetEngine().FrameExact(std::clamp(now - last_, 0.0, 0.1));
        last_ = now;
        backend.WaitFor(1.0 / 120.0);
    }

    // Frames until pred() holds or `seconds` of real time have passed.
    template <class Pred>
    bool FramesUntil(Pred pred, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
        }
        return true;
    }

    // The node's centre in window pixels, when the node would receive a
    // click there (nothing covers it).
    std::optional<engine::Vec2> ClickPoint(const engine::Node& node) const {
        const engine::Rect r = node.LocalRect();
        const engine::Vec2 world = node.LocalToWorld({r.x + r.w / 2, r.y + r.h / 2});
        if (app_.Scenes().ReceiverAt(world) != &node) return std::nullopt;
        return app_.Scenes().GetCanvas().CanvasToPixels(world);
    }

    bool Click(engine::Vec2 pixel) {
        ++clicks_;
        return Xdotool({"mousemove", "--window", window_, std::to_string(static_cast<int>(pixel.x)),
                        std::to_string(static_cast<int>(pixel.y)), "mousedown", "1", "mouseup", "1"});
    }
    int Clicks() const { return clicks_; }

private:
    main::ClientApp& app_;
    std::string window_;
    double last_ = 0;
    int clicks_ = 0;
};

void Collect(engine::Node& node, std::vector<engine::Node*>& out) {
    if (!node.ActiveSelf()) return;
    out.push_back(&node);
    for (const auto& child : node.Children()) Collect(*child, out);
}

// What the player may tap now: the dice on turn, or an offered pawn.
engine::Node* Tappable(engine::Node& root, const WindowDriver& driver) {
    std::vector<engine::Node*> nodes;
    Collect(root, nodes);
    for (engine::Node* n : nodes) {
        const auto type = n->TypeName();
        if ((type == "DiceController" || type == "Pawn") && n->Interactable() && n->RaycastTarget() &&
            driver.ClickPoint(*n)) {
            return n;
        }
    }
    return nullptr;
}

engine::Node* ActiveNode(engine::SceneManager& scenes, std::string_view name) {
    auto* root = scenes.SceneRoot();
    if (root == nullptr) return nullptr;
    auto* node = root->FindDeep(name);
    return node != nullptr && node->ActiveInHierarchy() ? node : nullptr;
}

TEST(WindowGame, LudoAgainstTheComputerIsPlayedByClicksToTheResultAndBack) {
    if (!HasDisplay()) {
        if (std::getenv("PELLINO_REQUIRE_DISPLAY") != nullptr) FAIL() << "PELLINO_REQUIRE_DISPLAY is set but no DISPLAY";
        GTEST_SKIP() << "no DISPLAY";
    }
    TempDir dir;
    main::ClientOptions o;
    o.dataDir = dir.Path();
    o.play = main::PlayOptions{"computer", "ludo", 2, "red"};
    o.seed = 5;
    // The game's own timings thirty times as fast: frames are then up to a few
    // game seconds long, which the engine keeps exact (the same seed gives
    // the same game at any speed).
    o.timeScale = 30.0f;
    main::ClientApp app(o);
    ASSERT_TRUE(app.Init());
    ASSERT_TRUE(app.Scenes().LoadSceneNow("_Game"));
    WindowDriver driver(app);
    ASSERT_TRUE(driver.HasWindow()) << "no visible X window of this process";

    int effective = 0;  // clicks after which the tapped thing stopped being tappable
    bool result = false;
    const auto start = std::chrono::steady_clock::now();
    while (!result) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(240)) << "the game did not end";
        // Wait until the player can tap something, or the result is shown.
        engine::Node* target = nullptr;
        const bool ready = driver.FramesUntil(
            [&] {
                result = ActiveNode(app.Scenes(), "GameWinDialog") != nullptr;
                if (result) return true;
                target = Tappable(*app.Scenes().SceneRoot(), driver);
                return target != nullptr;
            },
            30.0);
        ASSERT_TRUE(ready) << "nothing to tap for 30 s and no result (after " << effective << " moves)";
        if (result) break;
        auto handle = target->GetHandle();
        const std::string name = target->Name();
        auto gone = [&] {
            engine::Node* n = handle.Get();
            return n == nullptr || !n->Interactable() || !n->ActiveInHierarchy();
        };
        // The click has arrived when the tapped thing is no longer offered. A
        // click the X server lost is sent again (twice at most); one that
        // never arrives fails the test.
        bool taken = false;
        bool covered = false;
        for (int attempt = 0; attempt < 3 && !taken && !covered; ++attempt) {
            engine::Node* n = handle.Get();
            const auto point = n != nullptr ? driver.ClickPoint(*n) : std::nullopt;
            if (!point) {
                covered = !gone();  // something came over it: look again
                break;
            }
            ASSERT_TRUE(driver.Click(*point));
            taken = driver.FramesUntil(gone, 3.0);
        }
        if (covered) continue;
        ASSERT_TRUE(taken || gone()) << "a click on " << name << " was not taken";
        ++effective;
    }
    EXPECT_GT(effective, 20) << "a whole game needs many rolls and moves";
    std::printf("game over after %d clicks, %.1f s\n", effective,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    // Back from the result: its button, clicked like the rest.
    engine::Node* back = nullptr;
    ASSERT_TRUE(driver.FramesUntil(
        [&] {
            // The room information dialog has a button of the same name: the result's own one.
            engine::Node* dialog = ActiveNode(app.Scenes(), "GameWinDialog");
            back = dialog != nullptr ? dialog->FindDeep("BtnBackToLobby") : nullptr;
            if (back != nullptr && !back->ActiveInHierarchy()) back = nullptr;
            return back != nullptr && back->Interactable() && driver.ClickPoint(*back).has_value();
        },
        10.0))
        << "the result dialog has no button to leave by";
    ASSERT_TRUE(driver.Click(*driver.ClickPoint(*back)));
    EXPECT_TRUE(driver.FramesUntil([&] { return app.Scenes().ActiveSceneName() == "_Lobby"; }, 10.0))
        << "the result's button did not lead back";
}

}  // namespace
