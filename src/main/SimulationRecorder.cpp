/*
 * Counts the events of a run and, when given a trace, writes them out as JSON lines. The events go
 * on to lines_, which hands each finished text back to Line. A game runs from BeginGame through
 * OnGameStart and its events to EndGame: BeginGame resets the state of one game while the totals
 * run on, and EndGame credits the strategies from the seats and winner gathered in between.
 */
#include "main/SimulationRecorder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "main/OutputFile.h"

namespace pellino::main {

void SimulationRecorder::BeginGame(int game, std::vector<BotStrategy> strategies) {
    game_ = game;
    ended_ = false;
    // Matches no seat, so a game without a first rank adds seats but no win.
    winnerPos_ = -1;
    seatPositions_.clear();
    gameStrategies_ = std::move(strategies);
}

void SimulationRecorder::EndGame() {
    for (std::size_t i = 0; i < seatPositions_.size(); ++i) {
        // Seats with the same strategy share a tally: four Heuristic seats add 4 seats and 1 win
        // per game, a win share of 0.25.
        auto& tally = strategies[StrategyAt(seatPositions_[i])];
        ++tally.Seats;
        if (seatPositions_[i] == winnerPos_) ++tally.Wins;
    }
}

BotStrategy SimulationRecorder::StrategyAt(int pos) const {
    // The place among the sorted positions picks the strategy: with seats at 0 and 2, position 2
    // takes the second entry.
    const auto it = std::find(seatPositions_.begin(), seatPositions_.end(), pos);
    const auto index = static_cast<std::size_t>(it - seatPositions_.begin());
    return index < gameStrategies_.size() ? gameStrategies_[index] : BotStrategy::Heuristic;
}

// The callback holds this, so the recorder must stay at one address while lines_ is in use.
SimulationRecorder::SimulationRecorder(OutputFile* trace)
    : trace_(trace), lines_([this](const std::string& line) { Line(line); }) {}

// A game's lines as the game trace writes them, each led by the game's number.
void SimulationRecorder::Line(const std::string& text) {
    // After one failed write nothing more is written, so no later line follows a broken one.
    if (!traceOk_ || text.empty()) return;
    // Replaces the opening brace of the text: in game 3, {"a":1} becomes {"game":3,"a":1}. An
    // empty {} has length 2 and gets no comma, which would be invalid JSON.
    const std::string head = "{\"game\":" + std::to_string(game_) + (text.size() > 2 ? "," : "");
    if (!trace_->Write(head) || !trace_->Write(std::string_view(text).substr(1)) || !trace_->Write("\n"))
        traceOk_ = false;
}

void SimulationRecorder::OnGameStart(const std::vector<table::SeatInfo>& seats) {
    seatPositions_.clear();
    for (const auto& s : seats) seatPositions_.push_back(s.Pos);
    std::sort(seatPositions_.begin(), seatPositions_.end());
    if (trace_) lines_.OnGameStart(seats);
}

void SimulationRecorder::OnTurn(int pos, int dice) {
    ++turns;
    if (trace_) lines_.OnTurn(pos, dice);
}

void SimulationRecorder::OnRoll(int pos, int dice) {
    ++rolls;
    if (dice == 6) ++sixes;
    if (trace_) lines_.OnRoll(pos, dice);
}

void SimulationRecorder::OnMove(int pos, int pawn, int from, int to) {
    if (trace_) lines_.OnMove(pos, pawn, from, to);
}

void SimulationRecorder::OnCapture(int pos, int victimPos, int pawn, int at) {
    ++captures;
    if (trace_) lines_.OnCapture(pos, victimPos, pawn, at);
}

void SimulationRecorder::OnRank(int pos, int rank) {
    if (rank == 1) {
        winnerPos_ = pos;
        // A position outside 0 to 3 still wins for its strategy but has no slot here.
        if (pos >= 0 && pos < 4) ++winsByPos[static_cast<std::size_t>(pos)];
    }
    if (trace_) lines_.OnRank(pos, rank);
}

void SimulationRecorder::OnSlide(int pos, int from, int to, const std::string& kind) {
    ++slides;
    if (trace_) lines_.OnSlide(pos, from, to, kind);
}

void SimulationRecorder::OnGameEnd(const std::vector<gameui::LWinningDataModel>& results) {
    ended_ = true;
    if (trace_) lines_.OnGameEnd(results);
}

std::array<double, 2> WilsonInterval95(long wins, long n) {
    // Without samples the share could be anything, so the whole range is returned and the division
    // by zero avoided.
    if (n <= 0) return {0.0, 1.0};
    constexpr double z = 1.959963984540054;
    const double nn = static_cast<double>(n);
    const double p = static_cast<double>(wins) / nn;
    const double z2 = z * z;
    const double denom = 1.0 + z2 / nn;
    // Pulls the share towards one half, more strongly for small n: 1 win in 4 gives a centre of
    // about 0.37 and an interval of about 0.05 to 0.70.
    const double centre = (p + z2 / (2.0 * nn)) / denom;
    const double half = z * std::sqrt(p * (1.0 - p) / nn + z2 / (4.0 * nn * nn)) / denom;
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

}  // namespace pellino::main
