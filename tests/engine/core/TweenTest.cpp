/*
 * Checks single tweens: exact end values, completion times, delays, loops, killing, dead targets,
 * and the value, jump, path and shake kinds. The tests start tweens on nodes or plain variables,
 * drive the engine by fixed amounts, and compare the result with values worked out for that
 * moment. Exact comparison is used where a tween must land precisely on its target, and a
 * tolerance where it is still in flight.
 */
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Time.h"

namespace pellino::engine {
namespace {

// The node comes from root, so root has to be declared first. Tweens are started without naming an
// engine; advancing this one drives them.
class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    Node root{"root"};
    Node& node = root.Add<Node>("node");
    double Now() { return engine.GetTime().Now(); }
};

TEST_F(TweenTest, EndValuesAreExactAndCompletionSeesTheExactEndTime) {
    // Awkward numbers on purpose: a + (b - a) * 1 is not always b in floats.
    const Vec2 from{0.1f, 0.2f};
    const Vec2 to{10.3f, -7.7f};
    node.SetPosition(from);
    node.SetScale(0.3f);
    node.SetAlpha(0.9f);
    // An uneven start time makes the end time awkward too, so a completion clock rounded to a
    // frame or counted from zero would show up.
    engine.AdvanceBy(0.123);  // start somewhere odd
    const double start = Now();
    std::vector<double> completions;
    auto done = [this, &completions] { completions.push_back(Now()); };
    Tween::Move(node, to, 0.35f).Ease(Ease::OutBounce).OnComplete(done);
    Tween::Scale(node, 1.7f, 0.35f).Ease(Ease::OutBack).OnComplete(done);
    Tween::Fade(node, 0.1f, 0.35f).Ease(Ease::InOutExpo).OnComplete(done);
    Tween::Rotate(node, 33.3f, 0.35f).OnComplete(done);
    // All four tweens end at 0.35 inside this 10 second frame, and each completion must still read
    // its own end time from the clock, not the frame's end.
    engine.FrameExact(10.0);  // one huge step
    EXPECT_EQ(node.Position(), to);
    EXPECT_EQ(node.Scale(), (Vec2{1.7f, 1.7f}));
    EXPECT_EQ(node.Alpha(), 0.1f);
    EXPECT_EQ(node.Rotation(), 33.3f);
    ASSERT_EQ(completions.size(), 4u);
    for (double t : completions) EXPECT_NEAR(t, start + 0.35, 1e-7);
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, EndsOnTheDotWithSmallFrames) {
    bool done = false;
    Tween::Move(node, {100, 0}, 0.35f).OnComplete([&done] { done = true; });
    engine.AdvanceBy(0.34);
    EXPECT_FALSE(done);
    EXPECT_LT(node.Position().x, 100.0f);
    // With no ease set, progress is linear: 0.34 of 0.35 seconds gives about 97.14.
    EXPECT_NEAR(node.Position().x, 100.0f * 0.34f / 0.35f, 1e-3);
    // The advances add up to exactly the duration, so the tween must end here and not one frame
    // later.
    engine.AdvanceBy(0.01);
    EXPECT_TRUE(done);
    EXPECT_EQ(node.Position().x, 100.0f);
}

TEST_F(TweenTest, ATweenStartedOnCompletionStartsAtTheExactEndTime) {
    // The callback starts a new tween while the engine is still inside the frame. The remaining
    // 0.15 of the 0.45 seconds must go to that tween, which is half of its 0.3.
    Tween::Move(node, {10, 0}, 0.3f).OnComplete([this] { Tween::Move(node, {10, 10}, 0.3f); });
    engine.FrameExact(0.45);
    // The second move began at 0.3, so it is halfway through.
    EXPECT_FLOAT_EQ(node.Position().x, 10.0f);
    EXPECT_NEAR(node.Position().y, 5.0f, 1e-4);
}

TEST_F(TweenTest, DelayHoldsAndTheStartValueIsReadWhenItStarts) {
    node.SetPosition({0, 0});
    Tween::Move(node, {100, 0}, 1.0f).Delay(0.5f);
    engine.AdvanceBy(0.25);
    node.SetPosition({50, 0});  // moved by something else during the delay
    engine.AdvanceBy(0.25);
    // The delay has just run out, so the tween starts from 50, the value set meanwhile, and not
    // from the 0 present when it was created.
    EXPECT_FLOAT_EQ(node.Position().x, 50.0f);
    engine.AdvanceBy(0.5);
    // Halfway from 50 to 100; a start value read at creation would give 50 here.
    EXPECT_NEAR(node.Position().x, 75.0f, 1e-3);
    engine.AdvanceBy(0.5);
    EXPECT_EQ(node.Position().x, 100.0f);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    struct Case {
        LoopType type;
        int loops;
        double at;
        float expected;
    };
    // Each lap lasts 1 second. Yoyo at 1.25 is a quarter of the way back, so 75, and at 2.25 it
    // goes forward again, so 25. An even number of yoyo laps ends at the start value 0, an odd
    // number at 100.
    const Case cases[] = {
        {LoopType::Restart, 3, 1.25, 25.0f}, {LoopType::Restart, 3, 2.5, 50.0f}, {LoopType::Restart, 3, 3.5, 100.0f},
        {LoopType::Yoyo, 2, 0.5, 50.0f},     {LoopType::Yoyo, 2, 1.25, 75.0f},   {LoopType::Yoyo, 2, 5.0, 0.0f},
        {LoopType::Yoyo, 3, 2.25, 25.0f},    {LoopType::Yoyo, 3, 9.0, 100.0f},
    };
    for (const Case& c : cases) {
        // Each case gets its own engine, created before the tween so that the tween runs on it and
        // no time carries over from the case before.
        Engine fresh;
        Node n;
        int completions = 0;
        Tween::Move(n, {100, 0}, 1.0f).Loops(c.loops, c.type).OnComplete([&completions] { ++completions; });
        fresh.AdvanceBy(c.at, 0.05);
        EXPECT_NEAR(n.Position().x, c.expected, 1e-3) << static_cast<int>(c.type) << " x" << c.loops << " at " << c.at;
        // Laps are one second long, so the loop count is also the end time. Completion fires once
        // for the whole tween, not once per lap.
        EXPECT_EQ(completions, c.at >= c.loops ? 1 : 0);
    }
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilled) {
    int completions = 0;
    Tween t = Tween::Move(node, {100, 0}, 1.0f).Loops(-1, LoopType::Yoyo).OnComplete([&completions] { ++completions; });
    // After 100 full laps the next one runs forward, because its index is even, so half a lap
    // gives 50.
    engine.AdvanceBy(100.5);
    EXPECT_TRUE(t.IsActive());
    EXPECT_NEAR(node.Position().x, 50.0f, 1e-2);
    EXPECT_EQ(engine.NextEventDelay(), 0.0);  // animating: the next frame matters
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    engine.AdvanceBy(0.25);
    // A plain kill leaves the node where it was and does not count as completion.
    EXPECT_NEAR(node.Position().x, 50.0f, 1e-2);
    EXPECT_EQ(completions, 0);
    // Calls on a dead handle are harmless.
    t.Ease(Ease::OutBack).Delay(1).Kill(true);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillCompleteJumpsToTheEnd) {
    int completions = 0;
    Tween t = Tween::Scale(node, 2.0f, 1.0f).OnComplete([&completions] { ++completions; });
    engine.AdvanceBy(0.5);
    // Killing with completion writes the end value at once and fires the callback without waiting
    // for another frame. The later advance proves it does not fire again.
    t.Kill(true);
    EXPECT_EQ(node.Scale(), (Vec2{2, 2}));
    EXPECT_EQ(completions, 1);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillByTargetIsSilentAndLeavesOtherNodesAlone) {
    Node& other = root.Add<Node>("other");
    bool completed = false;
    Tween::Move(node, {100, 0}, 1.0f).OnComplete([&completed] { completed = true; });
    // A second tween on the same node shows that the kill by target takes all of that node's
    // tweens, not just the first.
    Tween::Fade(node, 0.0f, 1.0f);
    Tween::Move(other, {100, 0}, 1.0f);
    engine.AdvanceBy(0.5);
    EXPECT_TRUE(engine.Tweens().IsTweening(node));
    engine.Tweens().KillTweensOf(node);
    EXPECT_FALSE(engine.Tweens().IsTweening(node));
    EXPECT_TRUE(engine.Tweens().IsTweening(other));
    engine.AdvanceBy(1.0);
    EXPECT_FALSE(completed);
    EXPECT_NEAR(node.Position().x, 50.0f, 1e-3);
    EXPECT_EQ(other.Position().x, 100.0f);
}

TEST_F(TweenTest, ATweenWhoseTargetWasFreedDiesQuietly) {
    auto temp = std::make_unique<Node>("temp");
    bool completed = false;
    bool updated = false;
    Tween t = Tween::Move(*temp, {100, 0}, 1.0f).OnComplete([&completed] { completed = true; });
    float value = 0.0f;
    // This tween writes a plain float, so its link to the node comes only from SetTarget. It must
    // stop with the node just as the move does.
    Tween::To([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 1.0f)
        .SetTarget(*temp)
        .OnUpdate([&updated] { updated = true; });
    engine.AdvanceBy(0.25);
    temp.reset();
    // Cleared after the node is freed, since updates before that are legitimate and would hide a
    // late one.
    updated = false;
    engine.AdvanceBy(2.0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(updated);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, RealtimeTweensIgnorePauseAndScale) {
    Tween::Fade(node, 0.0f, 1.0f).SetRealtime();
    Tween::Move(node, {100, 0}, 1.0f);
    // Both tweens exist before the pause. Only the realtime one finishes, while the move stays at
    // 0.
    engine.GetTime().SetPaused(true);
    engine.AdvanceBy(1.0);
    EXPECT_EQ(node.Alpha(), 0.0f);
    EXPECT_EQ(node.Position().x, 0.0f);
}

TEST_F(TweenTest, GenericValueTweensForFloatsVectorsAndColours) {
    Color tint = Color::White();
    float fill = 0.0f;
    Vec2 offset{};
    std::vector<float> seen;
    Tween::To([&tint] { return tint; }, [&tint](Color c) { tint = c; }, Color{0.2f, 0.4f, 0.6f, 0.0f}, 0.5f);
    Tween::FromTo([&fill](float f) { fill = f; }, 1.0f, 0.0f, 2.0f).Ease(Ease::InQuad);
    Tween::FromTo([&offset](Vec2 v) { offset = v; }, Vec2{1, 1}, Vec2{3, 5}, 1.0f);
    // Samples are collected to check that the linear value never steps backwards and that the last
    // one is exactly the end value.
    Tween::Float(0.0f, 10.0f, 1.0f, [&seen](float v) { seen.push_back(v); });
    engine.AdvanceBy(1.0, 0.25);
    EXPECT_EQ(tint, (Color{0.2f, 0.4f, 0.6f, 0.0f}));
    // Halfway through 2 seconds the ease gives 0.5 squared, or 0.25, so the value has gone from 1
    // down to 0.75.
    EXPECT_NEAR(fill, 0.75f, 1e-5);  // 1 - InQuad(0.5)
    EXPECT_EQ(offset, (Vec2{3, 5}));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 10.0f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

TEST_F(TweenTest, JumpHopsAboveTheLineAndLandsExactly) {
    node.SetPosition({0, 0});
    // Two hops in 1 second take 0.5 seconds each, so the first peak is at 0.25. Height is positive
    // upwards, but y grows down the screen, so the peak is at y = -40.
    Tween::Jump(node, {100, 0}, 40.0f, 2, 1.0f);
    engine.AdvanceBy(0.25);  // top of the first hop
    EXPECT_NEAR(node.Position().x, 25.0f, 1e-3);
    EXPECT_NEAR(node.Position().y, -40.0f, 1e-3);  // up the screen
    engine.AdvanceBy(0.25);  // between hops: on the line
    EXPECT_NEAR(node.Position().y, 0.0f, 1e-3);
    engine.AdvanceBy(0.5);
    EXPECT_EQ(node.Position(), (Vec2{100, 0}));
}

TEST_F(TweenTest, PathPassesThroughWaypointsAtEvenSpeedAndEndsOnTheLast) {
    node.SetPosition({0, 0});
    std::vector<Vec2> trace;
    // The path starts at the node's current position, so three waypoints make three legs, each 100
    // long.
    Tween::Path(node, {{100, 0}, {100, 100}, {200, 100}}, 3.0f).OnUpdate([this, &trace] {
        trace.push_back(node.Position());
    });
    engine.AdvanceBy(1.0, 0.05);
    EXPECT_NEAR(node.Position().x, 100.0f, 1e-3);  // equal legs: one per second
    EXPECT_NEAR(node.Position().y, 0.0f, 1e-3);
    engine.AdvanceBy(1.0, 0.05);
    EXPECT_NEAR(node.Position().x, 100.0f, 1e-3);
    EXPECT_NEAR(node.Position().y, 100.0f, 1e-3);
    engine.AdvanceBy(1.0, 0.05);
    EXPECT_EQ(node.Position(), (Vec2{200, 100}));
    // A curve, not a polyline: it rounds the corners.
    bool rounded = false;
    // On straight legs x passes 100 only once y has reached 100. A point beyond x = 100 while y is
    // still below it therefore proves the curve.
    for (Vec2 p : trace)
        if (p.x > 100.5f && p.y < 99.5f) rounded = true;
    EXPECT_TRUE(rounded);
}

TEST_F(TweenTest, PathInWorldSpaceUnderAMovedParent) {
    root.SetPosition({1000, 0});
    node.SetWorldPosition({1000, 0});
    Tween::Path(node, {{1100, 0}, {1100, 50}}, 1.0f, PathSpace::World);
    engine.AdvanceBy(1.0);
    EXPECT_NEAR(node.WorldPosition().x, 1100.0f, 1e-3);
    EXPECT_NEAR(node.WorldPosition().y, 50.0f, 1e-3);
    // The waypoints are in world units; with the parent at 1000, world x 1100 is local x 100.
    EXPECT_NEAR(node.Position().x, 100.0f, 1e-3);
}

TEST_F(TweenTest, ShakesMoveAroundAndSettleBack) {
    node.SetPosition({5, 5});
    node.SetScale(1.0f);
    Tween::ShakePosition(node, 0.5f, {10, 10});
    Tween::ShakeScale(node, 0.5f, {0.2f, 0.2f});
    bool moved = false;
    // Twenty frames of 0.02 stop at 0.4, inside the 0.5 second shake, so each sample is taken
    // while it runs. The offset must stay within the given strength of 10.
    for (int i = 0; i < 20; ++i) {
        engine.FrameExact(0.02);
        if (node.Position() != Vec2{5, 5}) moved = true;
        EXPECT_LE(std::fabs(node.Position().x - 5.0f), 10.0f);
    }
    EXPECT_TRUE(moved);
    engine.AdvanceBy(0.2);
    // The clock is now at 0.6, past the end, and the rest values must return exactly with no
    // leftover offset.
    EXPECT_EQ(node.Position(), (Vec2{5, 5}));
    EXPECT_EQ(node.Scale(), (Vec2{1, 1}));
}

TEST_F(TweenTest, EndlessShakeWithoutFadeKeepsItsStrengthAndStopsAtRest) {
    node.SetScale(1.0f);
    Tween t = Tween::ShakeScale(node, 0.5f, {0.1f, 0.1f}, 10, 90.0f, /*fadeOut=*/false).Loops(-1);
    float late = 0.0f;
    engine.AdvanceBy(10.0);
    // Twenty loops have passed; these 25 frames cover one more full loop, so its largest swing is
    // caught wherever it falls.
    for (int i = 0; i < 25; ++i) {
        engine.FrameExact(0.02);
        late = std::max(late, std::fabs(node.Scale().x - 1.0f));
        EXPECT_LE(std::fabs(node.Scale().x - 1.0f), 0.1f + 1e-5f);
    }
    EXPECT_GT(late, 0.05f);  // no decay from one loop to the next
    // An endless tween has no last lap to jump to, so completing it has to put back the rest
    // value.
    t.Kill(true);
    EXPECT_EQ(node.Scale(), (Vec2{1, 1}));
}

TEST_F(TweenTest, OvershootingEaseGoesPastTheEndBeforeSettling) {
    node.SetScale(0.0f);
    Tween::Scale(node, 1.0f, 1.0f).Ease(Ease::OutBack);
    engine.AdvanceBy(0.5);
    // The standard back ease with overshoot 1.70158 gives 1 - 2.70158 * 0.125 + 1.70158 * 0.25 =
    // 1.0877 at the midpoint. The value must not be clamped to the end.
    EXPECT_NEAR(node.Scale().x, 1.0876975f, 1e-5);
    engine.AdvanceBy(0.5);
    EXPECT_EQ(node.Scale().x, 1.0f);
}

}  // namespace
}  // namespace pellino::engine
