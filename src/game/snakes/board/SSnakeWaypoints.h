#pragma once
// The points along every drawn snake, from the head cell's centre to the tail
// cell's centre, in board units (see SBoardGeometry). A pawn bitten by a snake
// slides along them on a Catmull-Rom path. Generated together with the board
// pictures by tools/snakesboards, so the slide follows the body in the picture;
// the same points are in assets/data/snakes/levels.json.
#include <span>

#include "game/snakes/board/SBoardGeometry.h"

namespace pellino::snakes {

class SSnakeWaypoints {
public:
    // Number of snakes drawn for a level (0 for an unknown level).
    static int SnakeCount(int level);
    // Waypoints of the snake with ordinal `index` in `level`; empty when unknown.
    static std::span<const SPoint> Get(int level, int index);
};

}  // namespace pellino::snakes
