/*
 * Checks what happens inside one engine frame and how simulated time is stepped. Engines here are
 * built on the stack and register themselves as the current instance; time moves by the amounts
 * passed to Frame, FrameExact, AdvanceBy or RunFastUntil. Hooks and callbacks append to local
 * containers or set flags, and the assertions compare those with the game clock and the frame
 * counter. Where nodes are used, the engine is declared before them, so they are destroyed while
 * it still exists.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace pellino::engine {
namespace {

struct RecordingHooks : EngineHooks {
    std::vector<std::string> log;
    int fixedTicks = 0;
    void DispatchInput() override { log.push_back("input"); }
    void FixedUpdate(float) override {
        ++fixedTicks;
        // Ticks in a row collapse into one "fixed" entry, so the order check does not depend on
        // how many ran; fixedTicks keeps the real count.
        if (log.empty() || log.back() != "fixed") log.push_back("fixed");
    }
    void Update(float) override { log.push_back("update"); }
    void LateUpdate() override { log.push_back("late"); }
    void EndOfFrame() override { log.push_back("end"); }
    void Draw() override { log.push_back("draw"); }
};

TEST(Engine, InstanceLivesWithTheEngine) {
    EXPECT_EQ(Engine::TryInstance(), nullptr);
    {
        Engine e;
        EXPECT_EQ(Engine::TryInstance(), &e);
        EXPECT_EQ(Scheduler::TryInstance(), &e.GetScheduler());
        EXPECT_EQ(TweenManager::TryInstance(), &e.Tweens());
        {
            Engine inner;  // a test may nest one; the outer comes back after it
            EXPECT_EQ(Engine::TryInstance(), &inner);
        }
        EXPECT_EQ(Engine::TryInstance(), &e);
        // The scheduler pointer has to be restored together with the engine pointer, or nodes
        // would schedule on a scheduler that died with the nested engine.
        EXPECT_EQ(Scheduler::TryInstance(), &e.GetScheduler());
    }
    EXPECT_EQ(Engine::TryInstance(), nullptr);
    EXPECT_EQ(Scheduler::TryInstance(), nullptr);
    EXPECT_EQ(TweenManager::TryInstance(), nullptr);
}

TEST(Engine, FrameRunsEachStageInOrder) {
    Engine engine;
    RecordingHooks hooks;
    engine.SetHooks(&hooks);
    Node root;
    Node& n = root.Add<Node>();
    // Logs from OnDisable, which marks the moment the deferred destruction is carried out rather
    // than the moment Destroy is called.
    struct Dying : Node {
        std::vector<std::string>* log;
        explicit Dying(std::vector<std::string>* l) : log(l) {}
        void OnDisable() override { log->push_back("destroy"); }
    };
    auto& dying = root.Add<Dying>(&hooks.log);
    // Both this delay and the tween below last 0.01 s, so they come due inside the single 0.05 s
    // frame that follows.
    n.Invoke("call", 0.01f, [&hooks] { hooks.log.push_back("scheduler"); });
    Tween::Move(n, {1, 1}, 0.01f).OnComplete([&hooks, &dying] {
        hooks.log.push_back("tween");
        // Called in the tween stage, yet "destroy" is expected after "late": the request waits
        // until LateUpdate has run.
        dying.Destroy();
    });
    engine.Frame(0.05f);
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"input", "fixed", "scheduler", "update", "tween", "late",
                                                   "destroy", "end", "draw"}));
    EXPECT_EQ(hooks.fixedTicks, 2);  // 0.05 s at 0.02 s per tick
    // hooks was declared after engine and is destroyed first, so the engine must let go of the
    // pointer before the scope ends.
    engine.SetHooks(nullptr);
}

TEST(Engine, FixedTicksFollowGameTimeAcrossFrameSizes) {
    Engine engine;
    RecordingHooks hooks;
    engine.SetHooks(&hooks);
    // A 1/60 s frame is shorter than the 0.02 s tick, so some frames run no tick at all. Reaching
    // 50 ticks (1.0 / 0.02) requires the leftover time to carry over from frame to frame.
    engine.AdvanceBy(1.0, 1.0 / 60.0);
    EXPECT_EQ(hooks.fixedTicks, 50);
    // One frame of a whole second must also give 50 ticks, bringing the total to 100, so the tick
    // count is not capped for long frames.
    engine.FrameExact(1.0);
    EXPECT_EQ(hooks.fixedTicks, 100);
    engine.GetTime().SetPaused(true);
    engine.FrameExact(1.0);
    EXPECT_EQ(hooks.fixedTicks, 100);
    engine.SetHooks(nullptr);
}

TEST(Engine, AdvanceByStepsExactlyToTheTarget) {
    Engine engine;
    engine.AdvanceBy(3.35);
    EXPECT_NEAR(engine.GetTime().Now(), 3.35, 1e-12);
    EXPECT_NEAR(engine.GetTime().RealNow(), 3.35, 1e-12);
    // 201 frames agree with a default step of 1/60 s: 3.35 * 60 = 201.
    EXPECT_EQ(engine.GetTime().FrameCount(), 201u);
    // Steps of 0.2, 0.2 and a shortened 0.1 land on the target, which makes three more frames.
    engine.AdvanceBy(0.5, 0.2);
    EXPECT_EQ(engine.GetTime().FrameCount(), 204u);
    EXPECT_NEAR(engine.GetTime().Now(), 3.85, 1e-12);
}

TEST(Engine, RunFastUntilJumpsToTheNextDueItemWhenNothingAnimates) {
    Engine engine;
    Node root;
    bool done = false;
    root.Invoke("late", 30.0f, [&done] { done = true; });
    const uint64_t framesBefore = engine.GetTime().FrameCount();
    EXPECT_TRUE(engine.RunFastUntil([&done] { return done; }, 60.0));
    // Ordinary 1/60 s frames would need about 1800 to cross 30 s. The clock must also stop at the
    // due time instead of overshooting it.
    EXPECT_LT(engine.GetTime().FrameCount() - framesBefore, 5u);
    EXPECT_NEAR(engine.GetTime().Now(), 30.0, 1e-9);

    // While a tween runs, time goes in ordinary frames so the motion is seen.
    Tween::Move(root, {10, 0}, 1.0f);
    bool later = false;
    root.Invoke("later", 2.0f, [&later] { later = true; });
    EXPECT_TRUE(engine.RunFastUntil([&later] { return later; }, 10.0));
    // The one-second tween alone accounts for about 60 frames; framesBefore still dates from the
    // start of the test, so the few frames of the first jump are included.
    EXPECT_GE(engine.GetTime().FrameCount() - framesBefore, 60u);

    // A predicate that never holds gives up after the time limit.
    EXPECT_FALSE(engine.RunFastUntil([] { return false; }, 5.0));
    // The limit counts from the call: 30 s, plus 2 s for the second wait, plus the 5 s that ran
    // out.
    EXPECT_NEAR(engine.GetTime().Now(), 37.0, 1e-6);
}

TEST(Engine, NextEventDelay) {
    Engine engine;
    Node root;
    EXPECT_FALSE(engine.NextEventDelay().has_value());
    root.Invoke("x", 2.0f, [] {});
    ASSERT_TRUE(engine.NextEventDelay().has_value());
    EXPECT_NEAR(*engine.NextEventDelay(), 2.0, 1e-9);
    Tween::Fade(root, 0.0f, 5.0f);
    // A running tween needs the very next frame, so the delay drops to zero although the call is
    // due in 2 s.
    EXPECT_EQ(engine.NextEventDelay(), 0.0);
}

// A screen waiting for the player: only endless loops move, so the window
// may draw less often; anything finite or due next frame needs full rate.
TEST(Engine, OnlyLoopsAnimateWhileNothingFiniteRuns) {
    Engine engine;
    Node root;
    EXPECT_FALSE(engine.OnlyLoopsAnimate()) << "nothing moves at all";
    auto glow = Tween::Fade(root, 0.2f, 0.8f).Loops(-1, LoopType::Yoyo);
    EXPECT_TRUE(engine.OnlyLoopsAnimate());
    root.Invoke("later", 2.0f, [] {});
    EXPECT_TRUE(engine.OnlyLoopsAnimate()) << "a call due later does not need every frame";
    auto move = Tween::Scale(root, 2.0f, 0.3f);
    EXPECT_FALSE(engine.OnlyLoopsAnimate()) << "a finite tween runs";
    engine.AdvanceBy(0.5);
    EXPECT_TRUE(engine.OnlyLoopsAnimate()) << "the finite tween has ended";
    root.Invoke("now", 0.0f, [] {});
    EXPECT_FALSE(engine.OnlyLoopsAnimate()) << "a call due in the next frame";
    // Fires "now", while "later" stays pending until 2.0 s. That leaves the glow loop as the sole
    // tween, so killing it leaves nothing that moves.
    engine.AdvanceBy(1.0 / 60.0);
    glow.Kill();
    engine.AdvanceBy(1.0 / 60.0);
    EXPECT_FALSE(engine.OnlyLoopsAnimate()) << "no loop left";
}

TEST(Engine, DeferredDestroyHandlesChainsAndAncestors) {
    Engine engine;
    Node root;
    Node& a = root.Add<Node>("a");
    Node& a1 = a.Add<Node>("a1");
    struct Chain : Node {
        Node* other = nullptr;
        // Runs while the engine is working through its pending destroys, so the list can grow
        // during that pass.
        void OnDisable() override {
            if (other) other->Destroy();
        }
    };
    auto& c = root.Add<Chain>();
    Node& b = root.Add<Node>("b");
    c.other = &b;
    a1.Destroy();
    a.Destroy();  // the child goes with its parent; no double free
    c.Destroy();
    // a1, a and c are queued; b is not, since c's OnDisable has yet to run. The single frame below
    // must still free b as well.
    EXPECT_EQ(engine.PendingDestroyCount(), 3u);
    engine.Frame(0.01f);
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(engine.PendingDestroyCount(), 0u);
}

TEST(Engine, BackKeyHandlersFormAStack) {
    Engine engine;
    std::vector<std::string> log;
    const auto bottom = engine.AddBackKeyListener([&log] {
        log.push_back("bottom");
        return true;
    });
    const auto passing = engine.AddBackKeyListener([&log] {
        log.push_back("passing");
        return false;
    });
    // The newest listener is asked first. Returning false passes the key on to the next older one,
    // and returning true ends the dispatch.
    EXPECT_TRUE(engine.DispatchBackKey());
    EXPECT_EQ(log, (std::vector<std::string>{"passing", "bottom"}));
    log.clear();
    const auto top = engine.AddBackKeyListener([&log] {
        log.push_back("top");
        return true;
    });
    EXPECT_TRUE(engine.DispatchBackKey());
    EXPECT_EQ(log, (std::vector<std::string>{"top"}));
    engine.RemoveBackKeyListener(top);
    // Removal works by id and in any position: this one lies beneath the passing listener, which
    // must keep working.
    engine.RemoveBackKeyListener(bottom);
    log.clear();
    EXPECT_FALSE(engine.DispatchBackKey());
    EXPECT_EQ(log, (std::vector<std::string>{"passing"}));
    engine.RemoveBackKeyListener(passing);
}

TEST(Engine, PauseListenersAndQuit) {
    Engine engine;
    std::vector<bool> seen;
    const auto id = engine.AddPauseListener([&seen](bool p) { seen.push_back(p); });
    engine.NotifyPause(true);
    EXPECT_TRUE(engine.AppPaused());
    engine.NotifyPause(false);
    engine.RemovePauseListener(id);
    engine.NotifyPause(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(engine.QuitRequested());
    engine.RequestQuit();
    EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
}  // namespace pellino::engine

namespace pellino::engine {
namespace {

TEST(Engine, DelaysStartedByTweenCallbacksStayExactInOneBigStep) {
    Engine engine;
    Node root;
    std::vector<double> times;
    Tween::Move(root, {10, 0}, 1.0f).OnComplete([&] {
        times.push_back(engine.GetTime().Now());
        root.Invoke("after", 0.5f, [&] {
            times.push_back(engine.GetTime().Now());
            Tween::Fade(root, 0.0f, 0.25f).OnComplete([&] { times.push_back(engine.GetTime().Now()); });
        });
    });
    // Everything happens in one 10 s step. Each callback must see the clock at its own due time,
    // and new delays must count from there: 1.0, then 1.0 + 0.5 = 1.5, then 1.5 + 0.25 = 1.75. The
    // chain goes from tween to scheduler and back to tween, so the two have to advance together.
    engine.FrameExact(10.0);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 1.0, 1e-7);
    EXPECT_NEAR(times[1], 1.5, 1e-7);
    EXPECT_NEAR(times[2], 1.75, 1e-7);
    EXPECT_EQ(root.Alpha(), 0.0f);
}

}  // namespace
}  // namespace pellino::engine
