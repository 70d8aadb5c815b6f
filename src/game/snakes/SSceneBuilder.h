#pragma once
// SSceneBuilder: finds the parts of the Snakes and Ladders root by name and
// makes the ones the layout left out: the 100 cells over the board picture,
// the snake waypoints of every level, the pawn layer with one pawn per seat,
// the start area, the home panels, the four player slots and seat panels.
//
// Board space: a node scaled so that one unit is one board unit of the
// pictures (7.6 units wide including the 0.2 frame); cells, waypoints and
// pawns all live in it, so a cell's local position is where its pawn stands.
namespace pellino::snakes {

class SGameController;

class SSceneBuilder {
public:
    // Canvas units per board unit when the layout does not scale the board.
    static constexpr float DefaultBoardScale = 1040.0f / 7.6f;

    static void Build(SGameController& controller);
};

}  // namespace pellino::snakes
