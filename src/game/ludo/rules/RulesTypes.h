#pragma once

// Small value types and constants shared by the Ludo rule headers.

#include <array>

namespace pellino::ludo::rules {

// A point in board units: origin at the board centre, x to the right, y downwards (screen convention).
struct Vec2 {
    float X = 0.0f;
    float Y = 0.0f;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Kind of a board cell. Only Star, Arrow and WinBox have behaviour.
enum class CellType { None = 0, Door = 1, Star = 2, Arrow = 3, WinBox = 4 };

// Direction of the arrow icon drawn on an Arrow cell.
enum class Arrow { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

// Seat state as the rules see it (same values as the game's PlayerState).
enum class SeatState { Active = 0, Inactive = 1, Win = 2 };

// Path indices: -1 at home, 0 start cell, 0..50 outer track, 51..55 home column, 56 win box.
inline constexpr int HomePosition = -1;
inline constexpr int TotalPosition = 56;
inline constexpr int LastTrackIndex = 50;
inline constexpr int TrackLength = 52;
inline constexpr int StartSpacing = 13;
inline constexpr int PathLength = 57;
inline constexpr int PawnsPerSeat = 4;
inline constexpr int SeatCount = 4;
inline constexpr int OpeningRoll = 6;
// Sixes in a row that end a player's turn.
inline constexpr int Player6MaxLimit = 3;

// The four start cells and the four star cells, as seen from any colour's path.
inline constexpr std::array<int, 8> SafePositions = {0, 8, 13, 21, 26, 34, 39, 47};

constexpr bool IsSafePosition(int pathIndex) {
    for (int p : SafePositions)
        if (p == pathIndex) return true;
    return false;
}

}  // namespace pellino::ludo::rules
