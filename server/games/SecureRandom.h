#pragma once

#include "game/rules/Random.h"

namespace pellino::server::games {

// A RandomFn drawing from the kernel's cryptographically secure generator (getrandom), with
// rejection so every value of the range is equally likely. Throws std::runtime_error when the
// generator cannot be read (no dice are ever made up).
rules::RandomFn SecureRandom();

}  // namespace pellino::server::games
