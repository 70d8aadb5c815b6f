// Baseline for `pellino sim`: whole four-player games over the pure rules
// alone, making the same kind of choices (weighted dice, the computer's
// heuristic chain), without screens, animation or timing.
//   bare_ludo_rules GAMES SEED  -> {"games":n,"turns":t,"wall_seconds":s}
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ludo/rules/LudoMatch.h"
#include "game/rules/Random.h"

using namespace pellino::ludo::rules;
using pellino::rules::SeededRandom;

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 100;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const auto start = std::chrono::steady_clock::now();
    long turns = 0;
    for (int g = 0; g < games; ++g) {
        SeededRandom random(seed + static_cast<unsigned long long>(g) * 0x9E3779B97F4A7C15ULL);
        std::vector<SeatSetup> seats;
        for (int p = 0; p < 4; ++p) seats.push_back({p, "u" + std::to_string(p), "", true});
        LudoMatch match(seats, random.AsFunction(), MatchOptions{4, true});
        while (auto turn = match.BeginTurn()) {
            ++turns;
            auto roll = match.Roll();
            if (!roll || roll->ThreeSixes || roll->Movable.empty()) continue;
            int pawn = roll->SingleChoice ? *roll->SingleChoice : match.ChooseComputerPawn()->PawnId;
            match.Move(pawn);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"games\":%d,\"turns\":%ld,\"wall_seconds\":%.6f}\n", games, turns, wall);
    return 0;
}
