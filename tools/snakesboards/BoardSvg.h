#pragma once
// Draws one level's board picture as SVG text.
#include <optional>
#include <string>

#include "TextOutline.h"
#include "game/snakes/rules/SLevelTable.h"

namespace pellino::snakesboards {

// The picture is SBoardGeometry::PictureSize units square, centred on the board
// centre; 1 board unit is 100 SVG units. The cell numbers are outlines of `font` (the bold
// face); nothing, with the reason in error, when the font lacks a digit.
std::optional<std::string> BoardSvg(const pellino::snakes::SLevel& level, const pellino::tools::TextOutline& font,
                                    std::string& error);

}  // namespace pellino::snakesboards
