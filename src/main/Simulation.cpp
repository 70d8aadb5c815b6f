#include "main/Simulation.h"

#include <cstdio>

namespace pellino::main {

int RunSimulation(const SimOptions& /*options*/) {
    std::fprintf(stderr, "pellino sim: the game controllers are not linked in yet\n");
    return 2;
}

}  // namespace pellino::main
