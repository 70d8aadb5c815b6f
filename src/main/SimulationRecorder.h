#pragma once
// SimulationRecorder: what `pellino sim` counts over its games, the trace
// lines it writes, and the per-strategy win tally. The game scene's observer
// and the scene-less match loops report the same events to it, so both give
// the same trace for the same game.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "main/Options.h"

namespace pellino::main {

class OutputFile;

struct SimSeat {
    int Pos = 0;
    std::string UserId;
    bool IsBot = true;
};

struct StrategyTally {
    long Seats = 0;  // seat-games played with the strategy
    long Wins = 0;   // of which the seat ranked first
};

class SimulationRecorder {
public:
    // `trace` may be null (no trace); it must outlive the recorder.
    explicit SimulationRecorder(OutputFile* trace) : trace_(trace) {}

    // A game begins; `strategies` holds the strategy of each seat in position order.
    void BeginGame(int game, std::vector<BotStrategy> strategies);
    // The finished game's seats count for their strategies.
    void EndGame();

    void Start(const std::vector<SimSeat>& seats);
    void Turn(int pos);
    void Roll(int pos, int dice);
    void Move(int pos, int pawn, int from, int to);
    void Capture(int pos, int victimPos, int pawn, int at);
    void Rank(int pos, int rank);
    void Slide(int pos, int from, int to, const char* kind);
    void End();

    bool Ended() const { return ended_; }
    // False once a trace line could not be written.
    bool TraceOk() const { return traceOk_; }

    long turns = 0;
    long rolls = 0;
    long sixes = 0;
    long captures = 0;
    long slides = 0;
    std::array<long, 4> winsByPos{};
    std::map<BotStrategy, StrategyTally> strategies;

private:
    void Line(const std::string& json);
    BotStrategy StrategyAt(int pos) const;

    OutputFile* trace_;
    bool traceOk_ = true;
    int game_ = 0;
    bool ended_ = false;
    std::vector<int> seatPositions_;       // positions of this game's seats, in order
    std::vector<BotStrategy> gameStrategies_;
    int winnerPos_ = -1;
};

// The 95 % Wilson score interval of a share of `wins` in `n` trials ([0, 1] when n is 0).
std::array<double, 2> WilsonInterval95(long wins, long n);

}  // namespace pellino::main
