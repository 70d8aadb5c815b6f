/*
 * Sets up one match from a SimGame and plays it to its end without a scene. Each match function
 * copies the lobby's seats into the match's own seat type and into the observer's SeatInfo, seeds
 * the dice from the game and attaches the observer before play, so that it hears the first event.
 * Ludo seats also get a pawn chooser by strategy; the snakes match does not read the strategies at
 * all.
 */
#include "main/SimulationMatches.h"

#include <memory>

#include "app/models/LPlayerData.h"
#include "game/ludo/rules/LudoAi.h"
#include "game/ludo/rules/LudoMatch.h"
#include "game/rules/Random.h"
#include "game/snakes/SnakesLocalSource.h"
#include "game/table/GameObserver.h"
#include "game/table/TurnSource.h"
#include "lobby/setup/DeviceGameSetup.h"

namespace pellino::main {

namespace {

// The seats of a computer game on the device with every seat played by the
// computer: the same positions, user ids and names the game scene gets.
std::vector<app::LPlayerData> ComputerSeats(int players) {
    auto seats = lobby::ComputerSeats(players, "1");
    for (auto& s : seats) s.IsBot = true;
    return seats;
}

// Positions and colours share one numbering; the cast checks no range, so pos must be a valid
// PinColor value.
app::PinColor ColorOf(int pos) { return static_cast<app::PinColor>(pos); }

// Seats beyond the end of the list play Heuristic: with two strategies and four seats, the last
// two do.
BotStrategy StrategyOf(const SimGame& game, std::size_t seatIndex) {
    return seatIndex < game.strategies.size() ? game.strategies[seatIndex] : BotStrategy::Heuristic;
}

}  // namespace

// Nothing drawn in earlier games enters the seed, so game 3 is seeded alike in a run of 4 games or
// of 400.
std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index) { return rules::MixSeed(runSeed, index); }

ludo::PawnChooser MakePawnChooser(BotStrategy strategy, std::uint64_t gameSeed, int seatPos) {
    using namespace ludo::rules;
    // Pawns on one cell make one move: a single choice moves the first of
    // them whoever plays the seat, as the match itself would choose.
    auto single = [](const LudoMatch& match, std::span<const int> movable) -> std::optional<int> {
        const auto current = match.CurrentSeat();
        const MatchSeat* seat = current ? match.Seat(*current) : nullptr;
        if (seat && IsSingleChoice(seat->Pawns, movable)) return movable.front();
        return std::nullopt;
    };
    switch (strategy) {
        case BotStrategy::Random: {
            // Held by shared_ptr so that copies of the chooser go on with one stream; a generator
            // captured by value would repeat its numbers in each copy.
            auto random = std::make_shared<pellino::rules::SeededRandom>(
                pellino::rules::MixSeed(gameSeed, 0x5EA7000ull + static_cast<std::uint64_t>(seatPos)));
            return [random, single](const LudoMatch& match, std::span<const int> movable) {
                // Tested before the draw, so a forced move uses up no number of the seat's stream.
                if (auto one = single(match, movable)) return *one;
                // Relies on Next leaving out its upper bound: with three movable pawns the index
                // must be 0, 1 or 2.
                return movable[static_cast<std::size_t>(random->Next(0, static_cast<int>(movable.size())))];
            };
        }
        case BotStrategy::Advanced:
            return [single](const LudoMatch& match, std::span<const int> movable) {
                if (auto one = single(match, movable)) return *one;
                const auto current = match.CurrentSeat();
                const MatchSeat* seat = current ? match.Seat(*current) : nullptr;
                if (!seat) return movable.front();
                std::vector<AiPawn> pawns;
                // A pawn's id doubles as its index in seat->Pawns. Only movable pawns are offered,
                // so the choice is a legal move.
                for (int id : movable) pawns.push_back(AiPawn{id, seat->Pawns[static_cast<std::size_t>(id)].Position, true});
                return GetAIHighestIndexPawn(pawns).value_or(movable.front());
            };
        // Leaves the switch for the shared chooser below, which takes neither the seed nor the
        // seat.
        case BotStrategy::Heuristic:
            break;
    }
    return ludo::HeuristicChooser;
}

bool PlayLudoMatch(const SimGame& game, table::GameObserver& observer) {
    std::vector<ludo::rules::SeatSetup> seats;
    std::vector<table::SeatInfo> info;
    for (const auto& d : ComputerSeats(game.players)) {
        ludo::rules::SeatSetup s;
        s.Position = d.Pos;
        s.UserId = d.UserId.value_or("");
        s.Name = d.Name.value_or("");
        s.IsBot = true;
        // Copies the strings out of s, so it must come before the move on the next line.
        info.push_back({s.Position, s.UserId, s.Name, true, ColorOf(s.Position)});
        seats.push_back(std::move(s));
    }
    pellino::rules::SeededRandom random(game.seed);
    ludo::rules::MatchOptions options;
    options.MaxPlayer = game.players;
    // seats is not moved, unlike info, because the loop below still reads its positions.
    ludo::LudoLocalSource source(seats, std::move(info), random.AsFunction(), options);
    for (std::size_t i = 0; i < seats.size(); ++i)
        source.SetChooser(seats[i].Position, MakePawnChooser(StrategyOf(game, i), game.seed, seats[i].Position));
    source.SetObserver(&observer);
    return table::PlayToEnd(source);
}

bool PlaySnakesMatch(const SimGame& game, table::GameObserver& observer) {
    std::vector<snakes::SSeat> seats;
    std::vector<table::SeatInfo> info;
    for (const auto& d : ComputerSeats(game.players)) {
        snakes::SSeat s;
        s.UserId = d.UserId.value_or("");
        s.Name = d.Name.value_or("");
        s.PicUrl = d.PicUrl.value_or("1");
        s.Pos = d.Pos;
        s.IsBot = true;
        info.push_back({s.Pos, s.UserId, s.Name, true, ColorOf(s.Pos)});
        seats.push_back(std::move(s));
    }
    pellino::rules::SeededRandom random(game.seed);
    snakes::SMatchOptions options;
    // The level comes from the table the lobby sets up for a computer game instead of a value
    // fixed here.
    options.Level = lobby::NewComputerTable(app::Game::SNAKE_AND_LADDERS).Level;
    options.MaxPlayer = game.players;
    // Both lists can be moved here, as no chooser loop reads the seats afterwards.
    snakes::SnakesLocalSource source(std::move(seats), std::move(info), options, random.AsFunction());
    source.SetObserver(&observer);
    return table::PlayToEnd(source);
}

}  // namespace pellino::main
