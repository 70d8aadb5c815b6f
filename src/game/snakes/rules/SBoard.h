#pragma once
// The board model of one game: the 100-cell path with a level applied.
//
// Path[i] is cell number i + 1 and Path[i].Id == i. The last cell (index 99,
// number 100) is the win box. Applying a level first clears every mark of the
// previous level, then marks each snake head (IsSnake, FromPos, ToPos = the
// tail) and each ladder foot (IsLadder, FromPos, ToPos = the top, LadderJump),
// all as 0-based indexes. A pawn is affected only by the cell its walk ends on,
// and a snake or ladder never leads on to another one.
#include <array>
#include <optional>

#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakes {

enum class SCellType { None = 0, WinBox = 1 };

struct SPathCell {
    int Id = 0;
    SCellType Type = SCellType::None;
    bool IsSnake = false;
    bool IsLadder = false;
    int FromPos = -1;
    int ToPos = -1;
    int LadderJump = 0;
    // Ordinal of the snake in its level (selects its waypoints); -1 when none.
    int SnakeIndex = -1;

    void ResetLevelInfo();
};

enum class SSlideKind { None, Snake, Ladder };

// What happens to a pawn whose walk ends on a cell.
struct SSlide {
    SSlideKind Kind = SSlideKind::None;
    int FromPos = -1;
    int ToPos = -1;
    int LadderJump = 0;
    int SnakeIndex = -1;
};

class SBoard {
public:
    static constexpr int TotalPosition = 99;

    SBoard();

    // Clears the previous level and applies `level`; false (board left clear)
    // for a number that is not in the table.
    bool ApplyLevel(int level);
    void ApplyLevel(const SLevel& level);
    void ClearLevel();

    int Level() const { return level_; }
    const std::array<SPathCell, 100>& Path() const { return path_; }
    const SPathCell& Cell(int index) const;
    SSlide SlideAt(int index) const;

    // Board cells alternate two colours: number 1 (index 0) and every second
    // cell after it take the odd colour.
    static bool IsOddColorCell(int index) { return index % 2 == 0; }

private:
    std::array<SPathCell, 100> path_{};
    int level_ = -1;
};

}  // namespace pellino::snakes
