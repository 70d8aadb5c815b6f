#pragma once
// SnakesGameObserver: what a Snakes and Ladders game on the device reports as it
// happens, for whole-game simulations, traces and tests. It is the Ludo
// observer (one observer class can follow both games) plus the slide: OnSlide
// comes after a move that ended on a snake head or a ladder foot, when the
// slide starts. OnCapture is never called (nothing is captured in this game).
// Positions are 0-based cell indexes (-1 = waiting in the start area); each
// seat has one pawn, number 0.
#include <string>

#include "game/ludo/LudoGameObserver.h"

namespace pellino::snakes {

struct SnakesGameObserver : ludo::LudoGameObserver {
    // kind is "snake" (from = head, to = tail) or "ladder" (from = foot, to = top).
    virtual void OnSlide(int /*pos*/, int /*from*/, int /*to*/, const std::string& /*kind*/) {}
};

}  // namespace pellino::snakes
