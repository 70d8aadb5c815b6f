/*
 * Turns each reported outcome into one compact JSON object and passes its text straight to the
 * writer, keeping no state between calls. Because ordered_json keeps keys in insertion order, the
 * order in the braces is part of the output: swapping two keys changes every trace compared as
 * text. The writer must be set, since calling an empty std::function throws.
 */
#include "game/table/GameTrace.h"

#include <nlohmann/json.hpp>

namespace pellino::table {

using nlohmann::ordered_json;

void GameTrace::OnGameStart(const std::vector<SeatInfo>& seats) {
    // Created as an array explicitly, so that no seats gives [] and not null.
    ordered_json list = ordered_json::array();
    for (const auto& s : seats) list.push_back({{"pos", s.Pos}, {"user", s.UserId}, {"bot", s.IsBot}});
    write_(ordered_json{{"ev", "start"}, {"seats", list}}.dump());
}

void GameTrace::OnTurn(int pos, int dice) { write_(ordered_json{{"ev", "turn"}, {"pos", pos}, {"dice", dice}}.dump()); }

void GameTrace::OnRoll(int pos, int dice) { write_(ordered_json{{"ev", "roll"}, {"pos", pos}, {"dice", dice}}.dump()); }

void GameTrace::OnMove(int pos, int pawn, int from, int to) {
    write_(ordered_json{{"ev", "move"}, {"pos", pos}, {"pawn", pawn}, {"from", from}, {"to", to}}.dump());
}

void GameTrace::OnCapture(int pos, int victimPos, int pawn, int at) {
    write_(ordered_json{{"ev", "capture"}, {"pos", pos}, {"victim", victimPos}, {"pawn", pawn}, {"at", at}}.dump());
}

void GameTrace::OnSlide(int pos, int from, int to, const std::string& kind) {
    write_(ordered_json{{"ev", "slide"}, {"pos", pos}, {"from", from}, {"to", to}, {"kind", kind}}.dump());
}

void GameTrace::OnRank(int pos, int rank) { write_(ordered_json{{"ev", "rank"}, {"pos", pos}, {"rank", rank}}.dump()); }

void GameTrace::OnGameEnd(const std::vector<gameui::LWinningDataModel>& results) {
    // An empty result list is likewise written as [].
    ordered_json rows = ordered_json::array();
    for (const auto& r : results) rows.push_back({{"pos", r.Pos}, {"user", r.UserId}, {"rank", r.Rank}});
    write_(ordered_json{{"ev", "end"}, {"results", rows}}.dump());
}

}  // namespace pellino::table
