/*
 * Turns what the game server reports into turn outcomes for the table, using a LudoMatch as a
 * local mirror. The handlers for turns, rolls and moves look up the seat by user id, drive the
 * mirror through BeginTurnAt, Roll and Move, and report to observer_ and sink_; a step the mirror
 * refuses leads to AskResync, and OnServerSync later rebuilds the mirror. Roll and Move go the
 * other way: they only send the device's request to the room, and the mirror changes when the
 * server's answer arrives. SetPlayers has to run before Start, which hands out the seat list made
 * there.
 */
#include "game/ludo/LudoRoomSource.h"

#include "game/ludo/LudoLocalSource.h"

#include <algorithm>
#include <memory>

#include <spdlog/spdlog.h>

#include "game/ludo/rules/MoveRules.h"

namespace pellino::ludo {

namespace {
constexpr const char* kLog = "LudoRoomSource";

// The mirror never draws a number: every number comes from the server.
pellino::rules::RandomFn NoDraw() {
    return [](int lo, int) { return lo; };
}

// CLASSIC, like a value without a case, reaches the last return, so the player must bring home
// every pawn of the seat.
int PawnsToFinish(app::GameMode mode) {
    switch (mode) {
        case app::GameMode::QUICK: return 1;
        case app::GameMode::TWOGOTI: return 2;
        case app::GameMode::CLASSIC: break;
    }
    return rules::PawnsPerSeat;
}
}  // namespace

// The match is built here without seats so that the handlers can use match_ before SetPlayers
// runs. It reads options_, which is ready because the class declares it before match_.
LudoRoomSource::LudoRoomSource(table::RoomRequests* room, std::string ownUserId)
    : room_(room), own_(std::move(ownUserId)), match_(std::make_unique<rules::LudoMatch>(std::vector<rules::SeatSetup>{}, NoDraw(), options_)) {}

// Gives -1 for an id without a seat. The empty id is turned away first because SetPlayers stores a
// missing user id as an empty string, which would otherwise match.
int LudoRoomSource::SeatOf(const std::string& userId) const {
    if (userId.empty()) return -1;
    for (const auto& s : seats_)
        if (s.UserId == userId) return s.Position;
    return -1;
}

std::optional<int> LudoRoomSource::OwnSeat() const {
    const int seat = SeatOf(own_);
    return seat >= 0 ? std::optional<int>(seat) : std::nullopt;
}

// Replaces the whole match, so a turn in progress is lost and a reference taken earlier from
// Match() no longer holds.
void LudoRoomSource::Rebuild() { match_ = std::make_unique<rules::LudoMatch>(seats_, NoDraw(), options_); }

// Leaves the mirror as it is until the sync arrives. The count goes up even when no room is set.
void LudoRoomSource::AskResync(const char* why) {
    spdlog::warn("{}::the table's game and the server's differ ({}); asking for the whole table again", kLog, why);
    ++resyncs_;
    if (room_) room_->OnApplicationForground();
}

void LudoRoomSource::SetPlayers(const std::vector<app::LPlayerData>& players, const app::TableInfoModel& table) {
    options_ = {};
    options_.MaxPlayer = table.MaxPlayer;
    options_.WeightedDice = false;
    options_.PawnsToFinish = PawnsToFinish(table.gameMode);
    seats_.clear();
    info_.clear();
    for (const auto& d : players) {
        if (d.Pos < 0 || d.Pos >= rules::SeatCount) continue;
        rules::SeatSetup setup;
        setup.Position = d.Pos;
        setup.UserId = d.UserId.value_or("");
        setup.Name = d.Name.value_or("");
        setup.IsBot = d.IsBot;
        // A record in another state keeps the pawn positions that SeatSetup starts with.
        if (d.state == app::PlayerState::ACTIVE)
            for (const auto& pawn : d.PawnData)
                if (pawn.Index >= 0 && pawn.Index < rules::PawnsPerSeat)
                    setup.PawnPositions[static_cast<std::size_t>(pawn.Index)] = pawn.Position;
        setup.Rank = d.WinRank;
        seats_.push_back(std::move(setup));
    }
    std::stable_sort(seats_.begin(), seats_.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
    // Filled after the sort, so that info_ lists the seats in the same order as seats_.
    for (const auto& s : seats_) info_.push_back({s.Position, s.UserId, s.Name, s.IsBot, app::PinColor::red});
    Rebuild();
    ended_ = false;
}

void LudoRoomSource::Start() {
    if (observer_) observer_->OnGameStart(info_);
}

void LudoRoomSource::OnServerTurn(const LTurnModel& turn) {
    const int seat = SeatOf(turn.UserId);
    if (seat < 0 || ended_) return;
    const auto begun = match_->BeginTurnAt(seat, turn.DiceNumber);
    // After a refusal begun is empty: the turn is still reported, with SameSeat false.
    if (!begun) AskResync("a turn for a seat that does not play");
    turnDice_ = turn.DiceNumber;
    // Opens the device's one roll for this turn; Roll() closes it again.
    rollSent_ = false;
    if (observer_) observer_->OnTurn(seat, turn.DiceNumber);
    if (!sink_) return;
    table::TurnStarted out;
    out.Seat = seat;
    out.UserId = turn.UserId;
    out.DiceNumber = turn.DiceNumber;
    out.SameSeat = begun && begun->SamePlayer;
    out.Timed = true;
    out.TotalTime = turn.TableActionTime;
    out.RemainingTime = turn.ActionTime;
    sink_->OnTurnStarted(out);
}

void LudoRoomSource::OnServerRoll(const DiceRollData& roll) {
    const int seat = SeatOf(roll.UserId);
    if (seat < 0 || ended_) return;
    // A roll for a turn the mirror did not see (it came before this screen listened) starts it here.
    if (match_->CurrentSeat() != seat || match_->Phase() != rules::MatchPhase::WaitingRoll)
        match_->BeginTurnAt(seat, roll.DiceNumber);
    table::RollResult out;
    out.Seat = seat;
    out.Dice = roll.DiceNumber;
    // Only a roll the mirror accepts fills in the movable pawns and the choice; after a refusal
    // the seat and the number are reported alone.
    if (const auto ruled = match_->Roll(roll.DiceNumber)) {
        out.ThreeSixes = ruled->ThreeSixes;
        out.Movable = ruled->Movable;
        out.AwaitsChoice = !out.Movable.empty() && SeatOf(own_) == seat;
    } else {
        AskResync("a roll the table cannot take");
    }
    if (observer_) observer_->OnRoll(seat, roll.DiceNumber);
    if (sink_) sink_->OnRolled(out);
}

void LudoRoomSource::OnSelectionTimer(const table::PawnSelectenTimeDataModel& data) {
    const int seat = SeatOf(data.UserId);
    if (seat < 0 || ended_ || !data.IsJoiner) return;
    // When the mirror already waits for this choice, starting the turn again would throw that
    // state away.
    if (match_->CurrentSeat() == seat && match_->Phase() == rules::MatchPhase::WaitingMove) return;
    // Back at a table whose roll is already made: the mirror takes that turn and that roll.
    turnDice_ = data.DiceNumber;
    // Keeps Roll() from sending a second roll for this turn.
    rollSent_ = true;
    // The turn has to begin before the roll can be taken, and || skips the roll when the turn is
    // refused.
    if (!match_->BeginTurnAt(seat, data.DiceNumber) || !match_->Roll(data.DiceNumber))
        AskResync("a pending roll the table cannot take");
}

bool LudoRoomSource::OnServerMove(const PawnClickData& move) {
    const int seat = SeatOf(move.UserId);
    if (seat < 0 || ended_) return false;
    const rules::MatchSeat* ruled = match_->Seat(seat);
    const bool waiting = match_->CurrentSeat() == seat && match_->Phase() == rules::MatchPhase::WaitingMove;
    // The null and range tests must come before ruled->Pawns is indexed below.
    if (!ruled || !waiting || move.Index < 0 || move.Index >= rules::PawnsPerSeat) {
        AskResync("a move out of the table's turn");
        return false;
    }
    const rules::PawnState& pawn = ruled->Pawns[static_cast<std::size_t>(move.Index)];
    const int dice = match_->PendingDice();
    // Compared before match_->Move runs, so a disagreement leaves the mirror untouched.
    if (!rules::IsPawnMovable(pawn, dice) || rules::TargetPosition(pawn.Position, dice) != move.ToPos) {
        AskResync("a move to another cell");
        return false;
    }
    const auto made = match_->Move(move.Index);
    if (!made) {
        AskResync("a move the rules refuse");
        return false;
    }
    ReportMove(seat, *made, observer_, sink_);
    return true;
}

void LudoRoomSource::OnServerSkip(const table::TurnSkipDataModel& skip) {
    const int seat = SeatOf(skip.UserId);
    if (seat < 0 || ended_) return;
    // The mirror's turn stays as it is: after a roll the server may still move a pawn for the seat,
    // and the next turn starts afresh when it comes.
    if (sink_) sink_->OnSkipped(seat);
}

void LudoRoomSource::OnServerSync(const std::vector<table::SyncGameDataModel>& list) {
    if (list.empty()) return;
    // Ranks and departures stay as the mirror knows them; the positions are the server's.
    std::erase_if(seats_, [&](const rules::SeatSetup& s) {
        const rules::MatchSeat* m = match_->Seat(s.Position);
        return m && m->State == rules::SeatState::Inactive;
    });
    // Ranks are copied out before Rebuild, which discards the match that holds them.
    for (auto& s : seats_)
        if (const rules::MatchSeat* m = match_->Seat(s.Position)) s.Rank = m->Rank;
    for (const auto& record : list) {
        auto it = std::find_if(seats_.begin(), seats_.end(), [&](const auto& s) { return !s.UserId.empty() && s.UserId == record.UserId; });
        if (it == seats_.end()) continue;
        for (const auto& pawn : record.PawnData)
            if (pawn.Index >= 0 && pawn.Index < rules::PawnsPerSeat)
                it->PawnPositions[static_cast<std::size_t>(pawn.Index)] = pawn.Position;
    }
    Rebuild();
}

void LudoRoomSource::OnServerResult(const std::vector<LWinningDataModel>& rows) {
    if (ended_) return;
    // Set before the observer is told, so IsGameOver() is already true inside OnGameEnd and a
    // second result is ignored.
    ended_ = true;
    if (observer_) observer_->OnGameEnd(rows);
}

void LudoRoomSource::Roll(int seat, int) {
    // Only the device's own roll is the device's to report, once a turn, with the number the turn carried.
    if (seat != SeatOf(own_) || rollSent_ || ended_) return;
    // Set before the room is called, so a Roll() raised from within that call is turned away.
    rollSent_ = true;
    if (room_) room_->OnDiceRoll(turnDice_);
    else spdlog::error("{}::OnDiceRoll without a room", kLog);
}

// Does not move the pawn in the mirror: OnServerMove does that, and needs the mirror still in
// WaitingMove when the answer comes.
void LudoRoomSource::Move(int seat, int pawnId) {
    if (seat != SeatOf(own_) || ended_) return;
    if (match_->CurrentSeat() != seat || match_->Phase() != rules::MatchPhase::WaitingMove) return;
    if (room_) room_->OnPawnClick(pawnId, match_->PendingDice());
    else spdlog::error("{}::OnPawnClick without a room", kLog);
}

void LudoRoomSource::Leave(int seat) {
    const rules::MatchSeat* s = match_->Seat(seat);
    if (!s || s->State == rules::SeatState::Inactive) return;
    // Read before LeaveSeat, which may change the current seat or the phase.
    const bool onTurn = match_->CurrentSeat() == seat && match_->Phase() != rules::MatchPhase::WaitingTurn;
    match_->LeaveSeat(seat);
    if (sink_) sink_->OnSeatLeft({seat, onTurn});
}

std::optional<int> LudoRoomSource::SuggestMove(int seat) const {
    if (match_->CurrentSeat() != seat || match_->Phase() != rules::MatchPhase::WaitingMove) return std::nullopt;
    if (const auto choice = match_->ChooseComputerPawn()) return choice->PawnId;
    return std::nullopt;
}

}  // namespace pellino::ludo
