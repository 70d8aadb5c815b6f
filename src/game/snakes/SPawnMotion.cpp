/*
 * Moves a pawn to a cell or along a path by tween and reports when it arrives. Only the hop form
 * of Move writes the cell's id and sort index to the pawn; the glide and the slide leave that
 * state to the caller.
 */
#include "game/snakes/SPawnMotion.h"

#include "game/table/Pawn.h"
#include "game/snakes/SCell.h"

namespace pellino::snakes {

using engine::Tween;

void SPawnMotion::Move(table::Pawn& pawn, SCell& target, float evaluateTime, bool IsTweenJump,
                       std::function<void()> OnTapTile) {
    // Arrival may come after either object is destroyed, so it holds handles; if one is gone,
    // OnTapTile does not run.
    auto cell = target.GetHandleAs<SCell>();
    auto self = pawn.GetHandleAs<table::Pawn>();
    auto arrive = [self, cell, done = std::move(OnTapTile)] {
        if (!self || !cell) return;
        self->SetCellId(cell->Id());
        self->SetSortIndexOnBoard(cell->SortIndex());
        if (done) done();
    };
    engine::Node& node = pawn;
    // Zero or less finishes inside this call, callback included.
    if (evaluateTime <= 0.0f) {
        node.SetPosition(target.Position());
        arrive();
        return;
    }
    Tween::Move(node, target.Position(), evaluateTime).OnComplete(std::move(arrive));
    if (IsTweenJump) {
        auto seq = Tween::Sequence(node);
        // Two halves end with the move: 0.2 s gives 0.1 up and 0.1 down.
        seq.Append(Tween::Scale(node, 1.5f, evaluateTime / 2.0f));
        seq.Append(Tween::Scale(node, 1.0f, evaluateTime / 2.0f));
    }
}

void SPawnMotion::Move(table::Pawn& pawn, SCell& target, float evaluateTime, std::function<void()> OnMoveDone) {
    pawn.GlideTo(target.Position(), evaluateTime, std::move(OnMoveDone));
}

Tween SPawnMotion::Slide(table::Pawn& pawn, std::vector<engine::Vec2> worldPoints, float duration,
                         std::function<void()> done) {
    engine::Node& node = pawn;
    if (worldPoints.empty()) {
        if (done) done();
        return {};
    }
    return Tween::Path(node, std::move(worldPoints), duration, engine::PathSpace::World)
        .OnComplete([done = std::move(done)] {
            if (done) done();
        });
}

}  // namespace pellino::snakes
