/*
 * Runs one Ludo game as a phase machine: BeginTurn or BeginTurnAt sets the player and the number,
 * Roll finds the movable pawns, and Move applies one of them; a call the current phase does not
 * allow returns nullopt and changes nothing. Rolls and moves record events in flags_, which the
 * next BeginTurn consults to see whether the same player goes again. The board state is spread
 * over the seats' pawns, the per-cell occupancy and activePawns_, so a pawn that moves, is
 * captured or leaves must be updated in all of them together.
 */
#include "game/ludo/rules/LudoMatch.h"

#include <algorithm>

#include "game/ludo/rules/LudoBoardLayout.h"

namespace pellino::ludo::rules {

LudoMatch::LudoMatch(std::vector<SeatSetup> seats, RandomFn random, MatchOptions options)
    : layout_(LudoBoardLayout::Classic()), random_(std::move(random)), options_(options) {
    // Seats end up in ascending position, and since the sort is stable, the first of two setups
    // with the same position gets the seat.
    std::stable_sort(seats.begin(), seats.end(), [](const SeatSetup& a, const SeatSetup& b) { return a.Position < b.Position; });
    std::vector<TurnRecord> records;
    for (const auto& s : seats) {
        // Owners are told apart by user id on the cells, so a repeated id (or position) cannot take a seat.
        const bool idTaken = std::any_of(seats_.begin(), seats_.end(), [&](const MatchSeat& m) { return m.UserId == s.UserId; });
        if (s.Position < 0 || s.Position >= SeatCount || FindSeat(s.Position) || idTaken) continue;
        MatchSeat seat;
        seat.Position = s.Position;
        seat.UserId = s.UserId;
        seat.Name = s.Name;
        seat.IsBot = s.IsBot;
        for (int i = 0; i < PawnsPerSeat; ++i) {
            int pos = s.PawnPositions[static_cast<std::size_t>(i)];
            if (pos < HomePosition || pos > TotalPosition) pos = HomePosition;
            seat.Pawns[static_cast<std::size_t>(i)] = PawnState{i, pos, pos == TotalPosition};
        }
        // A seat set up with a rank has already finished. gameWinRank_ takes the highest rank
        // given, so with ranks 1 and 2 present the next finisher gets 3.
        if (s.Rank > 0) {
            seat.State = SeatState::Win;
            seat.Rank = s.Rank;
            gameWinRank_ = std::max(gameWinRank_, s.Rank);
        }
        seats_.push_back(seat);
        records.push_back(TurnRecord{seat.UserId, seat.Position, seat.State == SeatState::Win, false});
    }
    turns_ = TurnOrder(std::move(records));
    for (const auto& seat : seats_)
        for (const auto& pawn : seat.Pawns)
            if (pawn.Position != HomePosition) {
                cells_[layout_.CellIdAt(seat.Position, pawn.Position)].Add(seat.UserId, pawn.Id);
                AddActive(seat.Position, pawn.Id);
            }
    if (options_.MaxPlayer <= 0) options_.MaxPlayer = static_cast<int>(seats_.size());
    // Clamped because 0 would finish a seat on its first move and a value above PawnsPerSeat could
    // not be reached.
    options_.PawnsToFinish = std::clamp(options_.PawnsToFinish, 1, PawnsPerSeat);
}

MatchSeat* LudoMatch::FindSeat(int position) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const MatchSeat& s) { return s.Position == position; });
    return it != seats_.end() ? &*it : nullptr;
}

const MatchSeat* LudoMatch::Seat(int position) const {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const MatchSeat& s) { return s.Position == position; });
    return it != seats_.end() ? &*it : nullptr;
}

const CellInfo* LudoMatch::CellOf(int position, int pathIndex) const {
    return layout_.Cell(layout_.CellIdAt(position, pathIndex));
}

int LudoMatch::ActiveSeatCount() const {
    return static_cast<int>(std::count_if(seats_.begin(), seats_.end(),
                                          [](const MatchSeat& s) { return s.State == SeatState::Active; }));
}

void LudoMatch::AddActive(int seat, int pawnId) {
    // Removing first keeps one entry per pawn and moves it to the end, so the latest mover is last
    // in the list.
    RemoveActive(seat, pawnId);
    activePawns_.emplace_back(seat, pawnId);
}

void LudoMatch::RemoveActive(int seat, int pawnId) {
    std::erase(activePawns_, std::pair<int, int>{seat, pawnId});
}

std::optional<TurnStart> LudoMatch::BeginTurn() {
    if (phase_ == MatchPhase::GameOver) return std::nullopt;
    if (phase_ != MatchPhase::WaitingTurn) return std::nullopt;
    // Normally exactly one player is left at the end; none left (everyone gone) ends the game as well.
    if (ActiveSeatCount() <= 1) {
        phase_ = MatchPhase::GameOver;
        return std::nullopt;
    }
    bool same = false;
    if (current_) {
        const MatchSeat* seat = Seat(*current_);
        const bool finished = !seat || seat->State != SeatState::Active;
        same = flags_.DecideSamePlayer(finished);
    }
    if (!same) {
        // Cleared before the next player starts, so one player's sixes and captures do not carry
        // over to another.
        flags_.Reset();
        const auto next = turns_.Next(current_);
        if (!next) {
            phase_ = MatchPhase::GameOver;
            return std::nullopt;
        }
        current_ = next->Pos;
    }
    const MatchSeat& seat = *Seat(*current_);
    if (options_.WeightedDice) {
        SeatPawnSummary summary;
        for (const auto& p : seat.Pawns) {
            // A won pawn stands at index 56, which is also >= 0, so IsWin is tested first to keep
            // it out of Open.
            if (p.IsWin)
                ++summary.Won;
            else if (p.Position >= 0)
                ++summary.Open;
        }
        // The number is fixed here, before the player rolls, and Roll() without an argument plays
        // it.
        dice_ = diceStats_.GetDiceValue(seat.UserId, summary, random_);
    } else {
        dice_ = std::clamp(random_(1, 7), 1, 6);
    }
    phase_ = MatchPhase::WaitingRoll;
    return TurnStart{*current_, dice_, same};
}

// Takes player and number from the caller instead of turns_ and the dice, in any phase but
// GameOver, and drops a roll or move still pending. A diceNumber of 0 is accepted, but Roll() then
// returns nullopt, so the real number has to come through Roll(int).
std::optional<TurnStart> LudoMatch::BeginTurnAt(int position, int diceNumber) {
    if (phase_ == MatchPhase::GameOver || diceNumber < 0 || diceNumber > 6) return std::nullopt;
    const MatchSeat* seat = Seat(position);
    if (!seat || seat->State != SeatState::Active) return std::nullopt;
    bool same = false;
    // Only a turn that has ended can be followed by a repeat for the same player; otherwise the
    // flags start afresh.
    if (phase_ == MatchPhase::WaitingTurn && current_ == position) same = flags_.DecideSamePlayer(false);
    else flags_.Reset();
    current_ = position;
    dice_ = diceNumber;
    phase_ = MatchPhase::WaitingRoll;
    return TurnStart{position, diceNumber, same};
}

std::optional<RollOutcome> LudoMatch::Roll() { return Roll(dice_); }

std::optional<RollOutcome> LudoMatch::Roll(int dice) {
    if (phase_ != MatchPhase::WaitingRoll || dice < 1 || dice > 6 || !current_) return std::nullopt;
    dice_ = dice;
    RollOutcome out;
    out.Dice = dice;
    if (flags_.OnDiceRolled(dice)) {
        out.ThreeSixes = true;
        phase_ = MatchPhase::WaitingTurn;
        return out;
    }
    const MatchSeat& seat = *Seat(*current_);
    out.Movable = MovablePawns(seat.Pawns, dice);
    flags_.OnMovesSearched(dice, !out.Movable.empty());
    if (out.Movable.empty()) {
        phase_ = MatchPhase::WaitingTurn;
        return out;
    }
    if (IsSingleChoice(seat.Pawns, out.Movable)) out.SingleChoice = out.Movable.front();
    phase_ = MatchPhase::WaitingMove;
    return out;
}

std::optional<MoveOutcome> LudoMatch::Move(int pawnId) {
    if (phase_ != MatchPhase::WaitingMove || !current_ || pawnId < 0 || pawnId >= PawnsPerSeat) return std::nullopt;
    MatchSeat& seat = *FindSeat(*current_);
    PawnState& pawn = seat.Pawns[static_cast<std::size_t>(pawnId)];
    // Tested before the first change, so a refused move leaves the match as it was and the caller
    // can try another pawn.
    if (!IsPawnMovable(pawn, dice_)) return std::nullopt;

    MoveOutcome out;
    out.Seat = seat.Position;
    out.PawnId = pawnId;
    out.From = pawn.Position;
    out.To = TargetPosition(pawn.Position, dice_);
    out.Steps = StepsOfMove(pawn.Position, dice_);
    // Must run while pawn.Position still holds the old index, which names the cell to clear. Pawns
    // at home stand on no cell.
    if (pawn.Position != HomePosition) cells_[layout_.CellIdAt(seat.Position, pawn.Position)].Remove(seat.UserId, pawnId);

    pawn.Position = out.To;
    const CellInfo& cell = *CellOf(seat.Position, out.To);
    out.LandingCellId = cell.Id;
    out.LandingType = cell.Type;
    out.LandedSafe = cell.IsSafe;
    CellOccupancy& occupancy = cells_[cell.Id];
    // The mover is added before captures are looked up: FindInsecurePawns returns nothing for
    // fewer than two pawns, so a lone opponent would otherwise stay.
    occupancy.Add(seat.UserId, pawnId);
    AddActive(seat.Position, pawnId);

    if (cell.Type == CellType::WinBox) {
        out.EnteredWinBox = true;
        flags_.IsPlayerPawnInWinBox = true;
        pawn.IsWin = true;
    }
    // Counted after IsWin is set, so the pawn that has just arrived is included.
    const auto pawnsHome = std::count_if(seat.Pawns.begin(), seat.Pawns.end(), [](const PawnState& p) { return p.IsWin; });
    if (seat.State == SeatState::Active && pawnsHome >= options_.PawnsToFinish) {
        if (TurnRecord* record = turns_.Find(seat.Position)) record->IsWin = true;
        ++gameWinRank_;
        seat.State = SeatState::Win;
        seat.Rank = gameWinRank_;
        out.SeatFinished = true;
        out.Rank = gameWinRank_;
    }

    const auto pawnsHere = occupancy.Pawns();
    // Copied because occupancy.Remove below shifts the entries that the indices and victim refer
    // to.
    const std::vector<CellPawn> onCell(pawnsHere.begin(), pawnsHere.end());
    for (std::size_t idx : FindInsecurePawns(onCell, cell.IsSafe, seat.UserId)) {
        const CellPawn& victim = onCell[idx];
        for (auto& other : seats_) {
            if (other.UserId != victim.OwnerId || other.Position == seat.Position) continue;
            PawnState& vp = other.Pawns[static_cast<std::size_t>(victim.PawnId)];
            // Takes the pawn only if its seat record agrees with the cell. vp.Position is reset
            // after CaptureInfo has stored the index it was captured at.
            if (layout_.CellIdAt(other.Position, vp.Position) != cell.Id) continue;
            out.Captures.push_back(CaptureInfo{other.Position, vp.Id, vp.Position, cell.Id});
            occupancy.Remove(other.UserId, vp.Id);
            RemoveActive(other.Position, vp.Id);
            vp.Position = HomePosition;
            flags_.IsPlayerBite = true;
            break;
        }
    }
    phase_ = MatchPhase::WaitingTurn;
    return out;
}

std::optional<AiChoice> LudoMatch::ChooseComputerPawn() const {
    if (phase_ != MatchPhase::WaitingMove || !current_) return std::nullopt;
    const MatchSeat& seat = *Seat(*current_);
    std::vector<AiPawn> movable;
    for (int id : MovablePawns(seat.Pawns, dice_)) {
        const PawnState& p = seat.Pawns[static_cast<std::size_t>(id)];
        // A pawn at home has no cell, which gives nullptr; it counts as safe, so the flee test
        // passes it over.
        const CellInfo* cell = CellOf(seat.Position, p.Position);
        movable.push_back(AiPawn{id, p.Position, cell ? cell->IsSafe : true});
    }
    const auto opponents = OpponentIndicesFor(seat.Position);
    return ChooseAiPawn(movable, opponents, dice_);
}

std::vector<int> LudoMatch::OpponentIndicesFor(int position) const {
    std::vector<int> cellIds;
    cellIds.reserve(activePawns_.size());
    for (const auto& [seatPos, pawnId] : activePawns_) {
        if (seatPos == position) continue;
        const MatchSeat* other = Seat(seatPos);
        if (!other) continue;
        cellIds.push_back(layout_.CellIdAt(seatPos, other->Pawns[static_cast<std::size_t>(pawnId)].Position));
    }
    return OpponentIndices(layout_, position, cellIds);
}

void LudoMatch::PassTurn() {
    if (phase_ == MatchPhase::GameOver || !current_) return;
    // Drops what this player's rolls and moves have recorded. current_ stays as the point from
    // which the next player is sought.
    flags_.Reset();
    phase_ = MatchPhase::WaitingTurn;
}

void LudoMatch::LeaveSeat(int position) {
    MatchSeat* seat = FindSeat(position);
    if (!seat || seat->State == SeatState::Inactive) return;
    for (auto& pawn : seat->Pawns) {
        // The cell is found from the old index, so it is cleared before the pawn is sent home.
        if (pawn.Position != HomePosition) cells_[layout_.CellIdAt(position, pawn.Position)].Remove(seat->UserId, pawn.Id);
        RemoveActive(position, pawn.Id);
        pawn = PawnState{pawn.Id, HomePosition, false};
    }
    seat->State = SeatState::Inactive;
    if (TurnRecord* record = turns_.Find(position)) record->IsAbsent = true;
    if (phase_ == MatchPhase::GameOver) return;
    if (ActiveSeatCount() <= 1) {
        // Nobody is left to play against: the game is decided now, not at a turn that never comes.
        phase_ = MatchPhase::GameOver;
    } else if (current_ == position) {
        // Only the current player's leaving cuts the turn short; when another seat leaves and play
        // continues, a pending roll or move stays open.
        flags_.Reset();
        phase_ = MatchPhase::WaitingTurn;
    }
}

std::span<const CellPawn> LudoMatch::CellPawns(int cellId) const {
    // A cell no pawn has touched has no entry and gives an empty span. Otherwise the span views
    // the cell's own list, so a later change to that cell can invalidate it.
    auto it = cells_.find(cellId);
    if (it == cells_.end()) return {};
    return it->second.Pawns();
}

std::vector<ResultRow> LudoMatch::Results() const {
    std::vector<RankedSeat> ranked;
    // Seats that left are not passed on, even if they had earned a rank before.
    for (const auto& s : seats_)
        if (s.State != SeatState::Inactive) ranked.push_back(RankedSeat{s.UserId, s.Name, s.Position, s.Rank});
    return BuildResultRows(ranked, options_.MaxPlayer);
}

}  // namespace pellino::ludo::rules
