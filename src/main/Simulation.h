#pragma once
#include "main/Options.h"

namespace pellino::main {
// Plays whole games with computer players in every seat through the real
// controllers on the headless backend, and prints one JSON summary.
int RunSimulation(const SimOptions& options);
}  // namespace pellino::main
