#pragma once
// SimulationRecorder: what `pellino sim` counts over its games, the trace
// lines it writes, and the per-strategy win tally. It observes the game's
// source of turns, which reports the same events whether the game scene
// presents the game or nothing does, so both give the same trace.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/table/GameObserver.h"
#include "game/table/GameTrace.h"
#include "main/Options.h"

namespace pellino::main {

class OutputFile;

struct StrategyTally {
    long Seats = 0;  // seat-games played with the strategy
    long Wins = 0;   // of which the seat ranked first
};

class SimulationRecorder final : public table::GameObserver {
public:
    // `trace` may be null (no trace); it must outlive the recorder. Trace
    // lines are the game trace's lines with the game's number in front:
    // {"game":0,"ev":"turn","pos":0,"dice":6}.
    explicit SimulationRecorder(OutputFile* trace);

    // A game begins; `strategies` holds the strategy of each seat in position order.
    void BeginGame(int game, std::vector<BotStrategy> strategies);
    // The finished game's seats count for their strategies.
    void EndGame();

    void OnGameStart(const std::vector<table::SeatInfo>& seats) override;
    void OnTurn(int pos, int dice) override;
    void OnRoll(int pos, int dice) override;
    void OnMove(int pos, int pawn, int from, int to) override;
    void OnCapture(int pos, int victimPos, int pawn, int at) override;
    void OnSlide(int pos, int from, int to, const std::string& kind) override;
    void OnRank(int pos, int rank) override;
    void OnGameEnd(const std::vector<gameui::LWinningDataModel>& results) override;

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
    table::GameTrace lines_;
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
