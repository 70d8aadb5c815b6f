/*
 * Checks the easing functions in three ways: single points against values worked out from the
 * formulas, the ends and smoothness of each listed curve, and the lookup between curves and names.
 * EaseName also labels the failures, so a broken name would blur those messages too.
 */
#include "engine/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellino::engine {
namespace {

// This list is kept by hand and drives the two loop tests; a curve added to Ease but not here is
// skipped by both.
constexpr Ease kAll[] = {
    Ease::Linear,    Ease::InSine,     Ease::OutSine,     Ease::InOutSine,  Ease::InQuad,     Ease::OutQuad,
    Ease::InOutQuad, Ease::InCubic,    Ease::OutCubic,    Ease::InOutCubic, Ease::InQuart,    Ease::OutQuart,
    Ease::InOutQuart, Ease::InQuint,   Ease::OutQuint,    Ease::InOutQuint, Ease::InExpo,     Ease::OutExpo,
    Ease::InOutExpo, Ease::InCirc,     Ease::OutCirc,     Ease::InOutCirc,  Ease::InBack,     Ease::OutBack,
    Ease::InOutBack, Ease::InElastic,  Ease::OutElastic,  Ease::InOutElastic, Ease::InBounce, Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Ease, KnownValuesOfTheStandardCurves) {
    struct Case {
        Ease ease;
        float t;
        double expected;
    };
    // The bounce values build on each other: OutBounce at 0.5 is 7.5625 * (0.5 - 1.5 / 2.75)^2 +
    // 0.75 = 0.765625, InBounce is 1 minus that, and InOutBounce at 0.25 is half of InBounce at
    // 0.5.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3},
        {Ease::OutBounce, 0.5f, 0.765625},
        {Ease::InBounce, 0.5f, 0.234375},
        {Ease::InOutBounce, 0.25f, 0.1171875},
        {Ease::InOutBounce, 0.75f, 0.8828125},
        {Ease::OutBounce, 0.2f, 7.5625 * 0.04},
        {Ease::OutBack, 0.5f, 1.0876975},
        {Ease::InBack, 0.5f, -0.0876975},
        {Ease::InOutBack, 0.5f, 0.5},
        {Ease::InQuad, 0.5f, 0.25},
        {Ease::OutQuad, 0.5f, 0.75},
        {Ease::InOutQuad, 0.25f, 0.125},
        {Ease::InCubic, 0.5f, 0.125},
        {Ease::OutCubic, 0.5f, 0.875},
        {Ease::InOutCubic, 0.25f, 0.0625},
        {Ease::InQuart, 0.5f, 0.0625},
        {Ease::InQuint, 0.5f, 0.03125},
        {Ease::InSine, 0.5f, 1.0 - std::sqrt(0.5)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5)},
        {Ease::InOutSine, 0.5f, 0.5},
        {Ease::InExpo, 0.5f, 0.03125},
        {Ease::OutExpo, 0.5f, 0.96875},
        {Ease::InCirc, 0.6f, 0.2},
        {Ease::OutCirc, 0.4f, 0.8},
        {Ease::OutElastic, 0.5f, 1.015625},
        {Ease::InElastic, 0.5f, -0.015625},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 2e-6) << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroEndsExactlyAtOneAndClamps) {
    for (Ease e : kAll) {
        // The ends are compared exactly because some raw formulas miss them: 2^(10t - 10) at t = 0
        // gives about 0.001, not 0.
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f) << EaseName(e);
        // No jumps: the curves are continuous, including at the in-out seam.
        for (int i = 1; i < 1000; ++i) {
            const float t = i / 1000.0f;
            // The limit leaves little slack: OutCirc climbs from 0 to about 0.0447 in its first
            // step of 0.001.
            EXPECT_NEAR(EaseValue(e, t), EaseValue(e, t - 0.001f), 0.05) << EaseName(e) << " at " << t;
        }
    }
}

TEST(Ease, NamesRoundTrip) {
    // This also proves the names distinct, since a shared name could lead back to only one curve.
    for (Ease e : kAll) EXPECT_EQ(EaseFromName(EaseName(e)), e);
    EXPECT_FALSE(EaseFromName("Wobble").has_value());
}

}  // namespace
}  // namespace pellino::engine
