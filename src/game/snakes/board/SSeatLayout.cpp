/*
 * Works out where pawns wait beside the board and which start-area slot each seat uses. The
 * functions share no state, so their results depend on the arguments alone.
 */
#include "game/snakes/board/SSeatLayout.h"

#include <algorithm>

#include "game/rules/SeatOrder.h"

namespace pellino::snakes {

SStartAreaLayout SSeatLayout::StartArea(int maxPlayer) {
    SStartAreaLayout l;
    for (int i = 0; i < SStartAreaLayout::SlotCount; ++i) l.SlotVisible[i] = i < maxPlayer;
    switch (maxPlayer) {
        case 4: l.Spacing = -86.6f; break;
        case 3: l.Spacing = -188.0f; break;
        case 2: l.Spacing = -250.0f; break;
        default: break;
    }
    return l;
}

// Negative spacing overlaps the slots. Two slots 300 wide at spacing -250 span 350, so their
// centres are -25 and 25.
std::vector<float> SSeatLayout::FrozenSlotCenters(int visibleSlots, float slotWidth, float spacing) {
    std::vector<float> out;
    if (visibleSlots <= 0) return out;
    const float total = static_cast<float>(visibleSlots) * slotWidth + static_cast<float>(visibleSlots - 1) * spacing;
    for (int k = 0; k < visibleSlots; ++k)
        out.push_back(-total / 2.0f + slotWidth / 2.0f + static_cast<float>(k) * (slotWidth + spacing));
    return out;
}

std::map<int, int> SSeatLayout::PinHomePositions(std::vector<int> seatPositions, int defaultPosition) {
    // The seat turning of both games: the order gives each seat its start-area slot.
    std::sort(seatPositions.begin(), seatPositions.end());
    // unique drops only adjacent repeats, so the sort must come first. Without this step a
    // repeated seat could use up a rank and leave a gap in the slot numbers.
    seatPositions.erase(std::unique(seatPositions.begin(), seatPositions.end()), seatPositions.end());
    std::map<int, int> map;
    int rank = 0;
    for (int p : pellino::rules::OrderSeatsForSlots(seatPositions, defaultPosition)) map.emplace(p, rank++);
    return map;
}

std::array<int, 4> SSeatLayout::BoardColorOrder(int color) { return pellino::rules::GetBoardColorOrder(color); }

}  // namespace pellino::snakes
