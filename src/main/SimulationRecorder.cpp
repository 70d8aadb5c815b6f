#include "main/SimulationRecorder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "main/OutputFile.h"

namespace pellino::main {

using nlohmann::json;

namespace {
// One JSON object per line: the game's number, the event and its fields
// (keys in sorted order).
json Event(int game, const char* ev) { return json{{"game", game}, {"ev", ev}}; }
}  // namespace

void SimulationRecorder::BeginGame(int game, std::vector<BotStrategy> strategies) {
    game_ = game;
    ended_ = false;
    winnerPos_ = -1;
    seatPositions_.clear();
    gameStrategies_ = std::move(strategies);
}

void SimulationRecorder::EndGame() {
    for (std::size_t i = 0; i < seatPositions_.size(); ++i) {
        auto& tally = strategies[StrategyAt(seatPositions_[i])];
        ++tally.Seats;
        if (seatPositions_[i] == winnerPos_) ++tally.Wins;
    }
}

BotStrategy SimulationRecorder::StrategyAt(int pos) const {
    const auto it = std::find(seatPositions_.begin(), seatPositions_.end(), pos);
    const auto index = static_cast<std::size_t>(it - seatPositions_.begin());
    return index < gameStrategies_.size() ? gameStrategies_[index] : BotStrategy::Heuristic;
}

void SimulationRecorder::Line(const std::string& text) {
    if (!traceOk_) return;
    if (!trace_->Write(text) || !trace_->Write("\n")) traceOk_ = false;
}

void SimulationRecorder::OnGameStart(const std::vector<table::SeatInfo>& seats) {
    seatPositions_.clear();
    for (const auto& s : seats) seatPositions_.push_back(s.Pos);
    std::sort(seatPositions_.begin(), seatPositions_.end());
    if (!trace_) return;
    json list = json::array();
    for (const auto& s : seats) list.push_back({{"pos", s.Pos}, {"user", s.UserId}, {"bot", s.IsBot}});
    json e = Event(game_, "start");
    e["seats"] = std::move(list);
    Line(e.dump());
}

void SimulationRecorder::OnTurn(int pos, int /*dice*/) {
    ++turns;
    if (!trace_) return;
    json e = Event(game_, "turn");
    e["pos"] = pos;
    Line(e.dump());
}

void SimulationRecorder::OnRoll(int pos, int dice) {
    ++rolls;
    if (dice == 6) ++sixes;
    if (!trace_) return;
    json e = Event(game_, "roll");
    e["pos"] = pos;
    e["dice"] = dice;
    Line(e.dump());
}

void SimulationRecorder::OnMove(int pos, int pawn, int from, int to) {
    if (!trace_) return;
    json e = Event(game_, "move");
    e["pos"] = pos;
    e["pawn"] = pawn;
    e["from"] = from;
    e["to"] = to;
    Line(e.dump());
}

void SimulationRecorder::OnCapture(int pos, int victimPos, int pawn, int at) {
    ++captures;
    if (!trace_) return;
    json e = Event(game_, "capture");
    e["pos"] = pos;
    e["victim"] = victimPos;
    e["pawn"] = pawn;
    e["at"] = at;
    Line(e.dump());
}

void SimulationRecorder::OnRank(int pos, int rank) {
    if (rank == 1) {
        winnerPos_ = pos;
        if (pos >= 0 && pos < 4) ++winsByPos[static_cast<std::size_t>(pos)];
    }
    if (!trace_) return;
    json e = Event(game_, "rank");
    e["pos"] = pos;
    e["rank"] = rank;
    Line(e.dump());
}

void SimulationRecorder::OnSlide(int pos, int from, int to, const std::string& kind) {
    ++slides;
    if (!trace_) return;
    json e = Event(game_, "slide");
    e["pos"] = pos;
    e["from"] = from;
    e["to"] = to;
    e["kind"] = kind;
    Line(e.dump());
}

void SimulationRecorder::OnGameEnd(const std::vector<gameui::LWinningDataModel>& /*results*/) {
    ended_ = true;
    if (!trace_) return;
    Line(Event(game_, "end").dump());
}

std::array<double, 2> WilsonInterval95(long wins, long n) {
    if (n <= 0) return {0.0, 1.0};
    constexpr double z = 1.959963984540054;
    const double nn = static_cast<double>(n);
    const double p = static_cast<double>(wins) / nn;
    const double z2 = z * z;
    const double denom = 1.0 + z2 / nn;
    const double centre = (p + z2 / (2.0 * nn)) / denom;
    const double half = z * std::sqrt(p * (1.0 - p) / nn + z2 / (4.0 * nn * nn)) / denom;
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

}  // namespace pellino::main
