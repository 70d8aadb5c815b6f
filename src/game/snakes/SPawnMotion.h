#pragma once
// The pawn's two move forms for Snakes and Ladders cells. The shared Pawn knows
// the Ludo cell type; these are the same steps reading an SCell's id and sort
// index, kept beside the cell type they serve.
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/Tween.h"

namespace pellino::table {
class Pawn;
}

namespace pellino::snakes {

class SCell;

class SPawnMotion {
public:
    // One step onto a cell over evaluateTime at constant speed; with IsTweenJump
    // the pawn also grows to 1.5 and back to 1 on the way (the hop). On arrival
    // the pawn takes the cell's id and sort index, then OnTapTile runs. A time
    // of 0 places the pawn at once.
    static void Move(table::Pawn& pawn, SCell& target, float evaluateTime, bool IsTweenJump,
                     std::function<void()> OnTapTile);
    // A plain glide to the cell over evaluateTime, then OnMoveDone; no state change.
    static void Move(table::Pawn& pawn, SCell& target, float evaluateTime, std::function<void()> OnMoveDone);
    // The snake slide: a Catmull-Rom path through world points over `duration`.
    static engine::Tween Slide(table::Pawn& pawn, std::vector<engine::Vec2> worldPoints, float duration,
                               std::function<void()> done);
};

}  // namespace pellino::snakes
