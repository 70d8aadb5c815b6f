/*
 * Runs a Snakes and Ladders game by turning the hooks of GameTable into calls on a SnakesMatch.
 * One accepted roll is carried through in a single Play call: the roll, the pawn's walk, a snake
 * or ladder and the next turn, so no pawn choice is ever awaited. NextTurn either announces the
 * turn the match gives or finishes the game. Seat queries go through SeatAtPos and also work
 * before StartMatch; NextTurn and SendRunningTurn need the match to exist.
 */
#include "games/SnakesTable.h"

#include <spdlog/spdlog.h>

namespace pellino::server::games {

namespace sn = snakes;

SnakesTable::SnakesTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now)
    : GameTable(std::move(settings), store, std::move(random), std::move(send), now) {}

void SnakesTable::StartMatch(std::int64_t now) {
    (void)now;
    std::vector<sn::SSeat> seats;
    for (const auto& s : Seats()) {
        sn::SSeat seat;
        // Must be the same text that Play builds from the user key, because the match is told who
        // rolls and moves by this id.
        seat.UserId = std::to_string(s.Player.User);
        seat.Name = s.Player.Name;
        seat.PicUrl = s.Player.PicUrl;
        seat.Pos = s.Pos;
        seats.push_back(seat);
    }
    sn::SMatchOptions options;
    options.Level = settings_.Level;
    options.MaxPlayer = static_cast<int>(Seats().size());
    options.WeightedDice = false;  // a fair die at a table played for chips
    match_ = std::make_unique<sn::SnakesMatch>(std::move(seats), options, Random());
}

// Searches by Pos instead of indexing, since a seat's place in the list need not equal its
// position. Gives null before the start and for a position nobody holds.
const sn::SSeat* SnakesTable::SeatAtPos(int pos) const {
    if (!match_) return nullptr;
    for (const auto& s : match_->Seats())
        if (s.Pos == pos) return &s;
    return nullptr;
}

Json SnakesTable::PawnsOf(int pos) const {
    const sn::SSeat* s = SeatAtPos(pos);
    // There is one pawn per seat, with index 0; -1 stands for a position without a match seat.
    return Json::array({Json{{"Index", 0}, {"Position", s ? s->Position : -1}}});
}

std::string SnakesTable::StateOf(int pos) const {
    const sn::SSeat* s = SeatAtPos(pos);
    if (!s) return "INACTIVE";
    switch (s->State) {
        case sn::SPlayerState::ACTIVE: return "ACTIVE";
        case sn::SPlayerState::WIN: return "WIN";
        case sn::SPlayerState::INACTIVE: break;
    }
    return "INACTIVE";
}

int SnakesTable::RankOf(int pos) const {
    const sn::SSeat* s = SeatAtPos(pos);
    return s ? s->Rank : 0;
}

// A winner still counts as playing; only an inactive or unknown seat does not.
bool SnakesTable::StillPlays(int pos) const {
    const sn::SSeat* s = SeatAtPos(pos);
    return s && s->State != sn::SPlayerState::INACTIVE;
}

std::optional<int> SnakesTable::CurrentPos() const {
    // A finished game has no seat on turn, even if the match still holds its last turn.
    if (!match_ || match_->IsGameOver() || !match_->CurrentTurn()) return std::nullopt;
    return match_->CurrentTurn()->Pos;
}

// One active seat left is enough to end the game, even when the match does not yet call itself
// over.
bool SnakesTable::MatchOver() const { return !match_ || match_->IsGameOver() || match_->ActiveSeatCount() <= 1; }

void SnakesTable::RemoveFromMatch(int pos) {
    if (const sn::SSeat* s = SeatAtPos(pos)) match_->Leave(s->UserId);
}

void SnakesTable::NextTurn(std::int64_t now) {
    // PassTurn only sets the flag; the seat change happens here. Clearing it afterwards limits the
    // pass to one turn, otherwise every later turn would be passed on too.
    const sn::STurnStep step = passNext_ ? match_->PassTurn() : match_->NextTurn();
    passNext_ = false;
    // A step the match does not accept ends the game just as a finished match does, because there
    // would be no turn to announce.
    if (step.GameOver || !step.Accepted || !match_->CurrentTurn()) {
        Finish(now);
        return;
    }
    const auto& turn = *match_->CurrentTurn();
    TurnBegun(turn.Pos, turn.DiceNumber);
    SetDeadline(now + settings_.TableActionTime);
    SendTurn(turn.UserId, turn.Pos, turn.IsWin, now);
}

void SnakesTable::SendRunningTurn(UserKey user, std::int64_t now) {
    // Only a turn waiting for its roll is repeated to the user; in another phase nothing is sent.
    if (match_->Phase() != sn::SMatchPhase::AwaitRoll || !match_->CurrentTurn()) return;
    const auto& turn = *match_->CurrentTurn();
    SendTurnTo(user, turn.UserId, turn.Pos, turn.IsWin, now);
}

void SnakesTable::Play(Seat& seat, LEventCode code, const Json& data, std::int64_t now) {
    (void)data;
    const std::string userId = std::to_string(seat.Player.User);
    if (code != LEventCode::ON_DICE_ROLL) {
        spdlog::info("table {}: pawn click from user {} at a Snakes and Ladders table; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    // WaitingRoll is also false without a match, and an empty CurrentPos equals no seat, so both
    // cases are refused here.
    if (!WaitingRoll() || CurrentPos() != seat.Pos) {
        spdlog::info("table {}: roll from user {} out of turn; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    // Roll takes no number, so the die has to be placed in the match before it is called.
    match_->SetTurnDice(ComingDice());
    const sn::SRollStep roll = match_->Roll(userId);
    if (roll.Kind == sn::SRollKind::Refused) {
        spdlog::info("table {}: roll from user {} out of turn; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    Rolled(seat);
    SendAll(LEventCode::ON_DICE_ROLL_RESPONSE, Json{{"UserId", userId}, {"Pos", seat.Pos}, {"DiceNumber", roll.DiceNumber}});
    // Any other accepted roll leaves the pawn where it is: the table sees the number and the next
    // turn follows.
    if (roll.Kind == sn::SRollKind::Move) {
        const sn::SMoveStep move = match_->Move(userId);
        // The slide is settled in the match before the next turn starts, while move keeps the cell
        // where the walk ended. If cell 7 held a ladder, a 4 rolled on cell 3 would be sent as 3
        // to 7.
        if (move.Slide.Kind != sn::SSlideKind::None) match_->ResolveSlide(userId);
        SendAll(LEventCode::ON_PAWN_CLICK_RESPONSE, Json{{"UserId", userId}, {"Index", 0}, {"DiceNumber", roll.DiceNumber},
                                                         {"FromPos", move.From}, {"ToPos", move.To}});
    }
    NextTurn(now);
}

}  // namespace pellino::server::games
