#include <gtest/gtest.h>

#include "engine/Node.h"

namespace pellino::engine {
namespace {

void ExpectNear(Vec2 actual, Vec2 expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
}

TEST(Transform2D, PositiveRotationIsClockwiseOnAScreenWithYDown) {
    // +x turns towards +y (down the screen): clockwise as seen by the user.
    const Transform2D r = Transform2D::Make({0, 0}, {1, 1}, 90);
    ExpectNear(r.Apply({1, 0}), {0, 1});
    ExpectNear(r.Apply({0, 1}), {-1, 0});
    // Scale applies before rotation, translation last.
    const Transform2D m = Transform2D::Make({10, 20}, {2, 3}, 90);
    ExpectNear(m.Apply({1, 0}), {10, 22});
    ExpectNear(m.Apply({0, 1}), {7, 20});
    ExpectNear(m.ApplyVector({1, 0}), {0, 2});
}

TEST(Transform2D, CompositionAppliesRightOperandFirstAndInverseUndoes) {
    const Transform2D a = Transform2D::Make({5, -3}, {2, 0.5f}, 30);
    const Transform2D b = Transform2D::Make({-7, 11}, {1.5f, 1.5f}, -75);
    const Vec2 p{3.25f, -8.5f};
    ExpectNear((a * b).Apply(p), a.Apply(b.Apply(p)), 1e-3f);
    ExpectNear((a * b).Inverse().Apply((a * b).Apply(p)), p, 1e-3f);
    ExpectNear(a.Inverse().Apply(a.Apply(p)), p, 1e-4f);
    // A degenerate transform gives finite numbers rather than infinities.
    const Transform2D zero = Transform2D::Make({1, 2}, {0, 0}, 0);
    const Vec2 q = zero.Inverse().Apply({5, 5});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(NodeTransform, WorldPositionsThroughNestedParents) {
    Node root;
    root.SetPosition({100, 100});
    root.SetScale(2.0f);
    Node& arm = root.Add<Node>();
    arm.SetPosition({10, 0});
    arm.SetRotation(90);
    Node& hand = arm.Add<Node>();
    hand.SetPosition({5, 0});

    ExpectNear(arm.WorldPosition(), {120, 100});
    // 5 along the arm's x, which points down after 90 degrees, doubled by the root.
    ExpectNear(hand.WorldPosition(), {120, 110});
    ExpectNear(hand.LocalToWorld({1, 0}), {120, 112});
    ExpectNear(hand.WorldToLocal({120, 112}), {1, 0});

    hand.SetWorldPosition({100, 100});
    ExpectNear(hand.WorldPosition(), {100, 100});
    ExpectNear(hand.Position(), {0, 10});  // 20 px left is +y along the turned, doubled arm
}

TEST(NodeHitTest, RectangleFollowsPivotRotationAndScale) {
    Node root;
    Node& box = root.Add<Node>();
    box.SetSize({100, 50});
    box.SetPivot({0, 0});
    box.SetPosition({200, 300});
    struct Case {
        Vec2 point;
        bool inside;
    };
    // Pivot at the top-left corner: the rectangle spans 200..300 x 300..350.
    for (const Case& c : {Case{{201, 301}, true}, Case{{299, 349}, true}, Case{{199, 301}, false},
                          Case{{250, 351}, false}, Case{{250, 299}, false}})
        EXPECT_EQ(box.HitTest(c.point), c.inside) << c.point.x << "," << c.point.y;

    // Turned 90 degrees clockwise about the pivot: now spans 150..200 x 300..400.
    box.SetRotation(90);
    for (const Case& c : {Case{{175, 390}, true}, Case{{151, 301}, true}, Case{{250, 310}, false},
                          Case{{175, 405}, false}, Case{{205, 350}, false}})
        EXPECT_EQ(box.HitTest(c.point), c.inside) << c.point.x << "," << c.point.y;

    // Rotated 45 degrees about the centre: the corners of the old box fall outside.
    Node& diamond = root.Add<Node>();
    diamond.SetSize({100, 100});
    diamond.SetRotation(45);
    EXPECT_TRUE(diamond.HitTest({0, 0}));
    EXPECT_TRUE(diamond.HitTest({0, 69}));
    EXPECT_FALSE(diamond.HitTest({48, 48}));
    EXPECT_FALSE(diamond.HitTest({0, 72}));

    // Scaled by the parent, and scaled to nothing.
    root.SetScale(2.0f);
    EXPECT_TRUE(diamond.HitTest({0, 138}));
    diamond.SetScale(0.0f);
    EXPECT_FALSE(diamond.HitTest({0, 0}));
}

}  // namespace
}  // namespace pellino::engine
