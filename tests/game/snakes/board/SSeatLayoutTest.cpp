/*
 * Checks the seating arithmetic around the board: how many start slots show and how far they
 * overlap, where the slots sit once frozen, which home slot each seat gets, and how the colours
 * rotate.
 */
#include "game/snakes/board/SSeatLayout.h"

#include <gtest/gtest.h>

namespace pellino::snakes {
namespace {

TEST(SSeatLayout, StartAreaShowsOneSlotPerPlayerWithItsSpacing) {
    struct Case { int Players; int Visible; std::optional<float> Spacing; };
    // With fewer than two players there is no gap between slots, and the spacing is expected to be
    // empty.
    const Case cases[] = {{2, 2, -250.0f}, {3, 3, -188.0f}, {4, 4, -86.6f}, {1, 1, std::nullopt}, {0, 0, std::nullopt}};
    for (const Case& c : cases) {
        const SStartAreaLayout l = SSeatLayout::StartArea(c.Players);
        int visible = 0;
        for (int i = 0; i < 4; ++i) {
            visible += l.SlotVisible[i];
            if (l.SlotVisible[i]) {
                EXPECT_LT(i, c.Players) << "only the first slots are shown";
            }
        }
        EXPECT_EQ(visible, c.Visible);
        EXPECT_EQ(l.Spacing.has_value(), c.Spacing.has_value());
        if (c.Spacing) {
            EXPECT_FLOAT_EQ(*l.Spacing, *c.Spacing);
        }
    }
    EXPECT_FLOAT_EQ(SStartAreaLayout::FreezeDelay, 0.1f);
}

TEST(SSeatLayout, FrozenSlotsAreCentredAndOverlapByTheSpacing) {
    // Neighbouring centres lie 300 - 188 = 112 apart, so three slots sit at -112, 0 and 112.
    const auto c = SSeatLayout::FrozenSlotCenters(3, 300.0f, -188.0f);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_FLOAT_EQ(c[1], 0.0f);
    EXPECT_FLOAT_EQ(c[2] - c[1], 112.0f);
    EXPECT_FLOAT_EQ(c[0], -c[2]);
    EXPECT_TRUE(SSeatLayout::FrozenSlotCenters(0, 300.0f, 0.0f).empty());
}

TEST(SSeatLayout, LocalSeatGetsSlotZeroAndTheOthersFollowInSeatOrder) {
    auto m = SSeatLayout::PinHomePositions({0, 1, 2, 3}, 2);
    EXPECT_EQ(m, (std::map<int, int>{{2, 0}, {3, 1}, {0, 2}, {1, 3}}));
    // Slots are filled without gaps: seat 3 gets slot 1 although it is three seats on from seat 0.
    m = SSeatLayout::PinHomePositions({3, 0}, 0);
    EXPECT_EQ(m, (std::map<int, int>{{0, 0}, {3, 1}}));
    // Seat 1 is not in the list, so counting starts at the next one present, seat 2, and wraps to
    // seat 0 last.
    m = SSeatLayout::PinHomePositions({0, 2, 3}, 1);  // the default seat may be empty
    EXPECT_EQ(m, (std::map<int, int>{{2, 0}, {3, 1}, {0, 2}}));
}

TEST(SSeatLayout, ColourOrderStartsAtTheChosenColour) {
    EXPECT_EQ(SSeatLayout::BoardColorOrder(0), (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(SSeatLayout::BoardColorOrder(2), (std::array<int, 4>{2, 3, 0, 1}));
    EXPECT_EQ(SSeatLayout::BoardColorOrder(3), (std::array<int, 4>{3, 0, 1, 2}));
}

}  // namespace
}  // namespace pellino::snakes
