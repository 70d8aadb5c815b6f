#pragma once
// Drives widgets the way the scene manager's pointer routing does: the down
// goes to the pressed node, the up to the same node wherever it lands, and
// the click only when the up lands on it again.
#include "engine/Node.h"

namespace pellino::engine::test {

inline PointerEvent At(Vec2 p, PointerPhase phase) {
    PointerEvent e;
    e.phase = phase;
    e.position = p;
    return e;
}

// Down on `pressed` at `down`, up at `up`; `upHit` is the node under the
// pointer at the up (the click goes to `pressed` only when they match).
inline void PressRelease(Node& pressed, Vec2 down, Vec2 up, const Node* upHit) {
    pressed.OnPointerDown(At(down, PointerPhase::Down));
    pressed.OnPointerUp(At(up, PointerPhase::Up));
    if (upHit == &pressed) pressed.OnPointerClick(At(up, PointerPhase::Up));
}

inline void Tap(Node& n) {
    Vec2 c = n.LocalToWorld({0, 0});
    PressRelease(n, c, c, &n);
}

}  // namespace pellino::engine::test
