#pragma once

// Colours of the home areas and the turning of seats into screen slots.
//
// Colour order: the colour values >= the chosen colour ascending, then those below it ascending; area k
// takes entry k, so the device's own colour is always area 0 (yellow gives 2, 3, 0, 1).
// Seat turning: with the device's own seat at position m, seats with position >= m ascending, then
// those below m ascending; seat number i of that order takes slot i, so seat p sits in (p - m) mod 4.

#include <array>
#include <span>
#include <vector>

namespace pellino::rules {

// Colour (PinColor value 0..3) of each home area 0..3 for the chosen colour.
std::array<int, 4> GetBoardColorOrder(int chosenColor);

// Seat positions in slot order for own position m.
std::vector<int> OrderSeatsForSlots(std::span<const int> seatPositions, int ownPosition);

// Slot of seat position p when the own seat is at m: (p - m) mod 4.
constexpr int SlotOfSeat(int seatPosition, int ownPosition) { return ((seatPosition - ownPosition) % 4 + 4) % 4; }

// Slots in use for a player count: 2 -> {0, 2}, 3 -> {0, 1, 2}, otherwise {0, 1, 2, 3}.
std::vector<int> GameSlots(int maxPlayers);

}  // namespace pellino::rules
