#pragma once
// The centre line of one drawn snake: a wave along the straight line from the
// head cell's centre to the tail cell's centre, passing exactly through both.
// The picture draws the body around this line and the waypoints are sampled
// from it, so a bitten pawn slides along the body it sees.
#include <vector>

#include "game/snakes/board/SBoardGeometry.h"

namespace pellino::snakesboards {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

class SnakeCurve {
public:
    SnakeCurve(Vec head, Vec tail, int ordinal);

    Vec At(double t) const;       // t = 0 at the head, 1 at the tail
    Vec Tangent(double t) const;  // unit direction of travel from head to tail
    double StraightLength() const { return length_; }
    // Points from head to tail (both included), about `spacing` units apart.
    std::vector<Vec> Waypoints(double spacing) const;

private:
    Vec head_, tail_, normal_;
    double length_ = 0.0;
    double amplitude_ = 0.0;
    int halfWaves_ = 1;
};

}  // namespace pellino::snakesboards
