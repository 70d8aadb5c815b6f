/*
 * Puts the device's own colour or seat first by two passes over ascending values, those from the
 * own value up and then those below it.
 */
#include "game/rules/SeatOrder.h"

#include <algorithm>

namespace pellino::rules {

std::array<int, 4> GetBoardColorOrder(int chosenColor) {
    std::array<int, 4> order{};
    std::size_t n = 0;
    for (int c = 0; c < 4; ++c)
        if (c >= chosenColor) order[n++] = c;
    for (int c = 0; c < 4; ++c)
        if (c < chosenColor) order[n++] = c;
    return order;
}

// Seats 3, 0, 1 with own position 1 are sorted to 0, 1, 3 and come out as 1, 3, 0.
std::vector<int> OrderSeatsForSlots(std::span<const int> seatPositions, int ownPosition) {
    std::vector<int> sorted(seatPositions.begin(), seatPositions.end());
    std::stable_sort(sorted.begin(), sorted.end());
    std::vector<int> result;
    for (int p : sorted)
        if (p >= ownPosition) result.push_back(p);
    for (int p : sorted)
        if (p < ownPosition) result.push_back(p);
    return result;
}

std::vector<int> GameSlots(int maxPlayers) {
    if (maxPlayers == 2) return {0, 2};
    if (maxPlayers == 3) return {0, 1, 2};
    return {0, 1, 2, 3};
}

}  // namespace pellino::rules
