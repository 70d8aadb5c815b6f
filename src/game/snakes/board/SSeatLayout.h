#pragma once
// Seat-side layout facts of a Snakes and Ladders table: the start area where
// pawns wait before entering, which start-area slot each seat uses, and the
// board colour order.
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace pellino::snakes {

// The start area shows the first MaxPlayer of its four slots in a horizontal
// layout group whose spacing depends on the player count; 0.1 s later the
// group is switched off so the slots keep ("freeze") the positions it gave them.
struct SStartAreaLayout {
    static constexpr int SlotCount = 4;
    static constexpr float FreezeDelay = 0.1f;

    std::array<bool, SlotCount> SlotVisible{};
    // Spacing for 2, 3, 4 players; other counts leave the current spacing.
    std::optional<float> Spacing;
};

class SSeatLayout {
public:
    static SStartAreaLayout StartArea(int maxPlayer);
    // Centres of the visible slots of a centred horizontal layout group (layout
    // units, 0 = the group's centre) with slots `slotWidth` wide: the positions
    // the slots keep once the layout is frozen.
    static std::vector<float> FrozenSlotCenters(int visibleSlots, float slotWidth, float spacing);

    // Seat position -> start-area slot. Seats at or after `defaultPosition`
    // come first in ascending position, then the others ascending, so the
    // local user's pawn always waits in slot 0.
    static std::map<int, int> PinHomePositions(std::vector<int> seatPositions, int defaultPosition);

    // PinColor values (0..3) starting at `color`: the values >= color ascending,
    // then those below it ascending (yellow 2 gives 2, 3, 0, 1).
    static std::array<int, 4> BoardColorOrder(int color);
};

}  // namespace pellino::snakes
