/*
 * Checks when delayed calls fire, in what order, and what cancels them. Nodes schedule through
 * Invoke and InvokeRepeating, and the engine's frames fire what is due, setting the clock to each
 * call's own due time and then back to the end of the frame. Calls are tied to the life of their
 * owner unless scheduled with none. The fixture's Record callbacks store a tag with the clock
 * reading at the moment of firing.
 */
#include "engine/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace pellino::engine {
namespace {

class SchedulerTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"root"};
    Node& owner = root.Add<Node>("owner");
    std::vector<std::pair<std::string, double>> fired;

    // The tag is captured by copy because the callback runs long after this call returns; the time
    // is read when it fires.
    std::function<void()> Record(std::string tag) {
        return [this, tag] { fired.emplace_back(tag, engine.GetTime().Now()); };
    }
};

TEST_F(SchedulerTest, OneBigStepFiresInDueOrderWithTheClockAtEachDueTime) {
    owner.Invoke("a", 0.5f, Record("a"));
    owner.Invoke("b", 0.2f, Record("b"));
    owner.Invoke("c", 0.2f, Record("c"));  // same time as b: scheduling order
    // Due at 2.5 s, beyond the 2.0 s frame, so it has to stay pending.
    owner.Invoke("d", 2.5f, Record("d"));
    engine.Frame(2.0f);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, "b");
    EXPECT_EQ(fired[1].first, "c");
    EXPECT_EQ(fired[2].first, "a");
    EXPECT_NEAR(fired[0].second, 0.2, 1e-7);
    EXPECT_NEAR(fired[2].second, 0.5, 1e-7);
    // The clock is back at the frame's end after firing.
    EXPECT_DOUBLE_EQ(engine.GetTime().Now(), 2.0);
    EXPECT_TRUE(owner.IsInvoking("d"));
}

TEST_F(SchedulerTest, DelaysChainedFromCallbacksStayExactInsideOneStep) {
    owner.Invoke("first", 1.0f, [this] {
        Record("first")();
        owner.Invoke("second", 0.5f, [this] {
            Record("second")();
            owner.Invoke("third", 0.75f, Record("third"));
        });
    });
    // Scheduled before "second" exists, yet it must fire after it: 1.0 + 0.5 = 1.5 comes before
    // 1.6. Calls added during a step therefore join the due order of that same step. Counted from
    // the frame's end, "second" would be due at 3.5 and would not fire here at all.
    owner.Invoke("between", 1.6f, Record("between"));
    engine.Frame(3.0f);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0].first, "first");
    EXPECT_EQ(fired[1].first, "second");
    EXPECT_NEAR(fired[1].second, 1.5, 1e-7);
    EXPECT_EQ(fired[2].first, "between");
    EXPECT_EQ(fired[3].first, "third");
    EXPECT_NEAR(fired[3].second, 2.25, 1e-7);
}

TEST_F(SchedulerTest, ZeroDelayWaitsForTheNextFrame) {
    engine.Frame(0.1f);
    owner.Invoke("now", 0.0f, [this] {
        Record("now")();
        // A zero delay set during firing also waits one frame, so a call that keeps rescheduling
        // itself cannot trap a frame in an endless loop.
        owner.Invoke("again", 0.0f, Record("again"));
    });
    EXPECT_TRUE(fired.empty());
    engine.Frame(0.1f);
    ASSERT_EQ(fired.size(), 1u);
    engine.Frame(0.1f);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1].first, "again");
}

TEST_F(SchedulerTest, CancelByNameCancelsEveryCallOfThatNameOnThatOwnerOnly) {
    Node& other = root.Add<Node>("other");
    owner.Invoke("turn", 0.5f, Record("turn1"));
    owner.Invoke("turn", 0.7f, Record("turn2"));  // does not replace the first
    owner.Invoke("keep", 0.6f, Record("keep"));
    other.Invoke("turn", 0.8f, Record("other"));
    EXPECT_TRUE(owner.IsInvoking("turn"));
    owner.CancelInvoke("turn");
    EXPECT_FALSE(owner.IsInvoking("turn"));
    EXPECT_TRUE(other.IsInvoking("turn"));
    engine.AdvanceBy(1.0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].first, "keep");
    EXPECT_EQ(fired[1].first, "other");

    owner.Invoke("x", 0.5f, Record("x"));
    owner.Invoke("y", 0.5f, Record("y"));
    // Without a name, every pending call of this owner is cancelled.
    owner.CancelInvoke();
    engine.AdvanceBy(1.0);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(SchedulerTest, RepeatingTimerKeepsExactIntervalsAndStopsFromInside) {
    int count = 0;
    owner.InvokeRepeating("tick", 0.5f, 1.0f, [this, &count] {
        Record("tick")();
        // Cancelling from inside the callback must stop the timer from being queued again. The
        // fourth call comes at 3.5 s, so the five further seconds below add just that one.
        if (++count == 4) owner.CancelInvoke("tick");
    });
    engine.Frame(3.0f);  // 0.5, 1.5, 2.5 in one step
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_NEAR(fired[1].second, 1.5, 1e-7);
    EXPECT_NEAR(fired[2].second, 2.5, 1e-7);
    EXPECT_TRUE(owner.IsInvoking("tick"));
    engine.AdvanceBy(5.0);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_FALSE(owner.IsInvoking("tick"));
}

TEST_F(SchedulerTest, OneShotIsNoLongerInvokingDuringItsOwnCallback) {
    // Starts as true, so the test also fails if the callback does not run.
    bool seen = true;
    // The call counts as finished before its callback starts, so a callback that checks IsInvoking
    // first can schedule itself again under the same name.
    owner.Invoke("once", 0.1f, [this, &seen] { seen = owner.IsInvoking("once"); });
    engine.AdvanceBy(0.2);
    EXPECT_FALSE(seen);
}

TEST_F(SchedulerTest, CallsEndWithTheirOwnerButUnboundOnesRun) {
    auto temp = std::make_unique<Node>("temp");
    temp->Invoke("x", 0.1f, Record("bound"));
    // The empty owner ties the call to no node, so nothing ends it early.
    engine.GetScheduler().Invoke({}, "free", 0.1f, Record("free"));
    temp.reset();
    engine.AdvanceBy(0.5);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, "free");
}

TEST_F(SchedulerTest, GameTimeStopsWhilePausedAndRealTimeGoesOn) {
    owner.Invoke("game", 0.5f, Record("game"));
    // Bound to the same owner as "game"; the realtime flag alone makes it fire during the pause.
    engine.GetScheduler().Invoke(owner.Life(), "real", 0.5f, Record("real"), 0.0f, /*realtime=*/true);
    engine.GetTime().SetPaused(true);
    engine.AdvanceBy(1.0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, "real");
    engine.GetTime().SetPaused(false);
    engine.GetTime().SetTimeScale(2.0f);
    // 0.25 s at double speed is 0.5 s of game time, exactly the delay of "game", which had made no
    // progress while paused.
    engine.AdvanceBy(0.25);  // half a second of game time
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1].second, 0.5, 1e-7);
}

TEST_F(SchedulerTest, NextDueInReportsTheEarliestItem) {
    EXPECT_FALSE(engine.GetScheduler().NextDueIn().has_value());
    owner.Invoke("a", 2.0f, [] {});
    owner.Invoke("b", 0.75f, [] {});
    ASSERT_TRUE(engine.GetScheduler().NextDueIn().has_value());
    // The earliest due time wins over scheduling order, and asking for it removes nothing: both
    // calls are still pending.
    EXPECT_NEAR(*engine.GetScheduler().NextDueIn(), 0.75, 1e-9);
    EXPECT_EQ(engine.GetScheduler().PendingCount(), 2u);
}

}  // namespace
}  // namespace pellino::engine
