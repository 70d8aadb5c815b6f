#pragma once
// The games of `pellino sim --fast`: whole matches played on the rules alone
// (no scene, no clock), with the seats and seeds the game scene would get, and
// the computer seats' pawn choice per strategy.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/ludo/rules/RandomSource.h"
#include "main/Options.h"

namespace pellino::ludo::rules {
class LudoMatch;
struct RollOutcome;
}  // namespace pellino::ludo::rules

namespace pellino::main {

class SimulationRecorder;

// The seed of game `index` of a run: the run's seed and the index are mixed
// (SplitMix64's finaliser), so neighbouring games draw unrelated streams.
std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index);

// The pawn choice of one computer seat for a game. `random` strategies draw
// from their own stream (seeded from the game's seed and the seat), never
// from the dice stream, so adding one changes no roll.
class PawnChooser {
public:
    PawnChooser(BotStrategy strategy, std::uint64_t gameSeed, int seatPos);
    // The pawn the seat on turn moves (the match waits for a move).
    std::optional<int> Choose(const ludo::rules::LudoMatch& match, const ludo::rules::RollOutcome& roll);
    BotStrategy Strategy() const { return strategy_; }

private:
    BotStrategy strategy_;
    ludo::rules::SeededRandom random_;  // the random strategy's own stream
};

struct SimGame {
    int index = 0;
    std::uint64_t seed = 0;
    int players = 4;
    std::vector<BotStrategy> strategies;  // per seat in position order; empty = all heuristic
};

// One whole game; false when the match stopped without an end (never in a sound game).
bool PlayLudoMatch(const SimGame& game, SimulationRecorder& recorder);
bool PlaySnakesMatch(const SimGame& game, SimulationRecorder& recorder);

}  // namespace pellino::main
