/*
 * Drives a game on the device by asking the match for a turn, a roll and a move in that order.
 * Turns, rolls, moves and the result go to the observer first and then to the sink; either may be
 * unset, so calls to them are guarded. RequestTurn starts a turn, and one Roll carries it through
 * the move and any slide. A skip stores the turn it obtained for the next RequestTurn.
 */
#include "game/snakes/SnakesLocalSource.h"

#include <algorithm>

namespace pellino::snakes {

SnakesLocalSource::SnakesLocalSource(std::vector<SSeat> seats, std::vector<table::SeatInfo> info,
                                     SMatchOptions options, pellino::rules::RandomFn random)
    : match_(std::move(seats), options, std::move(random)), info_(std::move(info)) {}

// Absent fields become empty strings, and an empty picture becomes picture "1". The pawn position
// and state keep the defaults of SSeat until the caller sets them.
SSeat SeatFromRecord(const app::LPlayerData& record) {
    SSeat seat;
    seat.UserId = record.UserId.value_or("");
    seat.Name = record.Name.value_or("");
    const std::string pic = record.PicUrl.value_or("");
    seat.PicUrl = pic.empty() ? "1" : pic;
    seat.Pos = record.Pos;
    seat.IsBot = record.IsBot;
    seat.Rank = record.WinRank;
    return seat;
}

std::unique_ptr<SnakesLocalSource> SnakesLocalSource::FromRecords(const std::vector<app::LPlayerData>& players,
                                                                  const app::TableInfoModel& table,
                                                                  pellino::rules::RandomFn random) {
    std::vector<SSeat> seats;
    for (const auto& d : players) {
        if (d.Pos < 0 || d.Pos > 3) continue;
        SSeat seat = SeatFromRecord(d);
        seat.State = d.WinRank > 0 ? SPlayerState::WIN : SPlayerState::ACTIVE;
        // A stored position counts only for an ACTIVE record with pawn data; otherwise the seat
        // keeps its default position, even when a rank made it WIN above.
        if (d.state == app::PlayerState::ACTIVE && !d.PawnData.empty()) seat.Position = d.PawnData.front().Position;
        seat.IsWin = seat.Position == SnakesMatch::TotalPosition;
        seats.push_back(std::move(seat));
    }
    // Seats are sorted before the infos are built from them, so both lists run in the same order
    // whatever order the records came in.
    std::stable_sort(seats.begin(), seats.end(), [](const SSeat& a, const SSeat& b) { return a.Pos < b.Pos; });
    std::vector<table::SeatInfo> info;
    for (const SSeat& s : seats) info.push_back({s.Pos, s.UserId, s.Name, s.IsBot, app::PinColor::red});
    SMatchOptions options;
    options.Level = table.Level;
    options.MaxPlayer = table.MaxPlayer;
    return std::make_unique<SnakesLocalSource>(std::move(seats), std::move(info), options, std::move(random));
}

const SSeat* SnakesLocalSource::SeatAt(int pos) const {
    for (const SSeat& s : match_.Seats())
        if (s.Pos == pos) return &s;
    return nullptr;
}

void SnakesLocalSource::Start() {
    if (observer_) observer_->OnGameStart(info_);
}

void SnakesLocalSource::RequestTurn() {
    if (ended_) return;
    // A turn left by Skip is used up first; NextTurn is asked only when none is waiting.
    const STurnStep step = passed_ ? *passed_ : match_.NextTurn();
    passed_.reset();
    if (!step.Accepted) return;
    if (step.GameOver) {
        EndGame();
        return;
    }
    if (observer_) observer_->OnTurn(step.Turn.Pos, step.Turn.DiceNumber);
    if (sink_) sink_->OnTurnStarted({step.Turn.Pos, step.Turn.UserId, step.Turn.DiceNumber, step.SameSeat});
}

void SnakesLocalSource::Roll(int seat, int shownDice) {
    if (!OnTurn(seat)) return;
    const std::string user = match_.CurrentTurn()->UserId;
    // The match has to hold the number the screen shows before it rolls: with 3 in the turn and 5
    // shown, the turn is set to 5 first.
    if (shownDice != match_.CurrentTurn()->DiceNumber) match_.SetTurnDice(shownDice);
    const SRollStep roll = match_.Roll(user);
    if (roll.Kind == SRollKind::Refused) return;
    table::RollResult out{seat, roll.DiceNumber, roll.Kind == SRollKind::ThirdSixForfeit, {}, false};
    if (roll.Kind == SRollKind::Move) out.Movable.push_back(0);
    if (observer_) observer_->OnRoll(seat, roll.DiceNumber);
    if (sink_) sink_->OnRolled(out);
    // The roll is reported before the move starts, so the receivers get the two in playing order.
    if (roll.Kind == SRollKind::Move) Move(seat, 0);
}

void SnakesLocalSource::Move(int seat, int pawnId) {
    if (!OnTurn(seat) || pawnId != 0 || match_.Phase() != SMatchPhase::AwaitMove) return;
    const std::string user = match_.CurrentTurn()->UserId;
    const SMoveStep step = match_.Move(user);
    if (!step.Accepted) return;
    table::MoveResult out;
    out.Seat = seat;
    out.PawnId = 0;
    out.From = step.From;
    out.To = step.To;
    out.EnteredWinBox = step.Finished;
    out.Rank = step.Finished ? step.Rank : 0;
    // To stays the cell where the walk ended and the slide is reported apart: a walk to 13 with a
    // slide to 25 gives To 13 and a slide from 13 to 25.
    if (step.Slide.Kind != SSlideKind::None) {
        const SSlideStep slide = match_.ResolveSlide(user);
        if (slide.Accepted)
            out.Slide = table::SlideResult{slide.Slide.Kind == SSlideKind::Snake, step.To, slide.Position};
    }
    if (observer_) {
        observer_->OnMove(seat, 0, out.From, out.To);
        if (out.Rank > 0) observer_->OnRank(seat, out.Rank);
        if (out.Slide) observer_->OnSlide(seat, out.Slide->From, out.Slide->To, out.Slide->IsSnake ? "snake" : "ladder");
    }
    if (sink_) sink_->OnMoved(out);
}

void SnakesLocalSource::Skip(int seat) {
    if (!OnTurn(seat) || match_.IsGameOver()) return;
    // The match hands the turn on at once; the next RequestTurn reports the turn it gave.
    passed_ = match_.PassTurn();
    // A refused pass must not stay stored, or the next RequestTurn would take it and return
    // without asking the match.
    if (!passed_->Accepted) {
        passed_.reset();
        return;
    }
    if (sink_) sink_->OnSkipped(seat);
}

void SnakesLocalSource::Leave(int seat) {
    const SSeat* s = SeatAt(seat);
    if (!s || s->State != SPlayerState::ACTIVE) return;
    // Whether the turn was running is read, and the id copied, before match_.Leave changes the
    // match.
    const bool onTurn = OnTurn(seat) && !match_.IsGameOver() && match_.Phase() != SMatchPhase::AwaitTurn;
    const std::string user = s->UserId;
    match_.Leave(user);
    if (sink_) sink_->OnSeatLeft({seat, onTurn});
}

void SnakesLocalSource::EndGame() {
    if (ended_) return;
    // Set before the receivers are called, so a RequestTurn made inside their callbacks cannot
    // report the result again.
    ended_ = true;
    std::vector<gameui::LWinningDataModel> rows;
    for (const SResultRow& r : match_.Results()) {
        gameui::LWinningDataModel row;
        row.UserId = r.UserId;
        row.Name = r.Name;
        row.PicUrl = r.PicUrl;
        row.Pos = r.Pos;
        row.Rank = r.Rank;
        row.WinAmt = r.WinAmt;
        rows.push_back(std::move(row));
    }
    if (observer_) observer_->OnGameEnd(rows);
    if (sink_) sink_->OnGameEnded(rows);
}

}  // namespace pellino::snakes
