#include "main/SimulationMatches.h"

#include "app/models/LPlayerData.h"
#include "game/ludo/rules/LudoAi.h"
#include "game/ludo/rules/LudoMatch.h"
#include "game/ludo/rules/RandomSource.h"
#include "game/snakes/rules/SnakesMatch.h"
#include "game/snakes/rules/SplitMix64.h"
#include "lobby/setup/DeviceGameSetup.h"
#include "main/SimulationRecorder.h"

namespace pellino::main {

namespace {

std::uint64_t Finalise(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The seats of a computer game on the device with every seat played by the
// computer: the same positions and user ids the game scene gets.
std::vector<SimSeat> ComputerSeats(int players) {
    std::vector<SimSeat> seats;
    for (const auto& s : lobby::ComputerSeats(players, "1")) seats.push_back({s.Pos, s.UserId.value_or(""), true});
    return seats;
}

BotStrategy StrategyOf(const SimGame& game, std::size_t seatIndex) {
    return seatIndex < game.strategies.size() ? game.strategies[seatIndex] : BotStrategy::Heuristic;
}

}  // namespace

std::uint64_t GameSeed(std::uint64_t runSeed, std::uint64_t index) {
    return Finalise(runSeed ^ Finalise((index + 1) * 0x9E3779B97F4A7C15ull));
}

PawnChooser::PawnChooser(BotStrategy strategy, std::uint64_t gameSeed, int seatPos)
    : strategy_(strategy), random_(Finalise(gameSeed ^ (0xD1B54A32D192ED03ull * static_cast<std::uint64_t>(seatPos + 1)))) {}

std::optional<int> PawnChooser::Choose(const ludo::rules::LudoMatch& match, const ludo::rules::RollOutcome& roll) {
    using namespace ludo::rules;
    if (roll.Movable.empty()) return std::nullopt;
    // A single choice moves without asking, whoever plays the seat.
    if (roll.SingleChoice) return roll.SingleChoice;
    switch (strategy_) {
        case BotStrategy::Heuristic: {
            auto choice = match.ChooseComputerPawn();
            if (!choice) return std::nullopt;
            return choice->PawnId;
        }
        case BotStrategy::Random: {
            const int pick = random_.Next(0, static_cast<int>(roll.Movable.size()));
            return roll.Movable[static_cast<std::size_t>(pick)];
        }
        case BotStrategy::Advanced: {
            const auto current = match.CurrentSeat();
            const MatchSeat* seat = current ? match.Seat(*current) : nullptr;
            if (!seat) return std::nullopt;
            std::vector<AiPawn> movable;
            for (int id : roll.Movable)
                movable.push_back(AiPawn{id, seat->Pawns[static_cast<std::size_t>(id)].Position, true});
            return GetAIHighestIndexPawn(movable);
        }
    }
    return std::nullopt;
}

bool PlayLudoMatch(const SimGame& game, SimulationRecorder& rec) {
    using namespace ludo::rules;
    const auto seats = ComputerSeats(game.players);
    std::vector<SeatSetup> setups;
    std::vector<PawnChooser> choosers;
    for (std::size_t i = 0; i < seats.size(); ++i) {
        SeatSetup s;
        s.Position = seats[i].Pos;
        s.UserId = seats[i].UserId;
        s.IsBot = true;
        setups.push_back(std::move(s));
        choosers.emplace_back(StrategyOf(game, i), game.seed, seats[i].Pos);
    }
    SeededRandom random(game.seed);
    MatchOptions options;
    options.MaxPlayer = game.players;
    LudoMatch match(std::move(setups), random.AsFunction(), options);
    rec.Start(seats);
    auto chooserFor = [&](int pos) -> PawnChooser& {
        for (std::size_t i = 0; i < seats.size(); ++i)
            if (seats[i].Pos == pos) return choosers[i];
        return choosers.front();
    };
    while (auto turn = match.BeginTurn()) {
        const int pos = turn->Seat;
        rec.Turn(pos);
        auto roll = match.Roll();
        if (!roll) return false;
        rec.Roll(pos, roll->Dice);
        if (roll->ThreeSixes || roll->Movable.empty()) continue;
        const auto pawn = chooserFor(pos).Choose(match, *roll);
        if (!pawn) return false;
        const MatchSeat* seat = match.Seat(pos);
        const int from = seat->Pawns[static_cast<std::size_t>(*pawn)].Position;
        rec.Move(pos, *pawn, from, TargetPosition(from, roll->Dice));
        auto moved = match.Move(*pawn);
        if (!moved) return false;
        for (const auto& c : moved->Captures) rec.Capture(pos, c.Seat, c.PawnId, c.FromPosition);
        if (moved->SeatFinished) rec.Rank(pos, moved->Rank);
    }
    if (!match.IsGameOver()) return false;
    rec.End();
    return true;
}

bool PlaySnakesMatch(const SimGame& game, SimulationRecorder& rec) {
    using namespace snakes;
    const auto seats = ComputerSeats(game.players);
    std::vector<SSeat> setups;
    for (const auto& s : seats) {
        SSeat seat;
        seat.UserId = s.UserId;
        seat.Pos = s.Pos;
        seat.IsBot = true;
        setups.push_back(std::move(seat));
    }
    SplitMix64 random(game.seed);
    SMatchOptions options;
    options.Level = lobby::NewComputerTable(app::Game::SNAKE_AND_LADDERS).Level;
    options.MaxPlayer = game.players;
    SnakesMatch match(std::move(setups), options, random);
    rec.Start(seats);
    for (;;) {
        const STurnStep step = match.NextTurn();
        if (!step.Accepted) return false;
        if (step.GameOver) break;
        const int pos = step.Turn.Pos;
        rec.Turn(pos);
        rec.Roll(pos, step.Turn.DiceNumber);
        const SRollStep roll = match.Roll(step.Turn.UserId);
        if (roll.Kind == SRollKind::Refused) return false;
        if (roll.Kind != SRollKind::Move) continue;
        const SMoveStep moved = match.Move(step.Turn.UserId);
        if (!moved.Accepted) return false;
        rec.Move(pos, 0, moved.From, moved.To);
        if (moved.Finished) rec.Rank(pos, moved.Rank);
        if (moved.Slide.Kind != SSlideKind::None) {
            rec.Slide(pos, moved.Slide.FromPos, moved.Slide.ToPos,
                      moved.Slide.Kind == SSlideKind::Snake ? "snake" : "ladder");
            if (!match.ResolveSlide(step.Turn.UserId).Accepted) return false;
        }
    }
    rec.End();
    return true;
}

}  // namespace pellino::main
