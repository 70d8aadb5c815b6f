#pragma once
// Where the 100 cells lie. Board units, origin at the board centre, x to the
// right and y DOWNWARDS (screen convention). The board is 10 x 10 cells of
// 0.72 units (7.2 units wide, as wide as the Ludo board). Numbering is
// boustrophedon: cell 1 is bottom-left, the bottom row runs left to right, the
// next row right to left, and so on, so cell 100 is top-left.
//
// Positions are 0-based cell indexes (index i is cell number i + 1), like every
// pawn position of this game.

namespace pellino::snakes {

struct SPoint {
    float X = 0.0f;
    float Y = 0.0f;
    bool operator==(const SPoint&) const = default;
};

class SBoardGeometry {
public:
    static constexpr int Columns = 10;
    static constexpr int Rows = 10;
    static constexpr int CellCount = 100;
    static constexpr float CellSize = 0.72f;
    static constexpr float BoardSize = CellSize * Columns;
    // The board pictures add a rounded frame around the cells: the picture is
    // this many units wide and tall, centred on the board centre.
    static constexpr float FrameWidth = 0.2f;
    static constexpr float PictureSize = BoardSize + 2.0f * FrameWidth;

    // Row from the bottom (0..9) and column from the left (0..9) of a cell index.
    static int RowOf(int index);
    static int ColumnOf(int index);
    // Centre of the cell at `index` (0..99); indexes outside are clamped.
    static SPoint CellCenter(int index);
};

}  // namespace pellino::snakes
