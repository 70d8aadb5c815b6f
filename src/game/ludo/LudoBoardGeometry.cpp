/*
 * Converts the rules' grid cells, home areas and seats into drawing positions. Cells are offset
 * from the centre cell (7, 7) and scaled, while home spots are written out for area 0 and rotated
 * for the others.
 */
#include "game/ludo/LudoBoardGeometry.h"

namespace pellino::ludo {

namespace {
// One quarter turn maps (x, y) to (-y, x), clockwise on screen because y grows downwards: (-2.64,
// 1.68) becomes (-1.68, -2.64).
rules::Vec2 TurnPoint(rules::Vec2 p, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i) p = rules::Vec2{-p.Y, p.X};
    return p;
}
constexpr int HomeColumnStart = rules::TrackLength;                          // ids 52..71
constexpr int WinBoxStart = rules::TrackLength + 5 * rules::SeatCount;       // ids 72..75
}  // namespace

rules::Vec2 LudoBoardGeometry::GridToPosition(float col, float row) {
    return rules::Vec2{(col - 7.0f) * CellSize, (row - 7.0f) * CellSize};
}

rules::Vec2 LudoBoardGeometry::CellPosition(const rules::CellInfo& cell) {
    return GridToPosition(static_cast<float>(cell.Col), static_cast<float>(cell.Row));
}

// Tests the highest ids first, since each range is bounded just from below. Home columns hold five
// cells each, so ids 52..56 give 0 and are vertical, 57..61 give 1 and are not.
bool LudoBoardGeometry::IsVertical(const rules::CellInfo& cell) {
    if (cell.Id >= WinBoxStart) return (cell.Id - WinBoxStart) % 2 == 1;  // the left and right triangles are tall
    if (cell.Id >= HomeColumnStart) return ((cell.Id - HomeColumnStart) / 5) % 2 == 0;
    return cell.Col >= 6 && cell.Col <= 8 && (cell.Row <= 5 || cell.Row >= 9);
}

std::array<rules::Vec2, rules::PawnsPerSeat> LudoBoardGeometry::HomeSpots(int area) {
    constexpr std::array<rules::Vec2, rules::PawnsPerSeat> area0 = {rules::Vec2{-2.64f, 1.68f}, rules::Vec2{-1.68f, 1.68f},
                                                                     rules::Vec2{-2.64f, 2.64f}, rules::Vec2{-1.68f, 2.64f}};
    std::array<rules::Vec2, rules::PawnsPerSeat> out{};
    // The double modulo keeps negative areas in range: -1 becomes 3.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = TurnPoint(area0[i], ((area % 4) + 4) % 4);
    return out;
}

rules::Vec2 LudoBoardGeometry::SlotAnchor(int slot) {
    constexpr std::array<rules::Vec2, rules::SeatCount> anchors = {rules::Vec2{-2.16f, 4.2f}, rules::Vec2{-2.16f, -4.2f},
                                                                   rules::Vec2{2.16f, -4.2f}, rules::Vec2{2.16f, 4.2f}};
    return anchors[static_cast<std::size_t>(((slot % 4) + 4) % 4)];
}

}  // namespace pellino::ludo
