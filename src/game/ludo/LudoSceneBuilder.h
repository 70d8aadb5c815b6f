#pragma once
// LudoSceneBuilder: makes the Ludo screen's board, player slots, seats and pawns from the rules
// library's board layout (cell positions in board units, origin at the board centre, y down) when
// the layout file leaves them out, and finds them again by name. The layout file places the three
// roots ("Board" with its scale, "Slots", "Seats"); what is inside them is board data.
#include "game/ludo/LudoTable.h"
#include <vector>

namespace pellino::engine {
class Node;
}

namespace pellino::ludo {

class HomePanel;

struct LudoSceneBuilder {
    // Board units to canvas units (the 7.2-unit board is about 1000 canvas units wide).
    static constexpr float BoardScale = 140.0f;
    // Board centre relative to the canvas centre (a little above the middle of the portrait canvas).
    static constexpr float BoardCentreX = 0.0f;
    static constexpr float BoardCentreY = -60.0f;

    // Fills whatever of Board, Slots and Seats is missing under `game`.
    static void Build(engine::Node& game);
    static std::vector<HomePanel*> HomePanelsOf(engine::Node& game);
    static std::vector<LPlayerPositionController*> SlotsOf(engine::Node& game);
    static std::vector<LPlayerController*> SeatsOf(engine::Node& game);
};

}  // namespace pellino::ludo
