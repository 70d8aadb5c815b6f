/*
 * Drives a LudoMatch one request at a time and reports each result to an optional observer first,
 * then to an optional sink. A turn goes from RequestTurn to Roll to Move; Roll calls Move itself
 * unless the player must choose. Requests for a seat that is not on turn are ignored, as are those
 * the match refuses. The end of the game is announced by the RequestTurn that finds the match
 * over, not by the winning move.
 */
#include "game/ludo/LudoLocalSource.h"

#include <algorithm>

namespace pellino::ludo {

// movable must not be empty, because its first entry is the fallback when the rules name no pawn
// or one outside the list.
int HeuristicChooser(const rules::LudoMatch& match, std::span<const int> movable) {
    const auto choice = match.ChooseComputerPawn();
    if (choice && std::find(movable.begin(), movable.end(), choice->PawnId) != movable.end()) return choice->PawnId;
    return movable.front();
}

LudoLocalSource::LudoLocalSource(std::vector<rules::SeatSetup> seats, std::vector<table::SeatInfo> info,
                                 pellino::rules::RandomFn random, rules::MatchOptions options)
    : match_(std::move(seats), std::move(random), options), info_(std::move(info)) {}

std::unique_ptr<LudoLocalSource> LudoLocalSource::FromRecords(const std::vector<app::LPlayerData>& players,
                                                              const app::TableInfoModel& table,
                                                              pellino::rules::RandomFn random,
                                                              const std::function<app::PinColor(int pos)>& color) {
    std::vector<rules::SeatSetup> seats;
    for (const auto& d : players) {
        // Records without a seat on the board are dropped; the position has to be 0..3.
        if (d.Pos < 0 || d.Pos > 3) continue;
        rules::SeatSetup setup;
        setup.Position = d.Pos;
        setup.UserId = d.UserId.value_or("");
        setup.Name = d.Name.value_or("");
        setup.IsBot = d.IsBot;
        // Seats in another state keep the default pawn positions of SeatSetup, and pawn records
        // with an index outside the seat's range are skipped.
        if (d.state == app::PlayerState::ACTIVE)
            for (const auto& pawn : d.PawnData)
                if (pawn.Index >= 0 && pawn.Index < rules::PawnsPerSeat)
                    setup.PawnPositions[static_cast<std::size_t>(pawn.Index)] = pawn.Position;
        setup.Rank = d.WinRank;
        seats.push_back(std::move(setup));
    }
    // Records may come in any order; sorting puts both the match's seats and the start report in
    // board order.
    std::stable_sort(seats.begin(), seats.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
    std::vector<table::SeatInfo> info;
    // Built while seats is still intact, as the vector is moved into the source below.
    for (const auto& s : seats)
        info.push_back({s.Position, s.UserId, s.Name, s.IsBot, color ? color(s.Position) : app::PinColor::red});
    rules::MatchOptions options;
    options.MaxPlayer = table.MaxPlayer;
    return std::make_unique<LudoLocalSource>(std::move(seats), std::move(info), std::move(random), options);
}

// Removing the old entry first keeps at most one chooser per seat. Passing an empty function
// therefore just returns the seat to the heuristic.
void LudoLocalSource::SetChooser(int seat, PawnChooser chooser) {
    std::erase_if(choosers_, [&](const auto& c) { return c.first == seat; });
    if (chooser) choosers_.emplace_back(seat, std::move(chooser));
}

void LudoLocalSource::Start() {
    if (observer_) observer_->OnGameStart(info_);
}

void LudoLocalSource::RequestTurn() {
    if (ended_) return;
    const auto turn = match_.BeginTurn();
    // No turn means either that the game is over, which is reported once, or that the match cannot
    // begin one now, in which case nothing is reported.
    if (!turn) {
        if (match_.IsGameOver()) EndGame();
        return;
    }
    const rules::MatchSeat* seat = match_.Seat(turn->Seat);
    if (observer_) observer_->OnTurn(turn->Seat, turn->DiceNumber);
    if (sink_) sink_->OnTurnStarted({turn->Seat, seat ? seat->UserId : std::string(), turn->DiceNumber, turn->SamePlayer});
}

int LudoLocalSource::Choose(int seat, std::span<const int> movable) const {
    for (const auto& [pos, chooser] : choosers_)
        if (pos == seat) {
            const int pawn = chooser(match_, movable);
            // A chooser that names a pawn that cannot move gets the first movable one.
            return std::find(movable.begin(), movable.end(), pawn) != movable.end() ? pawn : movable.front();
        }
    return HeuristicChooser(match_, movable);
}

// With no movable pawn the result carries an empty list and AwaitsChoice stays false, so the roll
// is reported and no move follows.
void LudoLocalSource::Roll(int seat, int shownDice) {
    if (!OnTurn(seat)) return;
    const auto roll = match_.Roll(shownDice);
    if (!roll) return;
    table::RollResult out{seat, roll->Dice, roll->ThreeSixes, roll->Movable, false};
    std::optional<int> pawn;
    if (!roll->Movable.empty()) {
        const rules::MatchSeat* s = match_.Seat(seat);
        // A single choice (one movable pawn, or movable pawns that all stand together) moves without
        // asking anyone; otherwise a computer seat's chooser picks, or the device's player does.
        if (roll->SingleChoice) pawn = roll->SingleChoice;
        else if (s && s->IsBot) pawn = Choose(seat, roll->Movable);
        else out.AwaitsChoice = true;
    }
    // The pawn is already picked, but the roll is reported before the move so that listeners get
    // the two in playing order.
    if (observer_) observer_->OnRoll(seat, roll->Dice);
    if (sink_) sink_->OnRolled(out);
    // Move checks the turn again, so the pick is dropped if the sink's handling of the roll has
    // passed the turn to another seat.
    if (pawn) Move(seat, *pawn);
}

void LudoLocalSource::Move(int seat, int pawnId) {
    if (!OnTurn(seat)) return;
    const auto move = match_.Move(pawnId);
    if (!move) return;
    ReportMove(seat, *move, observer_, sink_);
}

void ReportMove(int seat, const rules::MoveOutcome& move, table::GameObserver* observer, table::TurnSink* sink) {
    table::MoveResult out;
    out.Seat = seat;
    out.PawnId = move.PawnId;
    out.From = move.From;
    out.To = move.To;
    out.EnteredWinBox = move.EnteredWinBox;
    // Rank 0 means this move did not finish the seat, and the observer then gets no OnRank.
    out.Rank = move.SeatFinished ? move.Rank : 0;
    for (const auto& c : move.Captures) out.Captures.push_back({c.Seat, c.PawnId, c.FromPosition});
    if (observer) {
        observer->OnMove(seat, move.PawnId, move.From, move.To);
        if (out.Rank > 0) observer->OnRank(seat, out.Rank);
        for (const auto& c : out.Captures) observer->OnCapture(seat, c.Seat, c.PawnId, c.From);
    }
    if (sink) sink->OnMoved(out);
}

// The match passes the turn before the sink is told, so a sink that requests the next turn from
// OnSkipped finds the match already moved on.
void LudoLocalSource::Skip(int seat) {
    if (!OnTurn(seat) || match_.IsGameOver()) return;
    match_.PassTurn();
    if (sink_) sink_->OnSkipped(seat);
}

void LudoLocalSource::Leave(int seat) {
    const rules::MatchSeat* s = match_.Seat(seat);
    if (!s || s->State == rules::SeatState::Inactive) return;
    // Has to be worked out before LeaveSeat, which can change the current seat and phase. A seat
    // that is next but whose turn has not begun does not count as being on turn.
    const bool onTurn = OnTurn(seat) && !match_.IsGameOver() && match_.Phase() != rules::MatchPhase::WaitingTurn;
    match_.LeaveSeat(seat);
    if (sink_) sink_->OnSeatLeft({seat, onTurn});
}

// Answers just while a roll waits for its move. The movable pawns are worked out again from the
// pending dice, and the seat's own chooser or the heuristic picks one; the match is not changed.
std::optional<int> LudoLocalSource::SuggestMove(int seat) const {
    if (!OnTurn(seat) || match_.Phase() != rules::MatchPhase::WaitingMove) return std::nullopt;
    const rules::MatchSeat* s = match_.Seat(seat);
    if (!s) return std::nullopt;
    const auto movable = rules::MovablePawns(s->Pawns, match_.PendingDice());
    if (movable.empty()) return std::nullopt;
    return Choose(seat, movable);
}

void LudoLocalSource::EndGame() {
    if (ended_) return;
    // Set before the callbacks, so a RequestTurn made from inside OnGameEnded returns at once and
    // the results are not reported twice.
    ended_ = true;
    std::vector<gameui::LWinningDataModel> rows;
    for (const auto& r : match_.Results()) {
        gameui::LWinningDataModel row;
        row.UserId = r.UserId;
        row.Name = r.Name;
        row.Rank = r.Rank;
        row.Pos = r.Pos;
        rows.push_back(std::move(row));
    }
    if (observer_) observer_->OnGameEnd(rows);
    if (sink_) sink_->OnGameEnded(rows);
}

}  // namespace pellino::ludo
