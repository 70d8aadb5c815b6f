// The online turn timer ring: the warning at 75 % of the time (whole seconds, rounded half to even),
// a turn that starts with no time left, and the time-out.
#include "game/table/ActionTimeController.h"

#include <gtest/gtest.h>

namespace pellino::table {
namespace {

struct Ring {
    ActionTimeController ring;
    int warnings = 0, timeouts = 0;
    double warnedAt = -1, timedOutAt = -1, elapsed = 0;
    Ring(float total, float remaining) {
        ring.OnStartActionTime([this] { ++warnings, warnedAt = elapsed; }, [this] { ++timeouts, timedOutAt = elapsed; },
                               total, remaining);
    }
    void Run(double seconds, float tick = 0.5f) {
        for (double t = 0; t < seconds - 1e-9; t += tick) {
            elapsed += tick;
            ring.Tick(tick);
        }
    }
};

TEST(ActionTimeController, WarnsWhenTheRoundedElapsedTimeReachesThreeQuartersRoundedHalfToEven) {
    // 75 % of 14 s is 10.5 s, which rounds to 10 (even): the warning comes at 9.5 s (9.5 rounds to 10),
    // not at 10.5 s as rounding half away from zero would give. 7.5 s rounds to 8; 4.5 s to 4. With 20 s
    // the elapsed 14.5 s rounds to 14 (even), so the warning waits for 15 s.
    struct Case {
        float total;
        double warnAt;
    };
    for (const Case& c : {Case{14.0f, 9.5}, Case{10.0f, 7.5}, Case{6.0f, 3.5}, Case{20.0f, 15.0}}) {
        Ring r(c.total, c.total);
        r.Run(c.total);
        EXPECT_EQ(r.warnings, 1) << c.total;
        EXPECT_DOUBLE_EQ(r.warnedAt, c.warnAt) << c.total;
        EXPECT_EQ(r.timeouts, 1) << c.total;
        EXPECT_DOUBLE_EQ(r.timedOutAt, c.total) << c.total;
        EXPECT_FLOAT_EQ(r.ring.FillAmount(), 1.0f);
    }
}

TEST(ActionTimeController, ATurnWithNoTimeLeftWarnsAndTimesOutOnTheFirstTick) {
    Ring r(10.0f, 0.0f);
    EXPECT_FLOAT_EQ(r.ring.AnimationTimeFrame, 10.0f);
    r.Run(0.5);
    EXPECT_EQ(r.warnings, 1);
    EXPECT_EQ(r.timeouts, 1);
    EXPECT_FALSE(r.ring.IsActiveTimer);
}

TEST(ActionTimeController, RemainingTimeSetsTheUsedShareAndTheTimeOutComesOnce) {
    Ring r(10.0f, 2.0f);  // 8 s used already: the first tick gives the warning
    r.Run(0.5);
    EXPECT_EQ(r.warnings, 1);
    EXPECT_NEAR(r.ring.FillAmount(), 0.85f, 1e-6f);
    r.Run(1.0);
    EXPECT_EQ(r.timeouts, 0);
    r.Run(0.5);
    EXPECT_EQ(r.timeouts, 1);
    r.Run(5.0);
    EXPECT_EQ(r.timeouts, 1) << "a stopped ring stays quiet";
    EXPECT_EQ(r.warnings, 1);

    Ring more(10.0f, 25.0f);  // more time left than the turn has: the ring starts empty
    EXPECT_FLOAT_EQ(more.ring.AnimationTimeFrame, 0.0f);
}

}  // namespace
}  // namespace pellino::table
