/*
 * Runs the game by letting each step check phase_, change the seat on turn and set the phase that
 * permits the next step. The dice number is fixed when the turn is given, Roll only judges it, and
 * Move changes the position. A slide found by Move waits in pendingSlide_ until ResolveSlide
 * applies it. Wins and departures are recorded both in seats_ and in the records of turns_, and
 * the two must stay in step.
 */
#include "game/snakes/rules/SnakesMatch.h"

#include <algorithm>
#include <set>

namespace pellino::snakes {

SnakesMatch::SnakesMatch(std::vector<SSeat> seats, SMatchOptions options, pellino::rules::RandomFn random)
    : options_(options), random_(std::move(random)) {
    std::set<std::string> ids;
    std::set<int> positions;
    for (SSeat& s : seats) {
        if (s.Pos < 0 || s.Pos > 3) continue;
        // The first seat to claim a user id or position keeps it. Seats with a position out of
        // range were skipped earlier and claim nothing.
        if (!ids.insert(s.UserId).second || !positions.insert(s.Pos).second) continue;
        seats_.push_back(std::move(s));
    }
    std::stable_sort(seats_.begin(), seats_.end(), [](const SSeat& a, const SSeat& b) { return a.Pos < b.Pos; });
    maxPlayer_ = options_.MaxPlayer > 0 ? options_.MaxPlayer : static_cast<int>(seats_.size());
    // An unknown level leaves a board without snakes or ladders; the game can still be played.
    board_.ApplyLevel(options_.Level);
    std::vector<pellino::rules::TurnRecord> records;
    for (const SSeat& s : seats_) {
        // Continues from ranks already given: if a restored seat holds rank 2, the next finisher
        // gets 3.
        gameWinRank_ = std::max(gameWinRank_, s.Rank);
        records.push_back({s.UserId, s.Pos, s.IsWin, s.State != SPlayerState::ACTIVE});
    }
    turns_ = pellino::rules::TurnOrder(std::move(records));
}

// Flags are only ever raised here, so marking a win cannot undo an earlier absence, or the
// reverse.
void SnakesMatch::MarkTurnRecord(const std::string& userId, bool win, bool absent) {
    const SSeat* seat = FindSeat(userId);
    if (seat == nullptr) return;
    if (pellino::rules::TurnRecord* record = turns_.Find(seat->Pos)) {
        record->IsWin = record->IsWin || win;
        record->IsAbsent = record->IsAbsent || absent;
    }
}

SSeat* SnakesMatch::Seat(const std::string& userId) {
    for (SSeat& s : seats_)
        if (s.UserId == userId) return &s;
    return nullptr;
}

const SSeat* SnakesMatch::FindSeat(const std::string& userId) const {
    for (const SSeat& s : seats_)
        if (s.UserId == userId) return &s;
    return nullptr;
}

bool SnakesMatch::OnTurn(const std::string& userId) const {
    return current_.has_value() && current_->UserId == userId;
}

int SnakesMatch::ActiveSeatCount() const {
    return static_cast<int>(
        std::count_if(seats_.begin(), seats_.end(), [](const SSeat& s) { return s.State == SPlayerState::ACTIVE; }));
}

bool SnakesMatch::AnyPawnWaiting() const {
    return std::any_of(seats_.begin(), seats_.end(),
                       [](const SSeat& s) { return s.State == SPlayerState::ACTIVE && s.Position == -1; });
}

std::optional<int> SnakesMatch::ManageTurnList() {
    const auto next = turns_.Next(current_ ? std::optional<int>(current_->Pos) : std::nullopt);
    if (!next) return std::nullopt;
    // Converts a table position into an index in seats_, which differ when places are empty: with
    // seats at 0 and 3, position 3 is index 1.
    for (int i = 0; i < static_cast<int>(seats_.size()); ++i)
        if (seats_[static_cast<std::size_t>(i)].Pos == next->Pos) return i;
    return std::nullopt;
}

STurnStep SnakesMatch::NextTurn() { return GiveTurn(false); }

STurnStep SnakesMatch::PassTurn() { return GiveTurn(true); }

STurnStep SnakesMatch::GiveTurn(bool forceAdvance) {
    STurnStep step;
    if (phase_ == SMatchPhase::GameOver) {
        step.Accepted = true;
        step.GameOver = true;
        return step;
    }
    // AwaitRoll is not refused, so PassTurn can skip a seat that has not rolled yet.
    if (phase_ == SMatchPhase::AwaitMove || phase_ == SMatchPhase::AwaitSlide) return step;
    step.Accepted = true;
    if (ActiveSeatCount() <= 1) {
        phase_ = SMatchPhase::GameOver;
        current_.reset();
        step.GameOver = true;
        return step;
    }
    // The seat is looked up afresh because it may have left or finished since its turn began. The
    // count limit is what ends a run of sixes: on the third, Roll returns early with isPlayerGet6_
    // still true from the second.
    const SSeat* onTurn = current_ ? FindSeat(current_->UserId) : nullptr;
    const bool again = !forceAdvance && onTurn != nullptr && onTurn->State == SPlayerState::ACTIVE &&
                       isPlayerGet6_ && !current_->IsWin && player6Count_ < Player6MaxLimit;
    if (!again) {
        const std::optional<int> next = ManageTurnList();
        if (!next) {
            phase_ = SMatchPhase::GameOver;
            current_.reset();
            step.GameOver = true;
            return step;
        }
        const SSeat& s = seats_[*next];
        current_ = STurn{s.UserId, s.Pos, s.IsWin, 0};
        // Reset only for a new turn, since an extra roll must carry the count of sixes forward.
        player6Count_ = 0;
        isPlayerGet6_ = false;
    }
    step.SameSeat = again;
    // Drawn after the seat is settled, because the weighting depends on whether that seat's pawn
    // is on the board.
    current_->DiceNumber = GetDiceValue(current_->UserId);
    pendingSlide_.reset();
    phase_ = SMatchPhase::AwaitRoll;
    step.Turn = *current_;
    return step;
}

STurnStep SnakesMatch::BeginTurnAt(const std::string& userId, int diceNumber) {
    STurnStep step;
    const SSeat* seat = FindSeat(userId);
    if (phase_ == SMatchPhase::GameOver || diceNumber < 0 || diceNumber > 6 || seat == nullptr ||
        seat->State != SPlayerState::ACTIVE)
        return step;
    // Only AwaitTurn counts as a completed turn. Naming the same seat again while a roll, move or
    // slide is pending starts its six count afresh.
    const bool same = phase_ == SMatchPhase::AwaitTurn && current_ && current_->UserId == userId;
    if (!same) {
        player6Count_ = 0;
        isPlayerGet6_ = false;
    }
    current_ = STurn{seat->UserId, seat->Pos, seat->IsWin, diceNumber};
    pendingSlide_.reset();
    phase_ = SMatchPhase::AwaitRoll;
    step.Accepted = true;
    step.SameSeat = same;
    step.Turn = *current_;
    return step;
}

int SnakesMatch::GetDiceValue(const std::string& userId) {
    // The upper bound is exclusive, so this gives 1..6.
    if (!options_.WeightedDice) return random_(1, 7);
    const SSeat* seat = FindSeat(userId);
    const bool inPlay = seat != nullptr && seat->Position != -1 && !seat->IsWin;
    return SDiceWeighting::GetDiceValue(diceStats_.For(userId), inPlay, random_);
}

bool SnakesMatch::SetTurnDice(int diceNumber) {
    if (phase_ != SMatchPhase::AwaitRoll || diceNumber < 1 || diceNumber > 6) return false;
    // current_ always holds a value here, as AwaitRoll is entered only after it has been set.
    current_->DiceNumber = diceNumber;
    return true;
}

SRollStep SnakesMatch::Roll(const std::string& userId) {
    SRollStep step;
    if (phase_ != SMatchPhase::AwaitRoll || !OnTurn(userId)) return step;
    SSeat* seat = Seat(userId);
    if (seat == nullptr) return step;
    const int d = current_->DiceNumber;
    step.DiceNumber = d;
    step.From = seat->Position;
    if (d == 6) {
        ++player6Count_;
    } else {
        player6Count_ = 0;
        isPlayerGet6_ = false;
    }
    // Set before the outcome is known, so a forfeit or unusable roll leaves the turn ready to
    // pass. Only a usable roll changes it to AwaitMove below.
    phase_ = SMatchPhase::AwaitTurn;
    // Tested before any movement, so a third six is lost even if the pawn could have used it.
    if (player6Count_ >= Player6MaxLimit) {
        step.Kind = SRollKind::ThirdSixForfeit;
        return step;
    }
    bool movable = false;
    // From index 95 a 4 reaches 99 and is playable, while a 5 is not.
    if (!seat->IsWin) {
        if (seat->Position == -1)
            movable = d == 6;  // only a six brings the pawn onto the board
        else
            movable = TotalPosition - seat->Position >= d;  // exact finish, never past cell 100
    }
    if (!movable) {
        // The flag may still be true from the previous six, which would wrongly earn another roll.
        if (d == 6) isPlayerGet6_ = false;  // an unusable six gives no extra roll
        step.Kind = SRollKind::NoMove;
        return step;
    }
    if (d == 6) isPlayerGet6_ = true;
    step.Kind = SRollKind::Move;
    step.To = seat->Position == -1 ? 0 : seat->Position + d;
    phase_ = SMatchPhase::AwaitMove;
    return step;
}

SMoveStep SnakesMatch::Move(const std::string& userId) {
    SMoveStep step;
    if (phase_ != SMatchPhase::AwaitMove || !OnTurn(userId)) return step;
    SSeat* seat = Seat(userId);
    if (seat == nullptr) return step;
    step.Accepted = true;
    step.From = seat->Position;
    // Must be read before Position is overwritten, as it also decides the landing cell.
    step.Entered = seat->Position == -1;
    // Entering always lands on cell 1, whatever the six would otherwise reach.
    step.To = step.Entered ? 0 : std::min(seat->Position + current_->DiceNumber, TotalPosition);
    seat->Position = step.To;
    phase_ = SMatchPhase::AwaitTurn;
    // This is the only place a finish is detected. A ladder ending on cell 100 would not count as
    // one, and the tables' ladders stop at 99 or lower.
    if (board_.Cell(step.To).Type == SCellType::WinBox) {
        seat->IsWin = true;
        current_->IsWin = true;
        ++gameWinRank_;
        // Sets the seat to WIN and marks its turn record, which takes it out of the active count
        // and may end the game at the next NextTurn.
        SetWinRank(userId, gameWinRank_);
        step.Finished = true;
        step.Rank = gameWinRank_;
    }
    step.Slide = board_.SlideAt(step.To);
    if (step.Slide.Kind != SSlideKind::None) {
        pendingSlide_ = step.Slide;
        phase_ = SMatchPhase::AwaitSlide;
    }
    return step;
}

SSlideStep SnakesMatch::ResolveSlide(const std::string& userId) {
    SSlideStep step;
    if (phase_ != SMatchPhase::AwaitSlide || !OnTurn(userId) || !pendingSlide_) return step;
    SSeat* seat = Seat(userId);
    if (seat == nullptr) return step;
    step.Accepted = true;
    step.Slide = *pendingSlide_;
    seat->Position = pendingSlide_->ToPos;
    step.Position = seat->Position;
    // Cleared along with the phase change, so the same slide cannot be applied twice.
    pendingSlide_.reset();
    phase_ = SMatchPhase::AwaitTurn;
    return step;
}

// The seat stays in seats_ as INACTIVE, and current_ is kept so the search for the next turn still
// starts from its position. A seat that has already finished is refused and so keeps its result
// row.
bool SnakesMatch::Leave(const std::string& userId) {
    SSeat* seat = Seat(userId);
    if (seat == nullptr || seat->State != SPlayerState::ACTIVE) return false;
    seat->State = SPlayerState::INACTIVE;
    MarkTurnRecord(userId, false, true);
    if (OnTurn(userId) && phase_ != SMatchPhase::GameOver) {
        // Whatever the seat had pending is dropped; NextTurn moves on.
        pendingSlide_.reset();
        phase_ = SMatchPhase::AwaitTurn;
    }
    return true;
}

bool SnakesMatch::SetWinRank(const std::string& userId, int rank) {
    if (rank == 0) return false;
    SSeat* seat = Seat(userId);
    if (seat == nullptr) return false;
    seat->State = SPlayerState::WIN;
    seat->Rank = rank;
    seat->IsWin = true;
    MarkTurnRecord(userId, true, false);
    // Raising the shared counter keeps later finishers behind a rank given from outside.
    gameWinRank_ = std::max(gameWinRank_, rank);
    return true;
}

// Writes the position only: no snake, ladder or finish is looked for, even at 99.
bool SnakesMatch::SetPawnPosition(const std::string& userId, int position) {
    SSeat* seat = Seat(userId);
    if (seat == nullptr || position < -1 || position > TotalPosition) return false;
    seat->Position = position;
    return true;
}

// At a table for four with ranks 1, 2 and none, the rows show 1, 2 and 4. Equal ranks keep table
// order because seats_ is sorted by position.
std::vector<SResultRow> SnakesMatch::Results() const {
    std::vector<SResultRow> rows;
    for (const SSeat& s : seats_)
        if (s.State != SPlayerState::INACTIVE) rows.push_back({s.UserId, s.Name, s.PicUrl, s.Pos, s.Rank != 0 ? s.Rank : maxPlayer_, 0.0});
    std::stable_sort(rows.begin(), rows.end(), [](const SResultRow& a, const SResultRow& b) { return a.Rank < b.Rank; });
    return rows;
}

}  // namespace pellino::snakes
