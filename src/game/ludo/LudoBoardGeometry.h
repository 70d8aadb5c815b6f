#pragma once
// Where the classic Ludo board is drawn: cell centres, which cells spread their pawns vertically, the
// home spots and the player slots. Board units with the origin at the board centre and y growing
// downwards; one cell is 0.48 units, so the board is 7.2 wide. The board's cells and paths are the
// rules' (LudoBoardLayout); nothing here changes a rule.
//
//  - IsVertical: cells on the top and bottom arms, and the left and right win boxes (they are tall).
//  - IsSecondAdjusted: false on every cell. That spreading variant puts pawns in a fixed band 0.215..0.645
//    units from the board's horizontal centre line whatever the cell's own y; no cell of this board sits
//    in that band with a vertical spread, so using it would push pawns off their cell.
#include <array>

#include "game/ludo/rules/LudoBoardLayout.h"

namespace pellino::ludo {

struct LudoBoardGeometry {
    static constexpr float CellSize = 0.48f;

    // Board position of a grid cell's centre.
    static rules::Vec2 GridToPosition(float col, float row);
    static rules::Vec2 CellPosition(const rules::CellInfo& cell);
    static bool IsVertical(const rules::CellInfo& cell);
    static bool IsSecondAdjusted(const rules::CellInfo&) { return false; }
    // The four home spots of area k, indexed by pawn id 0..3 (a 2x2 square in the middle of the home
    // area, pawn 0 at its outer-top corner).
    static std::array<rules::Vec2, rules::PawnsPerSeat> HomeSpots(int area);
    // Anchor of the player slot k: on the portrait screen below (areas 0 and 3) and above (1 and 2)
    // the board's corners.
    static rules::Vec2 SlotAnchor(int slot);
};

}  // namespace pellino::ludo
