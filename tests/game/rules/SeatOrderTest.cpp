/*
 * Pins down how seats and colours are rotated so that a chosen one comes first, and which slots a
 * game of two, three or four uses.
 */
#include "game/rules/SeatOrder.h"

#include <gtest/gtest.h>

namespace pellino::rules {
namespace {

TEST(SeatOrder, ColourOrderStartsWithTheChosenColour) {
    const std::array<int, 4> expected[4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(GetBoardColorOrder(c), expected[c]) << c;
}

TEST(SeatOrder, SeatsTurnSoTheOwnSeatIsSlotZero) {
    const std::vector<int> four = {0, 1, 2, 3};
    EXPECT_EQ(OrderSeatsForSlots(four, 2), (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(OrderSeatsForSlots(four, 0), four);
    const std::vector<int> two = {2, 0};
    EXPECT_EQ(OrderSeatsForSlots(two, 2), (std::vector<int>{2, 0}));
    // Ties both functions together: the list entry at the slot SlotOfSeat gives for p must be p.
    for (int m = 0; m < 4; ++m)
        for (int p = 0; p < 4; ++p) EXPECT_EQ(OrderSeatsForSlots(four, m)[SlotOfSeat(p, m)], p) << m << "," << p;
    // Seat 1 lies one before own seat 2, so it wraps round to the last slot.
    EXPECT_EQ(SlotOfSeat(1, 2), 3);
}

TEST(SeatOrder, SlotsInUsePerPlayerCount) {
    EXPECT_EQ(GameSlots(2), (std::vector<int>{0, 2}));
    EXPECT_EQ(GameSlots(3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(GameSlots(4), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace pellino::rules
