/*
 * Checks the waiting times of the throttle, with the clock passed in as plain numbers.
 */
#include "rpc/Throttle.h"

#include <gtest/gtest.h>

using pellino::server::Throttle;

TEST(Throttle, FreeAttemptsThenDoublingDelaysUntilSuccessOrQuiet) {
    // Three free failures, a first delay of 2, a cap of 60 and a quiet window of 600.
    Throttle t(3, 2, 60, 600);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.RetryAfter("k", 100), 0);
        t.Failure("k", 100);
    }
    EXPECT_EQ(t.RetryAfter("k", 100), 2);
    EXPECT_EQ(t.RetryAfter("k", 102), 0);
    t.Failure("k", 102);
    EXPECT_EQ(t.RetryAfter("k", 102), 4);
    // Doubling through ten more failures would go far beyond 60.
    for (int i = 0; i < 10; ++i) t.Failure("k", 110);
    EXPECT_EQ(t.RetryAfter("k", 110), 60);  // capped
    EXPECT_EQ(t.RetryAfter("other", 110), 0);
    t.Success("k");
    EXPECT_EQ(t.RetryAfter("k", 110), 0);
    for (int i = 0; i < 5; ++i) t.Failure("q", 0);
    EXPECT_EQ(t.RetryAfter("q", 700), 0);  // window and delay over
}
