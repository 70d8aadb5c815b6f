#pragma once
// The games of `pellino sim --fast`: the local sources of turns the game
// scene runs (the match and the computer players), played to their end with
// no screen, with the seats and seeds the scene would get, and the computer
// seats' pawn choice per strategy.
#include <cstdint>
#include <vector>

#include "game/ludo/LudoLocalSource.h"
#include "main/Options.h"

namespace pellino::table {
struct GameObserver;
}

namespace pellino::main {

// The seed of game `index` of a run: the run's seed and the index are mixed,
// so neighbouring games draw unrelated streams.
std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index);

// The pawn choice of one computer seat for a game. A `random` seat draws from
// its own stream (seeded from the game's seed and the seat), never from the
// dice stream, so choosing changes no roll.
ludo::PawnChooser MakePawnChooser(BotStrategy strategy, std::uint64_t gameSeed, int seatPos);

struct SimGame {
    int index = 0;
    std::uint64_t seed = 0;
    int players = 4;
    std::vector<BotStrategy> strategies;  // per seat in position order; empty = all heuristic
};

// One whole game reported to `observer`; false when it stopped without an end.
bool PlayLudoMatch(const SimGame& game, table::GameObserver& observer);
bool PlaySnakesMatch(const SimGame& game, table::GameObserver& observer);

}  // namespace pellino::main
