/*
 * Turns a cell index into its row, column and centre by arithmetic alone, with no stored table.
 */
#include "game/snakes/board/SBoardGeometry.h"

#include <algorithm>

namespace pellino::snakes {

int SBoardGeometry::RowOf(int index) {
    return std::clamp(index, 0, CellCount - 1) / Columns;
}

int SBoardGeometry::ColumnOf(int index) {
    const int i = std::clamp(index, 0, CellCount - 1);
    const int along = i % Columns;
    // Odd rows (counted from the bottom) run right to left.
    return RowOf(i) % 2 == 0 ? along : Columns - 1 - along;
}

SPoint SBoardGeometry::CellCenter(int index) {
    const float half = (Columns - 1) / 2.0f;
    // Index 12 is in row 1 at column 7, so x = (7 - 4.5) * 0.72 = 1.8 and y = (4.5 - 1) * 0.72 =
    // 2.52.
    const float x = (static_cast<float>(ColumnOf(index)) - half) * CellSize;
    const float y = (half - static_cast<float>(RowOf(index))) * CellSize;
    return {x, y};
}

}  // namespace pellino::snakes
