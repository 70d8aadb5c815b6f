#pragma once
// LevelTransform: the waypoint objects of one level's snakes. Snakes[i] is the
// root of snake ordinal i; its children mark the points of the drawn body from
// head to tail, in board units, so their world positions follow the board
// wherever it is drawn. Built from the generated waypoint table that was drawn
// together with the board pictures.
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::snakes {

class LevelTransform : public engine::Node {
public:
    explicit LevelTransform(std::string name = "LevelTransform");
    std::string_view TypeName() const override { return "LevelTransform"; }

    std::vector<engine::Node*> Snakes;

    // Makes one root per snake of `level` with a child per waypoint (replacing
    // any earlier content).
    void Build(int level);
    // World positions of the active objects under Snakes[index], parent before
    // children and siblings in order, without the root itself; empty for an
    // unknown index.
    std::vector<engine::Vec2> WorldPath(int index) const;
    int Level() const { return level_; }

protected:
    std::unique_ptr<Node> CloneSelf() const override;

private:
    int level_ = -1;
};

}  // namespace pellino::snakes
