/*
 * Advances the ring's angle by a fixed step per fixed tick while its spinning flag is set; a clone
 * carries that flag along.
 */
#include "game/table/Rotater.h"

#include <cmath>

namespace pellino::table {

Rotater::Rotater(std::string name) : Image(std::move(name)) {
    SetRaycastTarget(false);
    UseFixedUpdate();
}

void Rotater::FixedUpdate(float) {
    if (!spinning_) return;
    // From 315 the step gives 360, which wraps to 0.
    SetRotation(std::fmod(Rotation() + StepDegrees, 360.0f));
}

std::unique_ptr<engine::Node> Rotater::CloneSelf() const {
    auto copy = std::make_unique<Rotater>(Name());
    CopyImageStateTo(*copy);
    copy->spinning_ = spinning_;
    return copy;
}

}  // namespace pellino::table
