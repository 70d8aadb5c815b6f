#pragma once
// Draws one level's board picture as SVG text.
#include <string>

#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakesboards {

// The picture is SBoardGeometry::PictureSize units square, centred on the board
// centre; 1 board unit is 100 SVG units.
std::string BoardSvg(const pellino::snakes::SLevel& level);

}  // namespace pellino::snakesboards
