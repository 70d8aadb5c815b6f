/*
 * Plays a Ludo game by turning the hooks of GameTable into calls on match_, which holds the pawns,
 * the phase and the seat on turn. NextTurn opens a turn or, when the match has none to give,
 * finishes the game. Play hands requests to Roll or Click; a roll with movable pawns waits for a
 * pawn choice, and a click or MoveForSeat then goes through MovePawn back to NextTurn. StartMatch
 * has to come first: the seat queries cope with an empty match_, but the turn steps use it
 * unchecked.
 */
#include "games/LudoTable.h"

#include <spdlog/spdlog.h>

#include <charconv>

namespace pellino::server::games {

namespace lr = ludo::rules;

namespace {
// A request member: requests carry every value as text, but a number is read as well.
std::optional<int> IntMember(const Json& data, const char* key) {
    if (!data.is_object() || !data.contains(key)) return std::nullopt;
    const Json& v = data[key];
    if (v.is_number_integer()) return v.get<int>();
    if (!v.is_string()) return std::nullopt;
    const std::string s = v.get<std::string>();
    int out = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be one number: "3" gives 3, while "3x", " 3", an empty text and a number
    // too large for int give nothing.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return out;
}

// A mode that is not listed here, an empty one included, plays to the full pawn count.
int PawnsToFinish(const std::string& mode) {
    if (mode == "QUICK") return 1;
    if (mode == "TWOGOTI") return 2;
    return lr::PawnsPerSeat;
}
}  // namespace

LudoTable::LudoTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now)
    : GameTable(std::move(settings), store, std::move(random), std::move(send), now) {}

void LudoTable::StartMatch(std::int64_t now) {
    (void)now;
    std::vector<lr::SeatSetup> setups;
    // The match seats keep the table's Pos, because every later lookup passes a table position to
    // match_->Seat.
    for (const auto& s : Seats())
        setups.push_back(lr::SeatSetup{s.Pos, std::to_string(s.Player.User), s.Player.Name, false, {-1, -1, -1, -1}, 0});
    lr::MatchOptions options;
    // Counts the seats present at the start, not the size the table was set up for.
    options.MaxPlayer = static_cast<int>(Seats().size());
    options.WeightedDice = false;  // a fair die at a table played for chips
    options.PawnsToFinish = PawnsToFinish(settings_.GameMode);
    match_ = std::make_unique<lr::LudoMatch>(std::move(setups), Random(), options);
}

// The array has PawnsPerSeat entries even without a match or a seat at pos; the pawns then stand
// on HomePosition.
Json LudoTable::PawnsOf(int pos) const {
    Json pawns = Json::array();
    const lr::MatchSeat* m = match_ ? match_->Seat(pos) : nullptr;
    for (int i = 0; i < lr::PawnsPerSeat; ++i)
        pawns.push_back({{"Index", i}, {"Position", m ? m->Pawns[static_cast<std::size_t>(i)].Position : lr::HomePosition}});
    return pawns;
}

std::string LudoTable::StateOf(int pos) const {
    const lr::MatchSeat* m = match_ ? match_->Seat(pos) : nullptr;
    if (m && m->State == lr::SeatState::Active) return "ACTIVE";
    if (m && m->State == lr::SeatState::Win) return "WIN";
    return "INACTIVE";
}

int LudoTable::RankOf(int pos) const {
    const lr::MatchSeat* m = match_ ? match_->Seat(pos) : nullptr;
    return m ? m->Rank : 0;
}

// A seat in the Win state still counts as playing; only an inactive or unknown seat does not.
bool LudoTable::StillPlays(int pos) const {
    const lr::MatchSeat* m = match_ ? match_->Seat(pos) : nullptr;
    return m && m->State != lr::SeatState::Inactive;
}

std::optional<int> LudoTable::CurrentPos() const { return match_ ? match_->CurrentSeat() : std::nullopt; }

bool LudoTable::MatchOver() const { return !match_ || match_->IsGameOver(); }

void LudoTable::PassTurn() { match_->PassTurn(); }

void LudoTable::RemoveFromMatch(int pos) { match_->LeaveSeat(pos); }

// Reads the pending roll, so it belongs between an accepted roll and the move that answers it. The
// joiner flag is true when a single user is brought up to date and false when the whole table is
// told.
Json LudoTable::Selection(bool joiner, std::int64_t now) const {
    const int pos = match_->CurrentSeat().value_or(0);
    const lr::MatchSeat* m = match_->Seat(pos);
    return SelectionData(m ? m->UserId : "", pos, match_->PendingDice(), joiner, now);
}

void LudoTable::NextTurn(std::int64_t now) {
    // The match picks the seat, so a player who earned another turn and a change of player both
    // pass through here.
    auto turn = match_->BeginTurn();
    if (!turn) {
        Finish(now);
        return;
    }
    TurnBegun(turn->Seat, turn->DiceNumber);
    SetDeadline(now + settings_.TableActionTime);
    const lr::MatchSeat* m = match_->Seat(turn->Seat);
    SendTurn(m ? m->UserId : "", turn->Seat, m && m->State == lr::SeatState::Win, now);
}

// Repeats the current prompt to one user without touching the deadline: the turn while a roll is
// due, the pawn selection while a move is due, nothing in another phase.
void LudoTable::SendRunningTurn(UserKey user, std::int64_t now) {
    const int pos = match_->CurrentSeat().value_or(0);
    const lr::MatchSeat* m = match_->Seat(pos);
    if (match_->Phase() == lr::MatchPhase::WaitingRoll) SendTurnTo(user, m ? m->UserId : "", pos, m && m->State == lr::SeatState::Win, now);
    if (match_->Phase() == lr::MatchPhase::WaitingMove) Send(user, LEventCode::PAWN_SELECTION_TIMER, Selection(true, now));
}

void LudoTable::Play(Seat& seat, LEventCode code, const Json& data, std::int64_t now) {
    if (code == LEventCode::ON_DICE_ROLL) Roll(seat, now);
    else Click(seat, data, now);
}

void LudoTable::Roll(Seat& seat, std::int64_t now) {
    // An empty CurrentSeat compares unequal to every position, so a roll is also refused while
    // nobody is on turn.
    if (match_->Phase() != lr::MatchPhase::WaitingRoll || match_->CurrentSeat() != seat.Pos) {
        spdlog::info("table {}: roll from user {} out of turn; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    // The match may still turn the roll down; Rolled and the message to the table wait until it
    // has accepted.
    auto out = match_->Roll(ComingDice());
    if (!out) return;
    Rolled(seat);
    SendAll(LEventCode::ON_DICE_ROLL_RESPONSE, Json{{"UserId", std::to_string(seat.Player.User)}, {"Pos", seat.Pos}, {"DiceNumber", out->Dice}});
    // The number has already been shown to everyone; with no pawn to choose, the turn ends here
    // and no click is awaited.
    if (out->ThreeSixes || out->Movable.empty()) {
        NextTurn(now);
        return;
    }
    // Choosing a pawn gets a full TableActionTime of its own, however long the roll took.
    SetDeadline(now + settings_.TableActionTime);
    SendAll(LEventCode::PAWN_SELECTION_TIMER, Selection(false, now));
}

void LudoTable::Click(Seat& seat, const Json& data, std::int64_t now) {
    auto index = IntMember(data, "Index");
    auto dice = IntMember(data, "DiceNumber");
    // The number must match the pending roll so that a late click cannot spend a newer one: with 4
    // pending, a click naming 6 is refused. Both members are tested before dice is read.
    if (match_->Phase() != lr::MatchPhase::WaitingMove || match_->CurrentSeat() != seat.Pos || !index || !dice ||
        *dice != match_->PendingDice()) {
        spdlog::info("table {}: pawn click from user {} out of turn or for another roll; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    MovePawn(seat, *index, now);
}

void LudoTable::MoveForSeat(Seat& seat, std::int64_t now) {
    auto choice = match_->ChooseComputerPawn();
    if (!choice) {  // nothing can move (a roll with movable pawns always gives a choice)
        PassTurn();
        NextTurn(now);
        return;
    }
    MovePawn(seat, choice->PawnId, now);
}

// Shared end of a player's click and the table's own choice, so both send the same message and
// open the next turn the same way.
void LudoTable::MovePawn(Seat& seat, int index, std::int64_t now) {
    // Taken before Move, since the log and the message both need the number that was pending when
    // the move was asked for.
    const int dice = match_->PendingDice();
    auto move = match_->Move(index);
    // A refused pawn leaves without NextTurn or a new deadline, so the seat can still pick another
    // pawn in the time it has left.
    if (!move) {
        spdlog::info("table {}: pawn {} of user {} may not move {}; refused", settings_.RoomId, index, seat.Player.User, dice);
        return;
    }
    SendAll(LEventCode::ON_PAWN_CLICK_RESPONSE, Json{{"UserId", std::to_string(seat.Player.User)}, {"Index", move->PawnId},
                                                     {"DiceNumber", dice}, {"FromPos", move->From}, {"ToPos", move->To}});
    NextTurn(now);
}

}  // namespace pellino::server::games
