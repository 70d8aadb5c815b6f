/*
 * Applies the server's turns, rolls and moves to a mirror match as they arrive, and queues the
 * outcomes for the screen, so the mirror can be ahead of what is shown. RequestTurn frees the
 * screen and releases outcomes up to the next one that keeps it busy. When a message does not fit
 * the mirror, nothing is queued for it, and rolls and moves are ignored until OnServerSync
 * rebuilds the match. SetPlayers has to supply the seats first, because turns, rolls and moves of
 * a user without a seat are dropped.
 */
#include "game/snakes/SnakesRoomSource.h"

#include "game/snakes/SnakesLocalSource.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace pellino::snakes {

namespace {
// The mirror never draws a number: the server fixes every one.
int NoDraw(int lo, int) { return lo; }

// Weighting is switched off because the mirror takes its numbers from the server's messages.
SMatchOptions MirrorOptions(int level, int maxPlayer) {
    SMatchOptions o;
    o.Level = level;
    o.MaxPlayer = maxPlayer;
    o.WeightedDice = false;
    return o;
}
}  // namespace

SnakesRoomSource::SnakesRoomSource(table::RoomRequests* room, std::string ownUserId, std::function<double()> clock)
    : room_(room), own_(std::move(ownUserId)), clock_(std::move(clock)), match_({}, MirrorOptions(0, 0), NoDraw) {}

void SnakesRoomSource::SetPlayers(const std::vector<app::LPlayerData>& players, const app::TableInfoModel& table) {
    options_ = MirrorOptions(table.Level, table.MaxPlayer);
    // The seats as they are now overtake whatever was still waiting to be shown.
    queue_.clear();
    busy_ = false;
    // A seat that plays or has finished means the game is running (a player who comes back).
    for (const auto& d : players)
        if (d.state == app::PlayerState::ACTIVE || d.state == app::PlayerState::WIN || d.WinRank > 0) started_ = true;
    seats_.clear();
    info_.clear();
    for (const auto& d : players) {
        if (d.Pos < 0 || d.Pos > 3) continue;
        SSeat seat = SeatFromRecord(d);
        // Before the start, an INACTIVE record without a rank still counts as a seat that plays;
        // once started_ is true the same record is a seat out of play.
        if (d.WinRank > 0 || d.state == app::PlayerState::WIN) seat.State = SPlayerState::WIN;
        else if (d.state == app::PlayerState::ACTIVE || !started_) seat.State = SPlayerState::ACTIVE;
        else seat.State = SPlayerState::INACTIVE;  // left the running game
        // Positions are forced into the range from -1, the start area, to TotalPosition, the
        // finish.
        if (d.state != app::PlayerState::INACTIVE && !d.PawnData.empty())
            seat.Position = std::clamp(d.PawnData.front().Position, -1, SnakesMatch::TotalPosition);
        seat.IsWin = seat.State == SPlayerState::WIN || seat.Position == SnakesMatch::TotalPosition;
        info_.push_back({seat.Pos, seat.UserId, seat.Name, seat.IsBot, app::PinColor::red});
        seats_.push_back(std::move(seat));
    }
    std::stable_sort(info_.begin(), info_.end(), [](const auto& a, const auto& b) { return a.Pos < b.Pos; });
    Rebuild();
}

// Makes a new match from seats_, which drops the running turn; rollSent_ belongs to that turn and
// is cleared with it.
void SnakesRoomSource::Rebuild() {
    match_ = SnakesMatch(seats_, options_, NoDraw);
    rollSent_ = false;
}

int SnakesRoomSource::SeatOf(const std::string& userId) const {
    const SSeat* s = match_.FindSeat(userId);
    return s ? s->Pos : -1;
}

// An empty own id is not looked up, so it cannot match a seat whose record had no id.
std::optional<int> SnakesRoomSource::OwnSeat() const {
    const int pos = own_.empty() ? -1 : SeatOf(own_);
    return pos < 0 ? std::nullopt : std::optional<int>(pos);
}

// resyncs_ counts every disagreement, but the room is asked only once until OnServerSync clears
// awaitSync_.
void SnakesRoomSource::AskResync(const std::string& why) {
    spdlog::warn("SnakesRoomSource::{}; asking the room for the board", why);
    ++resyncs_;
    if (awaitSync_) return;  // one request until the board arrives
    awaitSync_ = true;
    if (room_) room_->OnApplicationForground();
}

void SnakesRoomSource::Push(Outcome outcome) {
    queue_.push_back(std::move(outcome));
    Pump();
}

// A turn leaves busy_ unset, so the loop goes on, while a roll, a move or the result stops it.
// With roll, move and turn queued, the roll is shown at once, the move after one RequestTurn and
// the turn after a second.
void SnakesRoomSource::Pump() {
    while (!busy_ && !queue_.empty()) {
        Outcome next = std::move(queue_.front());
        // The outcome leaves the queue, and busy_ is set, before the receivers are called: a
        // callback may call RequestTurn and enter Pump again, and must neither meet the same
        // outcome twice nor have its cleared busy_ set again.
        queue_.pop_front();
        if (auto* t = std::get_if<TimedTurn>(&next)) {
            table::TurnStarted turn = t->Turn;
            // The clock ran while earlier outcomes were shown.
            const int waited = static_cast<int>(std::floor(std::max(0.0, Now() - t->ReceivedAt)));
            // Only whole seconds are taken off: 15 seconds received at 100.0 and shown at 103.7
            // have waited 3 and leave 12.
            turn.RemainingTime = std::max(0, turn.RemainingTime - waited);
            if (observer_) observer_->OnTurn(turn.Seat, turn.DiceNumber);
            if (sink_) sink_->OnTurnStarted(turn);
        } else if (auto* r = std::get_if<table::RollResult>(&next)) {
            busy_ = true;
            if (observer_) observer_->OnRoll(r->Seat, r->Dice);
            if (sink_) sink_->OnRolled(*r);
        } else if (auto* m = std::get_if<table::MoveResult>(&next)) {
            busy_ = true;
            if (observer_) {
                observer_->OnMove(m->Seat, 0, m->From, m->To);
                if (m->Rank > 0) observer_->OnRank(m->Seat, m->Rank);
                if (m->Slide) observer_->OnSlide(m->Seat, m->Slide->From, m->Slide->To, m->Slide->IsSnake ? "snake" : "ladder");
            }
            if (sink_) sink_->OnMoved(*m);
        } else if (auto* e = std::get_if<Result>(&next)) {
            busy_ = true;
            if (observer_) observer_->OnGameEnd(e->Rows);
            if (sink_) sink_->OnGameEnded(e->Rows);
        }
    }
}

void SnakesRoomSource::OnServerTurn(const table::LTurnModel& turn) {
    if (ended_) return;
    const int seat = SeatOf(turn.UserId);
    if (seat < 0) return;  // a user without a seat here
    const STurnStep step = match_.BeginTurnAt(turn.UserId, turn.DiceNumber);
    if (!step.Accepted) {
        // A turn for a seat the mirror has out of play (finished, left): the board is not the server's.
        AskResync("a turn for a seat that does not play");
        return;
    }
    rollSent_ = false;
    table::TurnStarted out{seat, turn.UserId, turn.DiceNumber, step.SameSeat};
    out.Timed = true;
    out.TotalTime = turn.TableActionTime;
    out.RemainingTime = turn.ActionTime;
    Push(TimedTurn{out, Now()});
}

void SnakesRoomSource::OnServerDiceNumber(const std::string& userId, int diceNumber) {
    if (match_.CurrentTurn() && match_.CurrentTurn()->UserId == userId) match_.SetTurnDice(diceNumber);
}

void SnakesRoomSource::OnServerRoll(const table::DiceRollData& roll) {
    if (ended_ || awaitSync_) return;
    const int seat = SeatOf(roll.UserId);
    if (seat < 0) return;
    // The checks run left to right, so SetTurnDice is reached only when this user has the turn and
    // a roll is due; its refusal counts as a disagreement too.
    if (!match_.CurrentTurn() || match_.CurrentTurn()->UserId != roll.UserId ||
        match_.Phase() != SMatchPhase::AwaitRoll || !match_.SetTurnDice(roll.DiceNumber)) {
        AskResync("a roll the mirror did not expect");
        return;
    }
    const SRollStep step = match_.Roll(roll.UserId);
    if (step.Kind == SRollKind::Refused) {
        AskResync("a roll the mirror refused");
        return;
    }
    table::RollResult out{seat, step.DiceNumber, step.Kind == SRollKind::ThirdSixForfeit, {}, false};
    if (step.Kind == SRollKind::Move) out.Movable.push_back(0);
    Push(out);
}

bool SnakesRoomSource::OnServerMove(const table::PawnClickData& move) {
    if (ended_ || awaitSync_) return false;
    const int seat = SeatOf(move.UserId);
    if (seat < 0) return false;
    if (match_.Phase() != SMatchPhase::AwaitMove || !match_.CurrentTurn() ||
        match_.CurrentTurn()->UserId != move.UserId) {
        AskResync("a move the mirror had no roll for");
        return false;
    }
    const SSeat* before = match_.FindSeat(move.UserId);
    const int from = before ? before->Position : -1;
    // Leaving the start area reaches cell 0 whatever the number; from cell 10 a 4 must reach cell
    // 14. Both ends are compared before Move, so a disagreement leaves the pawn where it was.
    const int expectedTo = from == -1 ? 0 : from + match_.CurrentTurn()->DiceNumber;
    if (move.FromPos != from || move.ToPos != expectedTo) {
        AskResync("a move from " + std::to_string(move.FromPos) + " to " + std::to_string(move.ToPos) +
                  " where the mirror has " + std::to_string(from) + " to " + std::to_string(expectedTo));
        return false;
    }
    const SMoveStep step = match_.Move(move.UserId);
    if (!step.Accepted) {
        AskResync("a move the mirror refused");
        return false;
    }
    table::MoveResult out;
    out.Seat = seat;
    out.PawnId = 0;
    out.From = step.From;
    out.To = step.To;
    out.EnteredWinBox = step.Finished;
    out.Rank = step.Finished ? step.Rank : 0;
    if (step.Slide.Kind != SSlideKind::None) {
        const SSlideStep slide = match_.ResolveSlide(move.UserId);
        if (slide.Accepted) out.Slide = table::SlideResult{slide.Slide.Kind == SSlideKind::Snake, step.To, slide.Position};
    }
    Push(out);
    return true;
}

void SnakesRoomSource::OnServerSync(const std::vector<table::SyncGameDataModel>& list) {
    // What was still waiting to be shown is overtaken by the board as it is now.
    queue_.clear();
    busy_ = false;
    awaitSync_ = false;
    // The match's seats have followed the play since seats_ was filled, so they are the base and
    // only positions are overwritten. A record without pawn data leaves its seat where the mirror
    // had it.
    if (!match_.Seats().empty()) seats_ = match_.Seats();
    for (const auto& record : list) {
        if (record.PawnData.empty()) continue;
        for (SSeat& s : seats_)
            if (s.UserId == record.UserId) s.Position = std::clamp(record.PawnData.front().Position, -1, SnakesMatch::TotalPosition);
    }
    Rebuild();
}

void SnakesRoomSource::OnServerResult(const std::vector<gameui::LWinningDataModel>& rows) {
    if (ended_) return;
    // Set on arrival, not on display: later turns, rolls and moves are ignored, and IsGameOver is
    // true, while the rows still wait in the queue.
    ended_ = true;
    Push(Result{rows});
}

void SnakesRoomSource::Start() {
    started_ = true;
    // Every seated player begins at the start area.
    for (SSeat& s : seats_)
        if (s.State != SPlayerState::WIN) s.State = SPlayerState::ACTIVE;
    Rebuild();
    if (observer_) observer_->OnGameStart(info_);
}

void SnakesRoomSource::RequestTurn() {
    busy_ = false;
    Pump();
}

void SnakesRoomSource::Roll(int seat, int) {
    // Only the device's own seat rolls here, once per turn, with the number the turn carried.
    const auto own = OwnSeat();
    if (!own || *own != seat || rollSent_ || !match_.CurrentTurn() || match_.CurrentTurn()->Pos != seat ||
        match_.Phase() != SMatchPhase::AwaitRoll)
        return;
    // The mirror stays in AwaitRoll until OnServerRoll arrives, so this flag is what stops a
    // second press from sending again. It is set before the room is called.
    rollSent_ = true;
    if (room_) room_->OnDiceRoll(match_.CurrentTurn()->DiceNumber);
}

void SnakesRoomSource::Leave(int seat) {
    const SSeat* s = nullptr;
    for (const SSeat& x : match_.Seats())
        if (x.Pos == seat) s = &x;
    if (!s || s->State != SPlayerState::ACTIVE) return;
    // Read before match_.Leave, which may change the turn; the id is copied for the same reason.
    const bool onTurn = match_.CurrentTurn() && match_.CurrentTurn()->Pos == seat;
    const std::string user = s->UserId;
    match_.Leave(user);
    for (SSeat& x : seats_)
        if (x.UserId == user) x.State = SPlayerState::INACTIVE;
    if (sink_) sink_->OnSeatLeft({seat, onTurn});
}

}  // namespace pellino::snakes
