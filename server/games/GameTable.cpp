/*
 * Runs one board game table from the first seat to the payout, while a subclass supplies the rules
 * of the game through virtual calls. Players enter through Join, requests through OnEvent and the
 * clock through Tick; these change seats_ and phase_ and report the result through send_. The
 * phase goes from Waiting to Playing to Over, or straight from Waiting to Over when no match
 * starts, and readyStage_ marks a part of Waiting. A single deadline_ times the wait, the ready
 * stage and the turns, so what its expiry means depends on phase_ and readyStage_. Start takes the
 * stakes from the store, and Finish pays them out or returns them.
 */
#include "games/GameTable.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>

#include "game/rules/SeatOrder.h"

namespace pellino::server::games {

namespace {
// Empty pieces are kept: "a__b" gives three parts and an empty string gives one. ParsePool relies
// on this, since a doubled separator then shows up as a wrong part count or an unknown word.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A whole or decimal amount of chips ("10", "2.5") in hundredths.
std::optional<Cents> ParseChips(const std::string& text) {
    // The length cap comes before the digit loop, so the amount stays within twelve digits before
    // it is turned into hundredths.
    if (text.empty() || text.size() > 12) return std::nullopt;
    Cents whole = 0, frac = 0;
    int fracDigits = 0;
    bool dot = false;
    for (char c : text) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            // A second dot fails both earlier tests and refuses the text. Trailing zeros past the
            // hundredths are accepted, so "2.500" reads like "2.5", while "2.505" gives nothing.
            if (!dot) whole = whole * 10 + (c - '0');
            else if (++fracDigits <= 2) frac = frac * 10 + (c - '0');
            else if (c != '0') return std::nullopt;  // finer than a hundredth
        } else {
            return std::nullopt;
        }
    }
    // A single decimal digit means tenths: "2.5" has frac 5, which becomes 50, and the result is
    // 250. "2.05" has two digits already and gives 205.
    if (fracDigits == 1) frac *= 10;
    return whole * 100 + frac;
}

// For display to clients only in the sense that money sums stay in whole hundredths; 250 becomes
// 2.5.
double ChipsOf(Cents c) { return static_cast<double>(c) / 100.0; }

// An overdue or unset deadline is reported as 0 seconds, so a client is not given a negative time.
int Remaining(std::int64_t deadline, std::int64_t now) { return static_cast<int>(std::max<std::int64_t>(0, deadline - now)); }

// A request member as text (requests carry every value as a string; a number or boolean is read too).
std::optional<std::string> TextMember(const Json& data, const char* key) {
    if (!data.is_object() || !data.contains(key)) return std::nullopt;
    // The contains test above has to come first: operator[] on a const Json must not be given a
    // key that is absent.
    const Json& v = data[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    return std::nullopt;
}

std::optional<int> IntOf(const Json& data, const char* key) {
    auto text = TextMember(data, key);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop below cannot
    // overflow. A sign is refused as a non-digit, so results are zero or more.
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    int out = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        out = out * 10 + (c - '0');
    }
    return out;
}

std::optional<bool> BoolOf(const Json& data, const char* key) {
    auto text = TextMember(data, key);
    if (!text) return std::nullopt;
    std::string t = *text;
    // Lower-casing lets "True" from TextMember and a client's own "true" both match. The unsigned
    // char parameter matters because std::tolower is undefined for negative char values.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t == "true") return true;
    if (t == "false") return false;
    return std::nullopt;
}

// Takes the choice by name or by number, in exact upper case. Callers treat an empty result as a
// refusal, not as All, so an unreadable request leaves the earlier choice in place.
std::optional<NumberChoice> ChoiceOf(const Json& data) {
    auto text = TextMember(data, "NumberType");
    if (!text) return std::nullopt;
    if (*text == "ALL" || *text == "0") return NumberChoice::All;
    if (*text == "EVEN" || *text == "1") return NumberChoice::Even;
    if (*text == "ODD" || *text == "2") return NumberChoice::Odd;
    return std::nullopt;
}

Json Flash(const std::string& message) { return Json{{"MsgType", "Flash"}, {"Msg", message}}; }
}  // namespace

std::optional<TableSettings> ParsePool(const std::string& lobbyName) {
    auto parts = Split(lobbyName, '_');
    // The game's own name has underscores: SNAKE_AND_LADDERS is three words.
    if (parts.size() == 8 && parts[1] == "SNAKE" && parts[2] == "AND" && parts[3] == "LADDERS") {
        // CASH_SNAKE_AND_LADDERS_ONLINE_CLASSIC_2_10 splits into eight parts. Dropping parts 2 and
        // 3 and renaming part 1 leaves the same six positions a LUDO name has.
        parts.erase(parts.begin() + 2, parts.begin() + 4);
        parts[1] = "SNAKE_AND_LADDERS";
    }
    if (parts.size() != 6) return std::nullopt;
    TableSettings t;
    t.LobbyName = lobbyName;
    t.PlayType = parts[0];
    t.Game = parts[1];
    t.GameType = parts[2];
    t.GameMode = parts[3];
    if (t.PlayType != "CASH" && t.PlayType != "FUN") return std::nullopt;
    // A PRIVATE name is not a pool name and gives nothing here.
    if ((t.Game != "LUDO" && t.Game != "SNAKE_AND_LADDERS") || t.GameType != "ONLINE") return std::nullopt;
    if (t.GameMode != "CLASSIC" && t.GameMode != "QUICK" && t.GameMode != "TWOGOTI") return std::nullopt;
    // The part must be exactly one character, so "10" or "02" is refused and the subtraction below
    // yields 2, 3 or 4.
    if (parts[4].size() != 1 || parts[4][0] < '2' || parts[4][0] > '4') return std::nullopt;
    t.MaxPlayer = parts[4][0] - '0';
    auto bet = ParseChips(parts[5]);
    if (!bet) return std::nullopt;
    t.Bet = *bet;
    return t;
}

// The store is held by reference, so it must outlive the table. The first wait is timed from
// construction, and Join starts it again when the first player sits down.
GameTable::GameTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now)
    : settings_(std::move(settings)), store_(store), random_(std::move(random)), send_(std::move(send)) {
    settings_.MaxPlayer = std::clamp(settings_.MaxPlayer, 2, 4);
    // Keeping the percentage within 0 to 100 keeps the charge in Finish between nothing and the
    // whole pot.
    settings_.ChargePercent = std::clamp(settings_.ChargePercent, 0, 100);
    deadline_ = now + settings_.WaitTime;
}

// Seats marked Left are found too, so callers test Left themselves. The pointer goes into seats_
// and is good only until a seat is added or erased.
GameTable::Seat* GameTable::FindSeat(UserKey user) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Player.User == user; });
    return it != seats_.end() ? &*it : nullptr;
}

const GameTable::Seat* GameTable::FindSeat(UserKey user) const {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Player.User == user; });
    return it != seats_.end() ? &*it : nullptr;
}

std::vector<UserKey> GameTable::SeatedUsers() const {
    std::vector<UserKey> users;
    for (const auto& s : seats_) users.push_back(s.Player.User);
    return users;
}

const GameTable::Seat* GameTable::SeatAt(int pos) const {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Pos == pos; });
    return it != seats_.end() ? &*it : nullptr;
}

GameTable::Seat* GameTable::SeatOf(int pos) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Pos == pos; });
    return it != seats_.end() ? &*it : nullptr;
}

// Reads the store on each call rather than caching, so a balance sent after a purchase or a stake
// reflects that payment.
Cents GameTable::BalanceOf(UserKey user) {
    Balances b = store_.BalanceOf(user);
    return Kind() == Currency::Coins ? b.Coins : b.FunCoins;
}

void GameTable::SendAll(LEventCode code, const Json& data) {
    // A seat whose client has not opened its game screen yet gets the whole state when it does.
    for (const auto& s : seats_)
        if (!s.Left && s.Ready) send_(s.Player.User, code, data);
}

void GameTable::SendOthers(UserKey except, LEventCode code, const Json& data) {
    for (const auto& s : seats_)
        if (!s.Left && s.Ready && s.Player.User != except) send_(s.Player.User, code, data);
}

Json GameTable::TableInfo() const {
    Json j;
    j["LobbyName"] = settings_.LobbyName;
    j["RoomName"] = settings_.RoomName;
    j["MaxPlayer"] = settings_.MaxPlayer;
    j["game"] = settings_.Game;
    j["gameType"] = settings_.GameType;
    j["gameMode"] = settings_.GameMode;
    j["playType"] = settings_.PlayType;
    j["pinColor"] = "red";
    j["BetAmount"] = ChipsOf(settings_.Bet);
    j["IsJoinRoom"] = false;
    j["EvenOddCost"] = settings_.EvenOdd ? settings_.EvenOddCost / 100 : 0;
    j["EvenOddCount"] = settings_.EvenOdd ? settings_.EvenOddCount : 0;
    j["MaxTurnSkip"] = settings_.MaxTurnSkip;
    j["IsEnablePinIndex"] = false;
    j["IsEvenOddEnable"] = settings_.EvenOdd;
    j["IsEnableAutoDiceRoll"] = settings_.AutoDiceRoll;
    j["PlayerTTL"] = settings_.PlayerTtl;
    j["RoomTTL"] = 360;
    j["Plugin"] = Plugin();
    j["LobbyId"] = settings_.LobbyId;
    j["RoomId"] = settings_.RoomId;
    j["TableCharge"] = std::to_string(settings_.ChargePercent) + "%";
    j["Level"] = settings_.Level;
    j["IsEnableDiceNumber"] = settings_.DiceNumberChoice;
    return j;
}

// Not const because BalanceOf asks the store. While the table waits, rank and state are fixed
// values, but PawnsOf is called in that phase as well, so a subclass must be able to answer it
// before StartMatch has run.
Json GameTable::PlayerData() {
    const bool started = phase_ != Phase::Waiting;
    Json list = Json::array();
    for (const auto& s : seats_) {
        if (s.Left) continue;
        Json p;
        p["UserId"] = std::to_string(s.Player.User);
        p["Pos"] = s.Pos;
        p["Name"] = s.Player.Name;
        // Integer division sends whole chips: a balance of 1250 hundredths goes out as 12.
        p["Coins"] = BalanceOf(s.Player.User) / 100;
        p["PicUrl"] = s.Player.PicUrl;
        p["IsBot"] = false;
        p["WinRank"] = started ? RankOf(s.Pos) : 0;
        p["state"] = started ? StateOf(s.Pos) : std::string("INACTIVE");
        p["PawnData"] = PawnsOf(s.Pos);
        p["HudData"] = "";
        p["IsCanBuyEO"] = CanBuyEvenOdd(s);
        p["EOCount"] = s.EvenOddLeft;
        list.push_back(p);
    }
    return list;
}

// seats_ is kept in joining order, so the positions are collected first and sorted by number
// before they are sent.
Json GameTable::SeatPositions() const {
    std::vector<int> taken;
    for (const auto& s : seats_)
        if (!s.Left) taken.push_back(s.Pos);
    std::sort(taken.begin(), taken.end());
    Json list = Json::array();
    for (int p : taken) list.push_back({{"Pos", p}});
    return list;
}

// Leaves out seats that left and seats the match no longer counts as playing, so a returning
// client draws pawns just for those still in the game.
Json GameTable::PawnData() const {
    Json list = Json::array();
    for (const auto& s : seats_)
        if (!s.Left && StillPlays(s.Pos) ) list.push_back({{"UserId", std::to_string(s.Player.User)}, {"Pos", s.Pos}, {"PawnData", PawnsOf(s.Pos)}});
    return list;
}

// The match must call this before it sends the turn, because ComingDice reads the position and the
// fair number stored here.
void GameTable::TurnBegun(int pos, int fairDice) {
    turnPos_ = pos;
    fairDice_ = fairDice;
    // A chosen number holds for one turn. Without this reset it would carry over to the next
    // player's roll.
    chosenDice_.reset();
    // TimeOut reads Acted to tell a player who did something this turn from one who was absent, so
    // it has to start as false.
    if (Seat* seat = SeatOf(pos)) seat->Acted = false;
}

int GameTable::ComingDice() const {
    // A chosen number wins over the even/odd choice; Rolled makes the same test, so such a roll
    // uses up no power-up.
    if (chosenDice_) return *chosenDice_;
    const Seat* seat = SeatAt(turnPos_);
    if (!seat || seat->EvenOddLeft <= 0 || seat->Parity == NumberChoice::All) return fairDice_;
    // The fair draw's pair (1-2, 3-4, 5-6) gives the number of the chosen parity: each even (or
    // odd) face stays equally likely, and changing the choice cannot draw a new number.
    const bool even = fairDice_ % 2 == 0;
    // With Even chosen, a fair 3 becomes 4 and a fair 4 stays. With Odd, 4 becomes 3 and 3 stays.
    // Moving inside the pair keeps the result within 1 to 6.
    if (seat->Parity == NumberChoice::Even) return even ? fairDice_ : fairDice_ + 1;
    return even ? fairDice_ - 1 : fairDice_;
}

// The test mirrors ComingDice, so a use is spent when the even/odd choice governed the roll, even
// if the fair number already had the right parity. It must run before the next TurnBegun, which
// clears chosenDice_.
void GameTable::Rolled(Seat& seat) {
    if (chosenDice_ || seat.EvenOddLeft <= 0 || seat.Parity == NumberChoice::All) return;
    --seat.EvenOddLeft;
    send_(seat.Player.User, LEventCode::UPDATE_EVEN_ODD_COUNT, EvenOddData(seat));
}

void GameTable::SendTurnTo(UserKey user, const std::string& userId, int pos, bool isWin, std::int64_t now) {
    // The receiver is compared with the seat at pos: the player on turn learns the coming number
    // and anyone else gets 0.
    const Seat* seat = SeatAt(pos);
    const bool onTurn = seat && seat->Player.User == user;
    send_(user, LEventCode::SET_PLAYER_TURN, TurnData(userId, pos, onTurn ? ComingDice() : 0, isWin, now));
}

void GameTable::SendTurn(const std::string& userId, int pos, bool isWin, std::int64_t now) {
    for (const auto& s : seats_)
        if (!s.Left && s.Ready) SendTurnTo(s.Player.User, userId, pos, isWin, now);
}

// ActionTime is what is left of deadline_, so the match has to set the deadline before it sends a
// turn; otherwise clients would count down the previous timer.
Json GameTable::TurnData(const std::string& userId, int pos, int diceNumber, bool isWin, std::int64_t now) const {
    return Json{{"UserId", userId}, {"Pos", pos}, {"TableActionTime", settings_.TableActionTime}, {"ActionTime", Remaining(deadline_, now)},
                {"IsWin", isWin}, {"DiceNumber", diceNumber}, {"SetTimer", true}};
}

Json GameTable::SelectionData(const std::string& userId, int pos, int diceNumber, bool joiner, std::int64_t now) const {
    return Json{{"UserId", userId}, {"Pos", pos}, {"TableActionTime", settings_.TableActionTime}, {"ActionTime", Remaining(deadline_, now)},
                {"DiceNumber", diceNumber}, {"IsJoiner", joiner}};
}

void GameTable::SendSeats() {
    SendAll(LEventCode::SET_PLAYER_DATA, PlayerData());
    SendAll(LEventCode::SEAT_POSITION, SeatPositions());
}

Json GameTable::ReadyData() const {
    Json list = Json::array();
    for (const auto& s : seats_)
        if (!s.Left) list.push_back({{"UserId", std::to_string(s.Player.User)}, {"IsReady", s.Confirmed}});
    return list;
}

Json GameTable::EvenOddData(const Seat& seat) {
    return Json{{"UserId", std::to_string(seat.Player.User)}, {"EOCount", seat.EvenOddLeft},
                {"Coins", BalanceOf(seat.Player.User) / 100}, {"IsCanBuyEO", CanBuyEvenOdd(seat)}};
}

// A zero price or a zero number of rolls counts as not on sale, whatever the EvenOdd switch says.
// EvenOddBought limits the purchases of this seat.
bool GameTable::CanBuyEvenOdd(const Seat& seat) const {
    return settings_.EvenOdd && settings_.EvenOddCost > 0 && settings_.EvenOddCount > 0 && seat.EvenOddBought < settings_.EvenOddBuys;
}

// Replays the table to one client that has just opened or returned to its screen. What follows the
// seats depends on the phase: the ready list, the wait timer, or the hand with its pawns and
// running turn.
void GameTable::SendState(UserKey user, std::int64_t now) {
    // The table comes first: applying it empties the board, and the seats name the players the
    // later events refer to.
    send_(user, LEventCode::TABLE_INFO, TableInfo());
    send_(user, LEventCode::SET_PLAYER_DATA, PlayerData());
    send_(user, LEventCode::SEAT_POSITION, SeatPositions());
    if (phase_ == Phase::Waiting) {
        if (readyStage_) {
            send_(user, LEventCode::SET_READY_BUTTON_IS_ENABLE, ReadyData());
            for (const auto& s : seats_)
                if (!s.Left && s.Confirmed)
                    send_(user, LEventCode::PLAYER_READY_STATUS_RESPONSE, Json{{"UserId", std::to_string(s.Player.User)}, {"IsReady", true}});
            return;
        }
        Json wait = {{"RoomCode", settings_.GameType == "PRIVATE" ? settings_.RoomName : std::string()},
                     {"ActionTime", Remaining(deadline_, now)}};
        send_(user, LEventCode::SET_PRIVATE_GAME_INFO, wait);
        return;
    }
    // The phase is past Waiting here, so an empty hand id means the table closed before a hand
    // began and there is no board to show.
    if (handId_.empty()) return;
    send_(user, LEventCode::GAME_HAND_ID, Json{{"HandId", handId_}});
    send_(user, LEventCode::SYNC_GAME_DATA, PawnData());
    // After the game is over the client still gets the hand id and the pawns, but no turn.
    if (phase_ == Phase::Playing) SendRunningTurn(user, now);
}

bool GameTable::Join(const TablePlayer& player, std::int64_t now) {
    // A known user is answered before the capacity test, so a seated player can return to a full
    // or running table. Someone who left a running game is turned down.
    if (Seat* seat = FindSeat(player.User)) return !seat->Left;
    if (phase_ != Phase::Waiting || readyStage_ || static_cast<int>(seats_.size()) >= settings_.MaxPlayer) return false;
    // Takes the first free position in the order GameSlots gives for this table size. The test
    // above leaves at least one seat unfilled.
    for (int pos : rules::GameSlots(settings_.MaxPlayer)) {
        if (SeatAt(pos)) continue;
        Seat seat;
        seat.Player = player;
        seat.Pos = pos;
        seats_.push_back(seat);
        break;
    }
    // The first player to sit down gets the full waiting time, however long the table stood empty.
    if (seats_.size() == 1) deadline_ = now + settings_.WaitTime;
    // The new seat is not Ready yet, so this reaches the others; the newcomer gets the whole state
    // with its GAME_INIT.
    SendSeats();
    return true;
}

// Before the match the seat is erased and can be filled again. During the match it is only marked
// Left, because Finish still needs it for the pot, the ranks and the results.
void GameTable::Leave(UserKey user, std::int64_t now) {
    Seat* seat = FindSeat(user);
    if (!seat || seat->Left) return;
    if (phase_ == Phase::Waiting) {
        send_(user, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
        // The position is copied because erasing the seat leaves the pointer invalid.
        const int pos = seat->Pos;
        std::erase_if(seats_, [&](const Seat& s) { return s.Player.User == user; });
        if (seats_.empty()) {
            phase_ = Phase::Over;
            deadline_ = 0;
            return;
        }
        SendAll(LEventCode::STANDUP_RESPONSE, Json{{"UserId", std::to_string(user)}, {"Pos", pos}});
        // The maker of a private table closes it by leaving before it starts.
        if (settings_.Creator != 0 && user == settings_.Creator) {
            CloseUnstarted("The room was closed by its creator.");
            return;
        }
        // The table is no longer full, so the ready stage ends. The empty message means that
        // nobody else is removed.
        if (readyStage_) SendAway("", now);
        else SendSeats();
        return;
    }
    if (phase_ != Phase::Playing) return;
    send_(user, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
    // Must be read before RemoveSeat, which takes the position out of the match and may change
    // whose turn it is.
    const bool wasCurrent = CurrentPos() == seat->Pos;
    RemoveSeat(*seat, false);
    // The end of the match is tested first: one player leaving can decide it, and then no new turn
    // may begin. If it was not the leaver's turn, the running turn and its timer go on.
    if (MatchOver()) Finish(now);
    else if (wasCurrent) NextTurn(now);
    RunAutoRolls(now);
}

// Branches that break go on to RunAutoRolls at the end, since they may have started a match or a
// turn; branches that return skip it.
void GameTable::OnEvent(UserKey user, int code, const Json& data, std::int64_t now) {
    Seat* seat = FindSeat(user);
    if (!seat || seat->Left) {
        spdlog::info("table {}: event {} from user {} without a seat; refused", settings_.RoomId, code, user);
        return;
    }
    const bool onTurn = phase_ == Phase::Playing && CurrentPos() == seat->Pos;
    switch (static_cast<LEventCode>(code)) {
        case LEventCode::GAME_INIT:
            seat->Ready = true;
            SendState(user, now);
            // The start hangs on GAME_INIT and not on the last Join, because a client that has not
            // opened its screen would miss the opening events.
            if (phase_ == Phase::Waiting && !readyStage_ && static_cast<int>(seats_.size()) == settings_.MaxPlayer &&
                std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.Ready; })) {
                if (settings_.ReadyTime > 0) OpenReadyStage(now);
                else Start(now);
            }
            break;
        case LEventCode::ON_APPLICATION_FOCUS:
            SendState(user, now);
            send_(user, LEventCode::ON_APPLICATION_FOCUS_RESPONSE, Json::object());
            return;
        case LEventCode::GAME_LEAVE_REQUEST:
            Leave(user, now);
            return;
        case LEventCode::SET_PLAYER_READY_STATUS:
            SetReadyStatus(*seat, data, now);
            break;
        case LEventCode::SET_AUTO_DICE_ROLL:
            // Because this breaks, a player who switches auto roll on while the table waits for
            // their roll is rolled for at once.
            SetAutoRoll(*seat, data, now);
            break;
        case LEventCode::PURCHASES_EVEN_ODD:
            BuyEvenOdd(*seat, data, now);
            return;
        case LEventCode::SET_EVEN_ODD:
            // The turn counts as acted on even when ChooseParity then refuses the request: the
            // player is evidently present.
            if (onTurn) seat->Acted = true;
            ChooseParity(*seat, data, now);
            return;
        case LEventCode::SELECT_DICE_NUMBER:
            ChooseDiceNumber(*seat, data, now);
            return;
        case LEventCode::ON_DICE_ROLL:
        case LEventCode::ON_PAWN_CLICK:
            if (phase_ != Phase::Playing) {
                spdlog::info("table {}: event {} from user {} outside a game; refused", settings_.RoomId, code, user);
                return;
            }
            // Set before Play, because Play may begin a new turn for the same seat. TurnBegun then
            // clears the flag, and setting it afterwards would mark the new turn as acted on.
            if (onTurn) seat->Acted = true;
            Play(*seat, static_cast<LEventCode>(code), data, now);
            break;
        default:
            spdlog::info("table {}: event {} is not played at this table; ignored", settings_.RoomId, code);
            return;
    }
    RunAutoRolls(now);
}

void GameTable::SetReadyStatus(Seat& seat, const Json& data, std::int64_t now) {
    auto ready = BoolOf(data, "IsReady");
    if (!readyStage_ || !ready) {
        spdlog::info("table {}: ready status from user {} outside the ready stage or unreadable; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    // A player may also take the confirmation back while the stage is open.
    seat.Confirmed = *ready;
    SendAll(LEventCode::PLAYER_READY_STATUS_RESPONSE, Json{{"UserId", std::to_string(seat.Player.User)}, {"IsReady", seat.Confirmed}});
    if (AllSeatsReady()) {
        // Cleared before Start, which may drop players who cannot pay and go back to waiting; Join
        // refuses newcomers while this flag is set.
        readyStage_ = false;
        Start(now);
    }
}

bool GameTable::AllSeatsReady() const {
    return static_cast<int>(seats_.size()) == settings_.MaxPlayer &&
           std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.Ready && s.Confirmed; });
}

void GameTable::OpenReadyStage(std::int64_t now) {
    readyStage_ = true;
    deadline_ = now + settings_.ReadyTime;
    // Confirmations from an earlier ready stage must not count in this one.
    for (auto& s : seats_) s.Confirmed = false;
    SendAll(LEventCode::SET_READY_BUTTON_IS_ENABLE, ReadyData());
}

void GameTable::SendAway(const std::string& message, std::int64_t now) {
    // Ends the ready stage. With a message, the players who are not ready are sent away with it
    // (empty: a seat was vacated, nobody else goes); the others wait again for a full table.
    const std::int64_t waitLeft = settings_.WaitTime;
    for (auto& s : seats_) {
        if (!message.empty() && !s.Confirmed) {
            send_(s.Player.User, LEventCode::FLASH_MESSAGE, Flash(message));
            send_(s.Player.User, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
            // Marked before the broadcast, so the player sent away does not get the stand-up
            // event. The seat itself is erased after the loop, as erasing inside it would break
            // the iteration.
            s.Left = true;
            SendAll(LEventCode::STANDUP_RESPONSE, Json{{"UserId", std::to_string(s.Player.User)}, {"Pos", s.Pos}});
        }
    }
    std::erase_if(seats_, [](const Seat& s) { return s.Left; });
    readyStage_ = false;
    for (auto& s : seats_) s.Confirmed = true;  // hides the ready buttons below
    SendAll(LEventCode::SET_READY_BUTTON_IS_ENABLE, ReadyData());
    for (auto& s : seats_) s.Confirmed = false;
    if (seats_.empty()) {
        phase_ = Phase::Over;
        deadline_ = 0;
        return;
    }
    // The remaining seats keep Ready, so once a new player has joined and sent GAME_INIT, the
    // ready stage can open again without the others doing anything.
    SendSeats();
    // The clock of the wait starts again from the moment it went back to waiting.
    deadline_ = now + waitLeft;
    Json wait = {{"RoomCode", settings_.GameType == "PRIVATE" ? settings_.RoomName : std::string()}, {"ActionTime", waitLeft}};
    SendAll(LEventCode::SET_PRIVATE_GAME_INFO, wait);
}

void GameTable::SetAutoRoll(Seat& seat, const Json& data, std::int64_t now) {
    (void)now;
    auto on = BoolOf(data, "IsDiceAuto");
    if (!settings_.AutoDiceRoll || !on) {
        spdlog::info("table {}: auto roll from user {} not allowed or unreadable; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    // This just stores the switch, in any phase; the roll itself comes from RunAutoRolls.
    seat.AutoRoll = *on;
}

void GameTable::RunAutoRolls(std::int64_t now) {
    // A loop, not recursion: with every seat on auto roll a Snakes and Ladders game plays itself out.
    for (int guard = 0; guard < 10000 && phase_ == Phase::Playing; ++guard) {
        // Looked up again on each pass, since Play can hand the turn to another seat or finish the
        // game.
        auto pos = CurrentPos();
        Seat* seat = pos ? SeatOf(*pos) : nullptr;
        // Stops when a person has to act. A pending pawn choice also stops it, because auto roll
        // covers the roll and not the choice.
        if (!seat || seat->Left || !seat->AutoRoll || !WaitingRoll()) return;
        // Play gets an empty object, so a subclass must accept a roll without data. Acted is not
        // set here: a pawn choice that times out after an automatic roll can count as a skipped
        // turn.
        Play(*seat, LEventCode::ON_DICE_ROLL, Json::object(), now);
    }
}

void GameTable::BuyEvenOdd(Seat& seat, const Json& data, std::int64_t now) {
    const UserKey user = seat.Player.User;
    if (phase_ != Phase::Playing || !StillPlays(seat.Pos) || !CanBuyEvenOdd(seat)) {
        send_(user, LEventCode::FLASH_MESSAGE, Flash("Out of Even-Odd Powerups!"));
        return;
    }
    // The player agreed to a price: it is charged exactly, or nothing is.
    auto cost = IntOf(data, "EOCost");
    // The client names the price in whole chips: at a cost of 500 hundredths it must send 5. A
    // missing or unreadable price is refused in the same way.
    if (!cost || static_cast<Cents>(*cost) * 100 != settings_.EvenOddCost) {
        spdlog::info("table {}: even/odd purchase of user {} at a price other than the table's; refused", settings_.RoomId, user);
        send_(user, LEventCode::FLASH_MESSAGE, Flash("The price of the Even-Odd powerups has changed."));
        return;
    }
    // The payment comes before any change to the seat, so a refused charge leaves the power-ups as
    // they were. The hand id ties the charge to this game.
    Outcome paid = store_.ChargeToHouse(user, Kind(), settings_.EvenOddCost, "even/odd power-ups", "hand:" + handId_, now);
    if (paid != Outcome::Done) {
        send_(user, LEventCode::FLASH_MESSAGE, Flash("Insufficient coin to subscribe Even-Odd powerups!"));
        return;
    }
    const bool onTurn = CurrentPos() == seat.Pos && WaitingRoll();
    // Buying can change the number of a turn already running. With Even chosen, no uses left and a
    // fair 3, the number is 3 before and 4 after, so the player is sent an update.
    const int before = onTurn ? ComingDice() : 0;
    ++seat.EvenOddBought;
    seat.EvenOddLeft += settings_.EvenOddCount;
    send_(user, LEventCode::PURCHASES_EVEN_ODD_RESPONSE, EvenOddData(seat));
    if (onTurn && ComingDice() != before) SendTurnUpdate(seat, now);
}

// The choice is stored even when no uses are left and takes effect with the next purchase. Uses
// are spent in Rolled, so switching back and forth before the roll costs nothing.
void GameTable::ChooseParity(Seat& seat, const Json& data, std::int64_t now) {
    auto choice = ChoiceOf(data);
    if (!settings_.EvenOdd || !choice) {
        spdlog::info("table {}: even/odd choice of user {} not allowed or unreadable; refused", settings_.RoomId, seat.Player.User);
        return;
    }
    const bool onTurn = phase_ == Phase::Playing && CurrentPos() == seat.Pos && WaitingRoll();
    const int before = onTurn ? ComingDice() : 0;
    seat.Parity = *choice;
    // With a fair 3, going from All to Even changes the number to 4 and sends an update; with a
    // fair 4 nothing changes and nothing is sent.
    if (onTurn && ComingDice() != before) SendTurnUpdate(seat, now);
}

void GameTable::ChooseDiceNumber(Seat& seat, const Json& data, std::int64_t now) {
    auto number = IntOf(data, "DiceNumber");
    // WaitingRoll shuts the choice once the roll is made, so a number cannot be picked while a
    // pawn is being chosen.
    const bool onTurn = phase_ == Phase::Playing && CurrentPos() == seat.Pos && WaitingRoll();
    if (settings_.DiceNumberChoice && onTurn && number && *number >= 1 && *number <= 6) {
        seat.Acted = true;
        chosenDice_ = *number;
    } else {
        spdlog::info("table {}: dice number choice of user {} not allowed here; refused", settings_.RoomId, seat.Player.User);
        if (!settings_.DiceNumberChoice) send_(seat.Player.User, LEventCode::FLASH_MESSAGE, Flash("Choosing the number is not allowed at this table."));
    }
    // The answer is the number the coming roll shows (chosen or not); the focus response takes
    // away the loader a client shows while it waits.
    if (onTurn) SendTurnUpdate(seat, now);
    send_(seat.Player.User, LEventCode::ON_APPLICATION_FOCUS_RESPONSE, Json::object());
}

void GameTable::SendTurnUpdate(const Seat& seat, std::int64_t now) {
    Json turn = TurnData(std::to_string(seat.Player.User), seat.Pos, ComingDice(), !StillPlays(seat.Pos), now);
    // The number is new but the time is not, so the client is told to leave its running timer
    // alone.
    turn["SetTimer"] = false;
    send_(seat.Player.User, LEventCode::SET_PLAYER_TURN, turn);
}

void GameTable::Start(std::int64_t now) {
    // A player who cannot pay the stake is sent away; the others keep waiting for a new player.
    bool removed = false;
    for (auto& s : seats_) {
        // Balances are checked for the whole table before any stake is taken, so a player who
        // cannot pay costs the others nothing.
        if (BalanceOf(s.Player.User) >= settings_.Bet) continue;
        send_(s.Player.User, LEventCode::FLASH_MESSAGE, Flash("Insufficient coin to play game!"));
        send_(s.Player.User, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
        s.Left = true;
        removed = true;
    }
    if (removed) {
        std::erase_if(seats_, [](const Seat& s) { return s.Left; });
        // The table has to fill again, and the players who stay must confirm anew in the next
        // ready stage.
        for (auto& s : seats_) s.Confirmed = false;
        if (seats_.empty()) {
            phase_ = Phase::Over;
            deadline_ = 0;
            return;
        }
        SendSeats();
        deadline_ = now + settings_.WaitTime;
        SendAll(LEventCode::SET_PRIVATE_GAME_INFO,
                Json{{"RoomCode", settings_.GameType == "PRIVATE" ? settings_.RoomName : std::string()}, {"ActionTime", settings_.WaitTime}});
        return;
    }
    // Room id plus start second: room 12 starting at 1000 plays hand "12-1000". Purchases,
    // settlement and refunds refer to the hand by this id.
    handId_ = settings_.RoomId + "-" + std::to_string(now);
    HandStart hand{handId_, settings_.RoomId, settings_.Game, Kind(), settings_.Bet, {}, now};
    for (const auto& s : seats_) hand.Players.push_back(s.Player.User);
    Outcome taken = store_.StartHand(hand);
    if (taken != Outcome::Done) {
        spdlog::warn("table {}: stakes could not be taken ({}); the game does not start", settings_.RoomId, static_cast<int>(taken));
        // SendState takes a non-empty id as a hand that was played, so the id must go when the
        // stakes were not taken.
        handId_.clear();
        CloseUnstarted("The game could not start. Your chips are safe.");
        return;
    }
    // The match is made before the phase changes, because PlayerData asks it for ranks and states
    // as soon as the phase is no longer Waiting.
    StartMatch(now);
    phase_ = Phase::Playing;
    startedAt_ = now;
    SendAll(LEventCode::GAME_HAND_ID, Json{{"HandId", handId_}});
    SendAll(LEventCode::SET_PLAYER_DATA, PlayerData());
    SendAll(LEventCode::GAME_START_RESPONSE, Json::object());
    // Comes last, so clients have the hand id, the seats and the start event before the first turn
    // reaches them.
    NextTurn(now);
}

// Sends directly instead of through SendAll, so players whose clients have not opened the game
// screen are told as well. The seats stay in the list, and SeatedUsers still names them.
void GameTable::CloseUnstarted(const std::string& message) {
    for (const auto& s : seats_) {
        if (s.Left) continue;
        send_(s.Player.User, LEventCode::FLASH_MESSAGE, Flash(message));
        send_(s.Player.User, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
    }
    phase_ = Phase::Over;
    readyStage_ = false;
    deadline_ = 0;
}

void GameTable::RemoveSeat(Seat& seat, bool tellSeat) {
    RemoveFromMatch(seat.Pos);
    const Json standUp{{"UserId", std::to_string(seat.Player.User)}, {"Pos", seat.Pos}};
    // SendAll skips seats marked Left, so whether the event goes out before or after the mark
    // decides if the removed player's own client hears it.
    if (tellSeat) SendAll(LEventCode::STANDUP_RESPONSE, standUp);
    seat.Left = true;
    if (!tellSeat) SendAll(LEventCode::STANDUP_RESPONSE, standUp);
}

bool GameTable::CountSkip(Seat& seat) {
    ++seat.Skips;
    SendAll(LEventCode::TURN_SKIP, Json{{"UserId", std::to_string(seat.Player.User)}, {"Pos", seat.Pos}, {"TurnSkiped", seat.Skips}});
    // With a limit of 3, the first and second skip return false and the third removes the seat. A
    // limit of 0 turns removal off.
    if (settings_.MaxTurnSkip > 0 && seat.Skips >= settings_.MaxTurnSkip) {
        RemoveSeat(seat, true);
        // The removed player's screen would otherwise stay on a table that sends it nothing more:
        // it is told why and sent back as if it had left.
        if (seat.Ready) {
            // Sent directly, since RemoveSeat has marked the seat Left and SendAll would pass it
            // over.
            send_(seat.Player.User, LEventCode::FLASH_MESSAGE, Flash("You missed too many turns and left the table."));
            send_(seat.Player.User, LEventCode::GAME_LEAVE_RESPONSE, Json::object());
        }
        return true;
    }
    return false;
}

void GameTable::TimeOut(std::int64_t now) {
    auto pos = CurrentPos();
    Seat* seat = pos ? SeatOf(*pos) : nullptr;
    if (!seat) return;
    // A turn can run out at two points. During a pawn choice the roll stands and a move is made
    // for the player; before the roll the turn is lost.
    if (WaitingMove()) {
        // The roll was made: a pawn is moved for the seat. It is a skipped turn only when the
        // player chose nothing in it (the table rolled for them).
        if (!seat->Acted && CountSkip(*seat)) {
            if (MatchOver()) Finish(now);
            else NextTurn(now);
            return;
        }
        // Nothing here calls NextTurn or Finish after the move, so the override has to carry the
        // game on itself.
        MoveForSeat(*seat, now);
        return;
    }
    // PassTurn is for a seat that stays. A removed seat has already been taken out of the match by
    // RemoveSeat.
    if (!CountSkip(*seat)) PassTurn();
    if (MatchOver()) Finish(now);
    else NextTurn(now);
}

void GameTable::Tick(std::int64_t now) {
    // Zero means no timer is running; without that test a closed table would look overdue on each
    // tick.
    if (deadline_ != 0 && now >= deadline_) {
        if (phase_ == Phase::Waiting && readyStage_) {
            SendAway("You were not ready in time.", now);
        } else if (phase_ == Phase::Waiting) {
            // Nobody was charged yet: the waiting players are simply sent back.
            CloseUnstarted(settings_.GameType == "PRIVATE" ? "Your friends did not join in time. Nobody was charged."
                                                           : "No opponent found. Please try again.");
        } else if (phase_ == Phase::Playing) {
            TimeOut(now);
        }
    }
    // Runs even when no timer has expired, so a seat on auto roll does not wait for its time to
    // run out.
    RunAutoRolls(now);
}

void GameTable::Finish(std::int64_t now) {
    // Set first, so the auto-roll loop, which tests the phase on each pass, stops once the game
    // has ended.
    phase_ = Phase::Over;
    deadline_ = 0;
    // Ranks: finished players in the order they finished, then whoever is still playing, then
    // those who left (last, without a share).
    int lastRank = 0;
    // The worst rank the match has given out so far, or 0 when nobody has finished.
    for (const auto& s : seats_) lastRank = std::max(lastRank, RankOf(s.Pos));
    const int seatCount = static_cast<int>(seats_.size());
    for (auto& s : seats_) {
        // In a four-seat game with one finisher, one player gone and two still playing, the ranks
        // are 1, 4, 2 and 2. StillPlays is tested before RankOf, so a subclass must keep it true
        // for a finisher who should keep their rank.
        if (s.Left || !StillPlays(s.Pos)) s.Rank = seatCount;
        else if (RankOf(s.Pos) > 0) s.Rank = RankOf(s.Pos);
        else s.Rank = lastRank + 1;
    }
    // Players who left are counted too: their stakes were taken at the start and stay in the pot.
    const Cents pot = settings_.Bet * seatCount;
    Cents charge = pot * settings_.ChargePercent / 100;
    std::vector<Seat*> winners;
    // There can be several winners: when nobody has finished, lastRank is 0 and the players still
    // in the game share rank 1.
    for (auto& s : seats_)
        if (!s.Left && s.Rank == 1) winners.push_back(&s);
    std::vector<HandPayout> payouts;
    if (!winners.empty()) {
        // Two winners at a bet of 15 with a 10 percent charge: the pot is 30, the charge 3, and 27
        // split in two gives 13 each. The charge then becomes 30 - 26 = 4, so payouts and charge
        // add up to the pot.
        const Cents share = (pot - charge) / static_cast<Cents>(winners.size());
        charge = pot - share * static_cast<Cents>(winners.size());  // an odd hundredth stays with the house
        for (Seat* w : winners) {
            w->Won = share;
            payouts.push_back({w->Player.User, share});
        }
    }
    const std::string winType = settings_.GameType == "PRIVATE" ? "PRIVATE" : settings_.MaxPlayer == 2 ? "TWO_PLAYER" : "FOUR_PLAYER";
    std::vector<GameResult> results;
    for (const auto& s : seats_) {
        GameResult r{s.Player.User, settings_.Game, winType, settings_.Bet, s.Rank, s.Won, startedAt_, now};
        // Points by rank for those who played to the end; a player who left earns none.
        const auto rankIndex = static_cast<std::size_t>(s.Rank - 1);
        // Rank 1 reads entry 0, so with the default list rank 2 earns 5 points. A rank beyond the
        // end of the list is skipped, and a negative setting counts as 0.
        if (!s.Left && s.Rank >= 1 && rankIndex < settings_.PointsByRank.size()) r.Points = std::max(0, settings_.PointsByRank[rankIndex]);
        results.push_back(r);
    }
    // Without a winner there is nobody to pay, so the store is not asked to settle and the stakes
    // go back below.
    Outcome settled = winners.empty() ? Outcome::Refused : store_.SettleHand(handId_, payouts, charge, results, now);
    if (settled != Outcome::Done) {
        spdlog::warn("table {}: hand {} not settled; every stake is returned", settings_.RoomId, handId_);
        store_.ReturnHand(handId_, "game stake returned", now);
        // The winnings were not paid, so they are cleared before the result is built; otherwise
        // clients would show amounts nobody received.
        for (auto& s : seats_) s.Won = 0;
    }
    std::vector<const Seat*> byRank;
    for (const auto& s : seats_) byRank.push_back(&s);
    // Sorting pointers leaves seats_ in joining order, and the stable sort keeps that order among
    // players who share a rank.
    std::stable_sort(byRank.begin(), byRank.end(), [](const Seat* a, const Seat* b) { return a->Rank < b->Rank; });
    Json list = Json::array();
    for (const Seat* s : byRank)
        list.push_back({{"UserId", std::to_string(s->Player.User)}, {"Name", s->Player.Name}, {"Rank", s->Rank}, {"Pos", s->Pos},
                        {"WinAmt", ChipsOf(s->Won)}, {"PicUrl", s->Player.PicUrl}});
    // The list includes players who left, though SendAll does not deliver it to them.
    SendAll(LEventCode::SET_WINNER, list);
}

}  // namespace pellino::server::games
