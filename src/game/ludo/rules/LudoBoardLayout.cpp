#include "game/ludo/rules/LudoBoardLayout.h"

#include <cassert>
#include <utility>

namespace pellino::ludo::rules {

namespace {

struct GridCell {
    int Col;
    int Row;
};

// One quarter turn clockwise on screen (y down) about the board centre.
GridCell Turn(GridCell c, int quarterTurns) {
    for (int i = 0; i < quarterTurns; ++i) c = GridCell{14 - c.Row, c.Col};
    return c;
}

// The outer track in area 0's path order, starting at its start cell; entry 51 is the cell behind it.
std::array<GridCell, TrackLength> BuildTrack() {
    std::array<GridCell, TrackLength> t{};
    int n = 0;
    auto add = [&](int col, int row) { t[static_cast<std::size_t>(n++)] = GridCell{col, row}; };
    for (int r = 13; r >= 9; --r) add(6, r);  // up the bottom arm's left column
    for (int c = 5; c >= 0; --c) add(c, 8);   // left along the left arm's lower row
    add(0, 7);
    for (int c = 0; c <= 5; ++c) add(c, 6);  // right along the left arm's upper row
    for (int r = 5; r >= 0; --r) add(6, r);  // up the top arm's left column
    add(7, 0);
    for (int r = 0; r <= 5; ++r) add(8, r);  // down the top arm's right column
    for (int c = 9; c <= 14; ++c) add(c, 6);
    add(14, 7);
    for (int c = 14; c >= 9; --c) add(c, 8);
    for (int r = 9; r <= 14; ++r) add(8, r);  // down the bottom arm's right column
    add(7, 14);
    add(6, 14);
    assert(n == TrackLength);
    return t;
}

// Area whose arm (or home area quarter) holds a grid cell outside the centre square.
int ArmOwner(GridCell c) {
    if (c.Row >= 9) return 0;
    if (c.Col <= 5) return 1;
    if (c.Row <= 5) return 2;
    return 3;
}

}  // namespace

const LudoBoardLayout& LudoBoardLayout::Classic() {
    static const LudoBoardLayout layout;
    return layout;
}

LudoBoardLayout::LudoBoardLayout() {
    cells_.resize(CellCount);
    const auto track = BuildTrack();
    constexpr std::array<Arrow, SeatCount> intoColumn = {Arrow::Up, Arrow::Right, Arrow::Down, Arrow::Left};

    auto place = [](CellInfo& cell, GridCell g) {
        cell.Col = g.Col;
        cell.Row = g.Row;
        cell.SortIndex = g.Row * GridSize + g.Col;
    };

    for (int id = 0; id < TrackLength; ++id) {
        CellInfo& cell = cells_[static_cast<std::size_t>(id)];
        const GridCell g = track[static_cast<std::size_t>(id)];
        cell.Id = id;
        place(cell, g);
        cell.HomeId = ArmOwner(g);
        const int offset = id % StartSpacing;  // index relative to the start cell of the arm's area
        if (id <= LastTrackIndex + 1 && offset == 0) {
            cell.IsColored = true;
            cell.IsSafe = true;
            cell.HomeId = id / StartSpacing;
        } else if (offset == 8) {
            cell.Type = CellType::Star;
            cell.IsSafe = true;
        } else if (offset == 11) {
            // Path index 50 of the area whose start is two cells further on.
            const int area = ((id + 2) / StartSpacing) % SeatCount;
            cell.Type = CellType::Arrow;
            cell.ArrowDir = intoColumn[static_cast<std::size_t>(area)];
            cell.HomeId = area;
        }
    }

    for (int area = 0; area < SeatCount; ++area) {
        auto& path = paths_[static_cast<std::size_t>(area)];
        for (int p = 0; p <= LastTrackIndex; ++p) path[static_cast<std::size_t>(p)] = TrackCellOf(area, p);
        for (int j = 0; j < 5; ++j) {
            const int id = TrackLength + 5 * area + j;
            CellInfo& cell = cells_[static_cast<std::size_t>(id)];
            cell.Id = id;
            place(cell, Turn(GridCell{7, 13 - j}, area));
            cell.HomeId = area;
            cell.IsColored = true;
            path[static_cast<std::size_t>(LastTrackIndex + 1 + j)] = id;
        }
        const int winId = TrackLength + 5 * SeatCount + area;
        CellInfo& win = cells_[static_cast<std::size_t>(winId)];
        win.Id = winId;
        place(win, Turn(GridCell{7, 8}, area));
        win.Type = CellType::WinBox;
        win.HomeId = area;
        win.IsColored = true;
        path[TotalPosition] = winId;
    }
}

const CellInfo* LudoBoardLayout::Cell(int id) const {
    if (id < 0 || id >= CellCount) return nullptr;
    return &cells_[static_cast<std::size_t>(id)];
}

std::span<const int> LudoBoardLayout::Path(int area) const {
    if (area < 0 || area >= SeatCount) return {};
    return paths_[static_cast<std::size_t>(area)];
}

int LudoBoardLayout::CellIdAt(int area, int pathIndex) const {
    if (area < 0 || area >= SeatCount || pathIndex < 0 || pathIndex > TotalPosition) return -1;
    return paths_[static_cast<std::size_t>(area)][static_cast<std::size_t>(pathIndex)];
}

int LudoBoardLayout::PathIndexOf(int area, int cellId) const {
    if (area < 0 || area >= SeatCount || cellId < 0) return -1;
    if (cellId < TrackLength) return PathIndexOfTrackCell(area, cellId);
    const int column = TrackLength + 5 * area;
    if (cellId >= column && cellId < column + 5) return LastTrackIndex + 1 + (cellId - column);
    if (cellId == TrackLength + 5 * SeatCount + area) return TotalPosition;
    return -1;
}

}  // namespace pellino::ludo::rules
