#pragma once

// The classic cross-shaped 15x15 Ludo board as data.
//
// Grid: columns 0..14 left to right, rows 0..14 top to bottom (where the board is drawn, and how large,
// is the screen's: ludo/LudoBoardGeometry).
// Home areas: 0 bottom-left (the device's own player), 1 top-left, 2 top-right, 3 bottom-right; each
// area is the previous one turned 90 degrees clockwise on screen, and pawns travel clockwise.
//
// Area 0's path: index 0 is its start cell (column 6, row 13) and the pawn walks up; the path follows
// the 52-cell outer track clockwise to index 50 (column 7, row 14, the bottom arm's middle outer cell),
// then its home column 51..55 (column 7, rows 13..9) and its win box 56 (the centre triangle on its side).
// Area k's start cell is 13 * k track cells after area 0's.
//
// Cell ids: 0..51 are the outer track cells in track order (id = index on area 0's path, id 51 the cell
// just behind area 0's start); 52 + 5k + j is area k's home-column cell j (path index 51 + j); 72 + k is
// area k's win box. Each colour has its own win box; pawns in a win box share it and never move again.
//
// Flags chosen for this layout:
//  - isSafe: the 4 start cells and the 4 star cells 8 after each start (path indices 0,8,13,21,26,34,39,47).
//  - Arrow: the outer cell in front of each home column (path index 50) points into that column.
//  - homeId: the area whose arm holds the cell (so a star is tinted by the arm it sits on); the win box
//    and home column cells belong to their own area.
//  - isColored: start cells, home columns and win boxes.
// sortIndex is row * 15 + column: cells lower on screen are drawn later.

#include <array>
#include <span>
#include <vector>

#include "game/ludo/rules/RulesTypes.h"

namespace pellino::ludo::rules {

// One board square.
struct CellInfo {
    int Id = 0;
    int SortIndex = 0;
    CellType Type = CellType::None;
    Arrow ArrowDir = Arrow::None;
    int HomeId = 0;
    bool IsColored = false;
    bool IsSafe = false;
    int Col = 0;
    int Row = 0;
};

// The board's cells and the four home areas' paths.
class LudoBoardLayout {
public:
    static constexpr int GridSize = 15;
    static constexpr int CellCount = 76;

    // The one classic board (built once, immutable).
    static const LudoBoardLayout& Classic();

    std::span<const CellInfo> Cells() const { return cells_; }
    // The cell with this id, or nullptr for an unknown id.
    const CellInfo* Cell(int id) const;

    // Area k's 57 cell ids in path order (index 0 start cell ... 56 win box).
    std::span<const int> Path(int area) const;
    // Cell id at a path index of area k; -1 for index -1 (home) or any index outside 0..56.
    int CellIdAt(int area, int pathIndex) const;
    // Index of a cell id on area k's path, or -1 when the cell is not on that path.
    int PathIndexOf(int area, int cellId) const;

private:
    LudoBoardLayout();

    std::vector<CellInfo> cells_;
    std::array<std::array<int, PathLength>, SeatCount> paths_{};
};

// Shared outer-track cell of (area c, path index p) for p in 0..50: (13c + p) mod 52. -1 otherwise.
constexpr int TrackCellOf(int area, int pathIndex) {
    if (pathIndex < 0 || pathIndex > LastTrackIndex) return -1;
    return ((StartSpacing * area + pathIndex) % TrackLength + TrackLength) % TrackLength;
}

// Path index on area c's path of a shared track cell, or -1 when the cell is not on it (the cell just
// behind c's start).
constexpr int PathIndexOfTrackCell(int area, int trackCell) {
    const int p = ((trackCell - StartSpacing * area) % TrackLength + TrackLength) % TrackLength;
    return p <= LastTrackIndex ? p : -1;
}

}  // namespace pellino::ludo::rules
