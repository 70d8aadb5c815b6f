/*
 * Checks when routines run, resume and are freed. StartRoutine runs the body up to its first wait;
 * after that the engine's frames resume it, with the clock set to the moment the wait ended. A
 * routine belongs to the node that started it, so stopping it or losing the node frees its frame
 * along with any child it awaits. The tests observe this through a log stamped with game time and
 * through locals whose destructors clear a flag.
 */
#include "engine/Routine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"

namespace pellino::engine {
namespace {

using Log = std::vector<std::pair<std::string, double>>;

// Marks when a routine frame (and so its locals) is freed.
struct Alive {
    bool* flag;
    explicit Alive(bool* f) : flag(f) { *flag = true; }
    ~Alive() { *flag = false; }
};

class RoutineTest : public ::testing::Test {
protected:
    // Declared before root, so it is constructed first and is still there when the nodes are
    // destroyed.
    Engine engine;
    Node root{"root"};
    Node& owner = root.Add<Node>("owner");
    Log log;

    void Note(std::string tag) { log.emplace_back(std::move(tag), engine.GetTime().Now()); }

    // The name is taken by value, so the copy in the coroutine frame survives the wait.
    Routine Child(std::string name, float wait) {
        Note(name + " begin");
        co_await Wait(wait);
        Note(name + " end");
    }

    // Started at time 0, the first child runs from 0.2 to 0.7, and child2 begins at 0.7 too
    // because awaiting a finished child costs no time.
    Routine Parent() {
        Note("parent begin");
        co_await Wait(0.2f);
        co_await Child("child", 0.5f);
        Note("parent after child");
        co_await Child("child2", 0.0f);  // zero wait: next frame
        Note("parent end");
    }
};

TEST_F(RoutineTest, FirstStepRunsAtStartAndWaitsAreExactInOneStep) {
    RoutineHandle h = owner.StartRoutine(Parent());
    ASSERT_EQ(log.size(), 1u);  // up to the first wait, inside Start
    EXPECT_TRUE(h.IsRunning());
    engine.Frame(5.0f);
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1].first, "child begin");
    EXPECT_NEAR(log[1].second, 0.2, 1e-7);
    EXPECT_EQ(log[2].first, "child end");
    EXPECT_NEAR(log[2].second, 0.7, 1e-7);
    EXPECT_EQ(log[3].first, "parent after child");
    EXPECT_EQ(log.size(), 5u);  // child2 began, its zero wait holds until the next frame
    EXPECT_EQ(log[4].first, "child2 begin");
    engine.Frame(0.1f);
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[5].first, "child2 end");
    EXPECT_EQ(log[6].first, "parent end");
    EXPECT_FALSE(h.IsRunning());
    // A finished routine must leave no wait behind in the scheduler.
    EXPECT_EQ(engine.GetScheduler().PendingCount(), 0u);
}

TEST_F(RoutineTest, NextFrameNeverResumesInsideTheSameFrame) {
    int steps = 0;
    owner.StartRoutine([](int* s) -> Routine {
        for (int i = 0; i < 3; ++i) {
            ++*s;
            co_await NextFrame();
        }
    }(&steps));
    EXPECT_EQ(steps, 1);
    // However long the frame is, it resumes a NextFrame wait once: steps goes from 1 to 2, not to
    // 3.
    engine.Frame(10.0f);
    EXPECT_EQ(steps, 2);
    engine.Frame(0.01f);
    EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, StoppingFreesTheWholeChainIncludingAnAwaitedChild) {
    bool parentAlive = false;
    bool childAlive = false;
    bool ranOn = false;
    auto child = [](bool* alive) -> Routine {
        Alive a(alive);
        co_await Wait(1.0f);
    };
    // makeChild is a parameter, so it is stored in the parent's frame together with the pointers.
    RoutineHandle h = owner.StartRoutine([](bool* pa, bool* ca, bool* ran, auto makeChild) -> Routine {
        Alive a(pa);
        co_await makeChild(ca);
        *ran = true;
    }(&parentAlive, &childAlive, &ranOn, child));
    EXPECT_TRUE(parentAlive);
    EXPECT_TRUE(childAlive);
    engine.AdvanceBy(0.5);
    // At 0.5 s the parent is suspended on the child, and the child is halfway through its wait.
    // Stopping the outer handle must destroy both frames, so the locals of both are released.
    owner.StopRoutine(h);
    EXPECT_FALSE(h.Valid());
    EXPECT_FALSE(parentAlive);
    EXPECT_FALSE(childAlive);
    engine.AdvanceBy(2.0);
    EXPECT_FALSE(ranOn);
    // The child's pending wait has to go as well, or the scheduler would later resume a freed
    // frame.
    EXPECT_EQ(engine.GetScheduler().PendingCount(), 0u);
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerNode) {
    bool alive = false;
    bool ranOn = false;
    auto temp = std::make_unique<Node>("temp");
    RoutineHandle h = temp->StartRoutine([](bool* a, bool* ran) -> Routine {
        Alive keep(a);
        co_await Wait(1.0f);
        *ran = true;
    }(&alive, &ranOn));
    // Frees the node directly, without Destroy or a frame, and the routine must end right here.
    temp.reset();
    EXPECT_FALSE(alive);
    EXPECT_FALSE(h.IsRunning());
    engine.AdvanceBy(2.0);
    EXPECT_FALSE(ranOn);
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnNode) {
    Node& dying = root.Add<Node>("dying");
    int after = 0;
    dying.StartRoutine([](Node* self, int* afterDestroy) -> Routine {
        co_await Wait(0.5f);
        self->Destroy();  // its frame is on the stack: it ends at the next wait
        ++*afterDestroy;
        co_await Wait(0.1f);
        ++*afterDestroy;
    }(&dying, &after));
    engine.AdvanceBy(2.0);
    // The line after Destroy still ran, while the one after the next wait did not.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(root.FindChild("dying"), nullptr);
}

TEST_F(RoutineTest, StopAllAndRealtimeWaits) {
    int a = 0;
    int b = 0;
    // The clock is chosen by a parameter, so the same loop counts game seconds for a and real
    // seconds for b.
    auto loop = [](int* c, bool realtime) -> Routine {
        while (true) {
            co_await (realtime ? WaitRealtime(1.0f) : Wait(1.0f));
            ++*c;
        }
    };
    owner.StartRoutine(loop(&a, false));
    RoutineHandle rt = owner.StartRoutine(loop(&b, true));
    engine.GetTime().SetPaused(true);
    // Paused: three real seconds pass and no game time, so b alone advances. The two seconds after
    // unpausing move both, leaving a at 2 and b at 5, where StopAllRoutines freezes them.
    engine.AdvanceBy(3.0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 3);
    engine.GetTime().SetPaused(false);
    engine.AdvanceBy(2.0);
    EXPECT_EQ(a, 2);
    owner.StopAllRoutines();
    EXPECT_FALSE(rt.IsRunning());
    engine.AdvanceBy(3.0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
}

}  // namespace
}  // namespace pellino::engine
