/*
 * Checks how a sequence lays tweens, gaps and callbacks on one timeline, and at which clock time
 * and in which order they fire. The tests build a sequence, advance the engine by chosen amounts
 * and compare node state with values worked out by hand for that moment. Callbacks log a tag and a
 * time into a shared event list, which is then compared as one string and as single times. Further
 * tests cover looping, killing, dying targets, nesting and the start callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/Tween.h"

namespace pellino::engine {
namespace {

// Member order matters: node is a reference obtained from root, so root must be built first.
// Teardown runs in reverse, so events and root are gone before the engine is destroyed.
class SequenceTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"root"};
    Node& node = root.Add<Node>("node");
    std::vector<std::pair<std::string, double>> events;

    // The returned callback owns a copy of the tag but only points at the fixture, so it must not
    // run after the test ends. It reads the clock while it runs, which lets a test check an
    // event's own time instead of the time at the end of the frame.
    std::function<void()> Mark(std::string tag) {
        return [this, tag] { events.emplace_back(tag, engine.GetTime().Now()); };
    }
    std::string Order() const {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : " ") + e.first;
        return s;
    }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalsPlaceStepsOnTheTimeline) {
    node.SetPosition({0, 0});
    node.SetAlpha(1.0f);
    node.SetScale(1.0f);
    auto seq = Tween::Sequence(node);
    seq.Append(Tween::Move(node, {100, 0}, 1.0f).OnComplete(Mark("move1")));
    seq.Join(Tween::Fade(node, 0.0f, 0.5f).OnComplete(Mark("fade")));  // starts with the move
    seq.AppendInterval(0.5f);
    seq.AppendCallback(Mark("callback"));
    seq.Append(Tween::Move(node, {100, 100}, 1.0f));  // from where the first move ended
    seq.Insert(0.25f, Tween::Scale(node, 2.0f, 0.5f).OnComplete(Mark("scale")));
    seq.OnComplete(Mark("done"));
    // The first move runs 0 to 1, the fade 0 to 0.5, the scale 0.25 to 0.75, the gap 1 to 1.5 and
    // the second move 1.5 to 2.5. Joined and inserted steps that end inside the timeline do not
    // lengthen it.
    EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);

    engine.AdvanceBy(0.5);
    EXPECT_NEAR(node.Position().x, 50.0f, 1e-3);
    EXPECT_EQ(node.Alpha(), 0.0f);
    // The scale has run 0.25 of its 0.5 seconds, so it is halfway from 1 to 2.
    EXPECT_NEAR(node.Scale().x, 1.5f, 1e-4);
    engine.AdvanceBy(1.25);
    EXPECT_EQ(node.Position().x, 100.0f);
    // The clock is at 1.75, a quarter of the way into the second move.
    EXPECT_NEAR(node.Position().y, 25.0f, 1e-3);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(node.Position(), (Vec2{100, 100}));
    // Completions come in order of their end times, not in the order the steps were added.
    EXPECT_EQ(Order(), "fade scale move1 callback done");
    EXPECT_NEAR(events[0].second, 0.5, 1e-7);
    EXPECT_NEAR(events[1].second, 0.75, 1e-7);
    EXPECT_NEAR(events[2].second, 1.0, 1e-7);
    EXPECT_NEAR(events[3].second, 1.5, 1e-7);
    EXPECT_NEAR(events[4].second, 2.5, 1e-7);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, CallbacksAtOneTimeFireInOrderAndAllFireInOneBigStep) {
    auto seq = Tween::Sequence();
    seq.AppendCallback(Mark("start"));
    seq.AppendInterval(1.0f);
    seq.AppendCallback(Mark("a"));
    seq.AppendCallback(Mark("b"));
    seq.Append(Tween::Move(node, {10, 0}, 0.5f).OnComplete(Mark("move")));
    seq.InsertCallback(0.25f, Mark("early"));
    seq.OnComplete(Mark("done"));
    // A single frame covers the whole 1.5 seconds, so the order and times below can't come from
    // frame boundaries. The callback inserted at 0.25 was added last yet fires second, while a and
    // b share time 1.0 and keep the order they were added in.
    engine.FrameExact(60.0);
    EXPECT_EQ(Order(), "start early a b move done");
    EXPECT_NEAR(events[0].second, 0.0, 1e-9);
    EXPECT_NEAR(events[1].second, 0.25, 1e-7);
    EXPECT_NEAR(events[3].second, 1.0, 1e-7);
    EXPECT_NEAR(events[5].second, 1.5, 1e-7);
}

TEST_F(SequenceTest, AStepStartsFromTheStateACallbackAtTheSameMomentLeaves) {
    node.SetScale(0.1f);
    auto seq = Tween::Sequence(node);
    seq.AppendCallback([this] { node.SetScale(0.5f); });
    seq.Append(Tween::Scale(node, 1.0f, 1.0f));
    seq.AppendCallback([this] { node.SetPosition({7, 7}); });
    seq.Append(Tween::Move(node, {17, 7}, 1.0f));
    engine.AdvanceBy(0.5);
    // Halfway from the 0.5 set by the callback to 1 is 0.75; starting from the earlier 0.1 would
    // give 0.55.
    EXPECT_NEAR(node.Scale().x, 0.75f, 1e-5);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(node.Scale().x, 1.0f);
    // At 1.5 the move is halfway from the x of 7 set by the second callback to 17.
    EXPECT_NEAR(node.Position().x, 12.0f, 1e-4);
}

TEST_F(SequenceTest, PrependIntervalShiftsEverything) {
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.AppendCallback(Mark("cb"));
    // Prepending after the steps were added pushes the move to 2 to 3 and the callback from 1 to
    // 3.
    seq.PrependInterval(2.0f);
    engine.AdvanceBy(2.0);
    EXPECT_EQ(node.Position().x, 0.0f);
    engine.AdvanceBy(0.5);
    EXPECT_NEAR(node.Position().x, 5.0f, 1e-4);
    engine.AdvanceBy(0.5);
    EXPECT_EQ(Order(), "cb");
    EXPECT_NEAR(events[0].second, 3.0, 1e-7);
}

TEST_F(SequenceTest, RestartLoopsReplayFromTheStartAndRepeatCallbacks) {
    node.SetPosition({0, 0});
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.Append(Tween::Move(node, {10, 10}, 1.0f));
    seq.AppendCallback(Mark("lap"));
    seq.Loops(3, LoopType::Restart).OnComplete(Mark("done"));
    engine.AdvanceBy(2.5, 0.1);
    // Second lap, half way along the first leg: the second leg was rewound.
    EXPECT_NEAR(node.Position().x, 5.0f, 1e-3);
    EXPECT_NEAR(node.Position().y, 0.0f, 1e-3);
    engine.AdvanceBy(10.0);
    EXPECT_EQ(node.Position(), (Vec2{10, 10}));
    EXPECT_EQ(Order(), "lap lap lap done");
    // One lap lasts 2 seconds, so the laps end at 2, 4 and 6, and the second entry must read 4.
    EXPECT_NEAR(events[1].second, 4.0, 1e-7);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    node.SetPosition({0, 0});
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.Append(Tween::Move(node, {10, 10}, 1.0f));
    seq.Loops(2, LoopType::Yoyo);
    // The forward pass takes 2 seconds, so 2.5 mirrors to 1.5 on the timeline, halfway along the
    // second leg.
    engine.AdvanceBy(2.5, 0.1);  // coming back along the second leg
    EXPECT_NEAR(node.Position().x, 10.0f, 1e-3);
    EXPECT_NEAR(node.Position().y, 5.0f, 1e-3);
    engine.AdvanceBy(1.0, 0.1);  // back along the first leg
    EXPECT_NEAR(node.Position().x, 5.0f, 1e-3);
    EXPECT_NEAR(node.Position().y, 0.0f, 1e-3);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(node.Position(), (Vec2{0, 0}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, ToastPopsInStaysFullyVisibleThenFadesAndGoes) {
    Node& toast = root.Add<Node>("Toast");
    Node& group = toast.Add<Node>("FadeGroup");
    Node& body = group.Add<Node>("Body");
    body.SetScale(0.0f);
    auto seq = Tween::Sequence(body);
    seq.Append(Tween::Scale(body, 1.0f, 0.35f).Ease(Ease::OutBounce));
    seq.AppendInterval(3.0f);
    seq.Append(Tween::Fade(group, 0.0f, 0.35f));
    // The callback holds a handle, not a reference, because the handle tests false once the node
    // is gone, as the end of this test checks.
    seq.OnComplete([h = toast.GetHandle()] {
        if (h) h->Destroy();
    });
    NodeHandle toastHandle = toast.GetHandle();

    engine.AdvanceBy(0.175);
    EXPECT_GT(body.Scale().x, 0.0f);
    EXPECT_LT(body.Scale().x, 1.0f);
    // This lands on 3.35, where the pop-in (0.35) and the hold (3.0) are over and the fade is just
    // due to start, so alpha must still be exactly 1.
    engine.AdvanceBy(3.35 - 0.175);
    ASSERT_TRUE(toastHandle);
    EXPECT_EQ(body.Scale().x, 1.0f);
    EXPECT_EQ(group.Alpha(), 1.0f);
    engine.AdvanceBy(0.175);
    ASSERT_TRUE(toastHandle);
    EXPECT_NEAR(group.Alpha(), 0.5f, 1e-3);
    engine.AdvanceBy(0.175);
    EXPECT_FALSE(toastHandle);
    EXPECT_EQ(root.FindChild("Toast"), nullptr);
}

TEST_F(SequenceTest, KillCompleteRunsTheRestInOrder) {
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.AppendCallback(Mark("a"));
    seq.Append(Tween::Move(node, {20, 0}, 1.0f).OnComplete(Mark("move")));
    seq.AppendCallback(Mark("b"));
    seq.OnComplete(Mark("done"));
    engine.AdvanceBy(0.5);
    seq.Kill(true);
    // The kill comes at 0.5, inside the first move. The remaining steps are still completed in
    // timeline order, so the node ends at 20 and not at the first move's 10.
    EXPECT_EQ(Order(), "a move b done");
    EXPECT_EQ(node.Position().x, 20.0f);
    engine.AdvanceBy(5.0);
    // Nothing may fire a second time once the killed sequence's time would have run on.
    EXPECT_EQ(events.size(), 4u);
}

// The sequence is tied to owner while its step moves node, so this shows that the death of the
// sequence's own target also stops steps on other nodes, without callbacks.
TEST_F(SequenceTest, DyingTargetKillsTheSequenceSilently) {
    Node& owner = root.Add<Node>("owner");
    auto seq = Tween::Sequence(owner);
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.AppendCallback(Mark("cb"));
    seq.OnComplete(Mark("done"));
    engine.AdvanceBy(0.5);
    owner.Destroy();
    engine.AdvanceBy(2.0);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(engine.Tweens().IsTweening(node));
}

TEST_F(SequenceTest, NodeTweensInsideASequenceCountAsTweeningAndDieWithTheirNode) {
    Node& other = root.Add<Node>("other");
    auto seq = Tween::Sequence();
    seq.Append(Tween::Move(node, {10, 0}, 1.0f));
    seq.Append(Tween::Move(other, {10, 0}, 1.0f));
    seq.AppendCallback(Mark("cb"));
    // The step on this node would only begin at 1.0, yet it already counts as tweening.
    EXPECT_TRUE(engine.Tweens().IsTweening(other));
    other.Destroy();
    EXPECT_FALSE(engine.Tweens().IsTweening(other));
    engine.AdvanceBy(3.0);
    // The rest of the timeline still plays.
    EXPECT_EQ(node.Position().x, 10.0f);
    EXPECT_EQ(Order(), "cb");
}

TEST_F(SequenceTest, NestedSequences) {
    auto inner = Tween::Sequence();
    inner.Append(Tween::Move(node, {10, 0}, 1.0f));
    inner.AppendCallback(Mark("inner"));
    auto outer = Tween::Sequence();
    outer.AppendInterval(1.0f);
    // The inner sequence takes the slot 1 to 2 on the outer timeline, so the move is halfway at
    // 1.5. Both callbacks fall at 2.0, the inner one first.
    outer.Append(inner);
    outer.AppendCallback(Mark("outer"));
    engine.FrameExact(1.5);
    EXPECT_NEAR(node.Position().x, 5.0f, 1e-4);
    engine.FrameExact(1.0);
    EXPECT_EQ(Order(), "inner outer");
    EXPECT_NEAR(events[0].second, 2.0, 1e-7);
}

}  // namespace
}  // namespace pellino::engine

namespace pellino::engine {
namespace {

TEST(SequenceStart, OnStartSetsTheStateTheStepsBeginFrom) {
    Engine engine;
    Node dialog;
    dialog.SetScale(0.2f);  // whatever it was before being shown
    int starts = 0;
    auto seq = Tween::Sequence(dialog);
    seq.OnStart([&] {
        ++starts;
        dialog.SetScale(0.9f);
    });
    seq.Append(Tween::Scale(dialog, 1.0f, 0.35f).Ease(Ease::OutBounce));
    // The delay is set after the step was added and still holds back both the start callback and
    // the step until 0.5.
    seq.Delay(0.5f);
    engine.AdvanceBy(0.25);
    EXPECT_EQ(starts, 0);
    EXPECT_FLOAT_EQ(dialog.Scale().x, 0.2f);
    engine.AdvanceBy(0.25 + 1.0 / 60.0);
    EXPECT_EQ(starts, 1);
    // One sixtieth of a second into the 0.35 second bounce gives about 0.902 when starting from
    // 0.9. Had the step read the old 0.2, the scale would be near 0.21.
    EXPECT_GE(dialog.Scale().x, 0.9f);
    EXPECT_LT(dialog.Scale().x, 0.95f);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(dialog.Scale().x, 1.0f);
}

}  // namespace
}  // namespace pellino::engine
