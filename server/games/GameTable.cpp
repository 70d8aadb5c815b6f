#include "games/GameTable.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "game/rules/SeatOrder.h"

namespace pellino::server::games {

namespace {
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
    if (text.empty() || text.size() > 12) return std::nullopt;
    Cents whole = 0, frac = 0;
    int fracDigits = 0;
    bool dot = false;
    for (char c : text) {
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            if (!dot) whole = whole * 10 + (c - '0');
            else if (++fracDigits <= 2) frac = frac * 10 + (c - '0');
            else if (c != '0') return std::nullopt;  // finer than a hundredth
        } else {
            return std::nullopt;
        }
    }
    if (fracDigits == 1) frac *= 10;
    return whole * 100 + frac;
}

double ChipsOf(Cents c) { return static_cast<double>(c) / 100.0; }

int Remaining(std::int64_t deadline, std::int64_t now) { return static_cast<int>(std::max<std::int64_t>(0, deadline - now)); }
}  // namespace

std::optional<TableSettings> ParsePool(const std::string& lobbyName) {
    auto parts = Split(lobbyName, '_');
    // The game's own name has underscores: SNAKE_AND_LADDERS is three words.
    if (parts.size() == 8 && parts[1] == "SNAKE" && parts[2] == "AND" && parts[3] == "LADDERS") {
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
    if ((t.Game != "LUDO" && t.Game != "SNAKE_AND_LADDERS") || t.GameType != "ONLINE") return std::nullopt;
    if (t.GameMode != "CLASSIC" && t.GameMode != "QUICK" && t.GameMode != "TWOGOTI") return std::nullopt;
    if (parts[4].size() != 1 || parts[4][0] < '2' || parts[4][0] > '4') return std::nullopt;
    t.MaxPlayer = parts[4][0] - '0';
    auto bet = ParseChips(parts[5]);
    if (!bet) return std::nullopt;
    t.Bet = *bet;
    return t;
}

GameTable::GameTable(TableSettings settings, Store& store, rules::RandomFn random, Sender send, std::int64_t now)
    : settings_(std::move(settings)), store_(store), random_(std::move(random)), send_(std::move(send)) {
    settings_.MaxPlayer = std::clamp(settings_.MaxPlayer, 2, 4);
    settings_.ChargePercent = std::clamp(settings_.ChargePercent, 0, 100);
    deadline_ = now + settings_.WaitTime;
}

GameTable::Seat* GameTable::FindSeat(UserKey user) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Player.User == user; });
    return it != seats_.end() ? &*it : nullptr;
}

const GameTable::Seat* GameTable::FindSeat(UserKey user) const {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Player.User == user; });
    return it != seats_.end() ? &*it : nullptr;
}

const GameTable::Seat* GameTable::SeatAt(int pos) const {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Pos == pos; });
    return it != seats_.end() ? &*it : nullptr;
}

GameTable::Seat* GameTable::SeatOf(int pos) {
    auto it = std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.Pos == pos; });
    return it != seats_.end() ? &*it : nullptr;
}

Cents GameTable::BalanceOf(UserKey user) {
    Balances b = store_.BalanceOf(user);
    return Kind() == Currency::Coins ? b.Coins : b.FunCoins;
}

void GameTable::SendAll(EventCode code, const Json& data) {
    // A seat whose client has not opened its game screen yet gets the whole state when it does.
    for (const auto& s : seats_)
        if (!s.Left && s.Ready) send_(s.Player.User, code, data);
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
    j["EvenOddCost"] = 0;
    j["EvenOddCount"] = 0;
    j["MaxTurnSkip"] = settings_.MaxTurnSkip;
    j["IsEnablePinIndex"] = false;
    j["IsEvenOddEnable"] = false;
    j["IsEnableAutoDiceRoll"] = false;
    j["PlayerTTL"] = 120;
    j["RoomTTL"] = 360;
    j["Plugin"] = Plugin();
    j["LobbyId"] = settings_.LobbyId;
    j["RoomId"] = settings_.RoomId;
    j["TableCharge"] = std::to_string(settings_.ChargePercent) + "%";
    j["Level"] = settings_.Level;
    return j;
}

Json GameTable::PlayerData() {
    const bool started = phase_ != Phase::Waiting;
    Json list = Json::array();
    for (const auto& s : seats_) {
        if (s.Left) continue;
        Json p;
        p["UserId"] = std::to_string(s.Player.User);
        p["Pos"] = s.Pos;
        p["Name"] = s.Player.Name;
        p["Coins"] = BalanceOf(s.Player.User) / 100;
        p["PicUrl"] = s.Player.PicUrl;
        p["IsBot"] = false;
        p["WinRank"] = started ? RankOf(s.Pos) : 0;
        p["state"] = started ? StateOf(s.Pos) : std::string("INACTIVE");
        p["PawnData"] = PawnsOf(s.Pos);
        p["HudData"] = "";
        p["IsCanBuyEO"] = false;
        p["EOCount"] = 0;
        list.push_back(p);
    }
    return list;
}

Json GameTable::SeatPositions() const {
    std::vector<int> taken;
    for (const auto& s : seats_)
        if (!s.Left) taken.push_back(s.Pos);
    std::sort(taken.begin(), taken.end());
    Json list = Json::array();
    for (int p : taken) list.push_back({{"Pos", p}});
    return list;
}

Json GameTable::PawnData() const {
    Json list = Json::array();
    for (const auto& s : seats_)
        if (!s.Left && StillPlays(s.Pos) ) list.push_back({{"UserId", std::to_string(s.Player.User)}, {"Pos", s.Pos}, {"PawnData", PawnsOf(s.Pos)}});
    return list;
}

Json GameTable::TurnData(const std::string& userId, int pos, int diceNumber, bool isWin, std::int64_t now) const {
    return Json{{"UserId", userId}, {"Pos", pos}, {"TableActionTime", settings_.TableActionTime}, {"ActionTime", Remaining(deadline_, now)},
                {"IsWin", isWin}, {"DiceNumber", diceNumber}, {"SetTimer", true}};
}

Json GameTable::SelectionData(const std::string& userId, int pos, int diceNumber, bool joiner, std::int64_t now) const {
    return Json{{"UserId", userId}, {"Pos", pos}, {"TableActionTime", settings_.TableActionTime}, {"ActionTime", Remaining(deadline_, now)},
                {"DiceNumber", diceNumber}, {"IsJoiner", joiner}};
}

void GameTable::SendSeats() {
    SendAll(EventCode::SET_PLAYER_DATA, PlayerData());
    SendAll(EventCode::SEAT_POSITION, SeatPositions());
}

void GameTable::SendState(UserKey user, std::int64_t now) {
    // The table comes first: applying it empties the board, and the seats name the players the
    // later events refer to.
    send_(user, EventCode::TABLE_INFO, TableInfo());
    send_(user, EventCode::SET_PLAYER_DATA, PlayerData());
    send_(user, EventCode::SEAT_POSITION, SeatPositions());
    if (phase_ == Phase::Waiting) {
        Json wait = {{"RoomCode", settings_.GameType == "PRIVATE" ? settings_.RoomName : std::string()},
                     {"ActionTime", Remaining(deadline_, now)}};
        send_(user, EventCode::SET_PRIVATE_GAME_INFO, wait);
        return;
    }
    if (handId_.empty()) return;
    send_(user, EventCode::GAME_HAND_ID, Json{{"HandId", handId_}});
    send_(user, EventCode::SYNC_GAME_DATA, PawnData());
    if (phase_ == Phase::Playing) SendRunningTurn(user, now);
}

bool GameTable::Join(const TablePlayer& player, std::int64_t now) {
    if (Seat* seat = FindSeat(player.User)) return !seat->Left;
    if (phase_ != Phase::Waiting || static_cast<int>(seats_.size()) >= settings_.MaxPlayer) return false;
    for (int pos : rules::GameSlots(settings_.MaxPlayer)) {
        if (SeatAt(pos)) continue;
        Seat seat;
        seat.Player = player;
        seat.Pos = pos;
        seats_.push_back(seat);
        break;
    }
    if (seats_.size() == 1) deadline_ = now + settings_.WaitTime;
    SendSeats();
    return true;
}

void GameTable::Leave(UserKey user, std::int64_t now) {
    Seat* seat = FindSeat(user);
    if (!seat || seat->Left) return;
    if (phase_ == Phase::Waiting) {
        send_(user, EventCode::GAME_LEAVE_RESPONSE, Json::object());
        std::erase_if(seats_, [&](const Seat& s) { return s.Player.User == user; });
        if (seats_.empty()) phase_ = Phase::Over;
        else SendSeats();
        return;
    }
    if (phase_ != Phase::Playing) return;
    send_(user, EventCode::GAME_LEAVE_RESPONSE, Json::object());
    const bool wasCurrent = CurrentPos() == seat->Pos;
    RemoveSeat(*seat);
    if (MatchOver()) Finish(now);
    else if (wasCurrent) NextTurn(now);
}

void GameTable::OnEvent(UserKey user, int code, const Json& data, std::int64_t now) {
    Seat* seat = FindSeat(user);
    if (!seat || seat->Left) {
        spdlog::info("table {}: event {} from user {} without a seat; refused", settings_.RoomId, code, user);
        return;
    }
    switch (static_cast<EventCode>(code)) {
        case EventCode::GAME_INIT:
            seat->Ready = true;
            SendState(user, now);
            if (phase_ == Phase::Waiting && static_cast<int>(seats_.size()) == settings_.MaxPlayer &&
                std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.Ready; }))
                Start(now);
            return;
        case EventCode::ON_APPLICATION_FOCUS:
            SendState(user, now);
            send_(user, EventCode::ON_APPLICATION_FOCUS_RESPONSE, Json::object());
            return;
        case EventCode::GAME_LEAVE_REQUEST:
            Leave(user, now);
            return;
        case EventCode::ON_DICE_ROLL:
        case EventCode::ON_PAWN_CLICK:
            if (phase_ != Phase::Playing) {
                spdlog::info("table {}: event {} from user {} outside a game; refused", settings_.RoomId, code, user);
                return;
            }
            Play(*seat, static_cast<EventCode>(code), data, now);
            return;
        default:
            spdlog::info("table {}: event {} is not played at this table; ignored", settings_.RoomId, code);
            return;
    }
}

void GameTable::Start(std::int64_t now) {
    // A player who cannot pay the stake is sent away; the others keep waiting for a new player.
    bool removed = false;
    for (auto& s : seats_) {
        if (BalanceOf(s.Player.User) >= settings_.Bet) continue;
        send_(s.Player.User, EventCode::FLASH_MESSAGE, Json{{"MsgType", "Flash"}, {"Msg", "Insufficient coin to play game!"}});
        send_(s.Player.User, EventCode::GAME_LEAVE_RESPONSE, Json::object());
        s.Left = true;
        removed = true;
    }
    if (removed) {
        std::erase_if(seats_, [](const Seat& s) { return s.Left; });
        SendSeats();
        return;
    }
    handId_ = settings_.RoomId + "-" + std::to_string(now);
    HandStart hand{handId_, settings_.RoomId, settings_.Game, Kind(), settings_.Bet, {}, now};
    for (const auto& s : seats_) hand.Players.push_back(s.Player.User);
    Outcome taken = store_.StartHand(hand);
    if (taken != Outcome::Done) {
        spdlog::warn("table {}: stakes could not be taken ({}); the game does not start", settings_.RoomId, static_cast<int>(taken));
        handId_.clear();
        CloseUnstarted("The game could not start. Your chips are safe.");
        return;
    }
    StartMatch(now);
    phase_ = Phase::Playing;
    startedAt_ = now;
    SendAll(EventCode::GAME_HAND_ID, Json{{"HandId", handId_}});
    SendAll(EventCode::SET_PLAYER_DATA, PlayerData());
    SendAll(EventCode::GAME_START_RESPONSE, Json::object());
    NextTurn(now);
}

void GameTable::CloseUnstarted(const std::string& message) {
    for (const auto& s : seats_) {
        if (s.Left) continue;
        send_(s.Player.User, EventCode::FLASH_MESSAGE, Json{{"MsgType", "Flash"}, {"Msg", message}});
        send_(s.Player.User, EventCode::GAME_LEAVE_RESPONSE, Json::object());
    }
    phase_ = Phase::Over;
    deadline_ = 0;
}

void GameTable::RemoveSeat(Seat& seat) {
    RemoveFromMatch(seat.Pos);
    SendAll(EventCode::STANDUP_RESPONSE, Json{{"UserId", std::to_string(seat.Player.User)}, {"Pos", seat.Pos}});
    seat.Left = true;
}

void GameTable::TimeOut(std::int64_t now) {
    auto pos = CurrentPos();
    Seat* seat = pos ? SeatOf(*pos) : nullptr;
    if (!seat) return;
    ++seat->Skips;
    SendAll(EventCode::TURN_SKIP, Json{{"UserId", std::to_string(seat->Player.User)}, {"Pos", seat->Pos}, {"TurnSkiped", seat->Skips}});
    if (settings_.MaxTurnSkip > 0 && seat->Skips >= settings_.MaxTurnSkip) RemoveSeat(*seat);
    else PassTurn();
    if (MatchOver()) Finish(now);
    else NextTurn(now);
}

void GameTable::Tick(std::int64_t now) {
    if (deadline_ == 0 || now < deadline_) return;
    if (phase_ == Phase::Waiting) {
        // Nobody was charged yet: the waiting players are simply sent back.
        CloseUnstarted("No opponent found. Please try again.");
    } else if (phase_ == Phase::Playing) {
        TimeOut(now);
    }
}

void GameTable::Finish(std::int64_t now) {
    phase_ = Phase::Over;
    deadline_ = 0;
    // Ranks: finished players in the order they finished, then whoever is still playing, then
    // those who left (last, without a share).
    int lastRank = 0;
    for (const auto& s : seats_) lastRank = std::max(lastRank, RankOf(s.Pos));
    const int seatCount = static_cast<int>(seats_.size());
    for (auto& s : seats_) {
        if (s.Left || !StillPlays(s.Pos)) s.Rank = seatCount;
        else if (RankOf(s.Pos) > 0) s.Rank = RankOf(s.Pos);
        else s.Rank = lastRank + 1;
    }
    const Cents pot = settings_.Bet * seatCount;
    Cents charge = pot * settings_.ChargePercent / 100;
    std::vector<Seat*> winners;
    for (auto& s : seats_)
        if (!s.Left && s.Rank == 1) winners.push_back(&s);
    std::vector<HandPayout> payouts;
    if (!winners.empty()) {
        const Cents share = (pot - charge) / static_cast<Cents>(winners.size());
        charge = pot - share * static_cast<Cents>(winners.size());  // an odd hundredth stays with the house
        for (Seat* w : winners) {
            w->Won = share;
            payouts.push_back({w->Player.User, share});
        }
    }
    const std::string winType = settings_.GameType == "PRIVATE" ? "PRIVATE" : settings_.MaxPlayer == 2 ? "TWO_PLAYER" : "FOUR_PLAYER";
    std::vector<GameResult> results;
    for (const auto& s : seats_) results.push_back({s.Player.User, settings_.Game, winType, settings_.Bet, s.Rank, s.Won, startedAt_, now});
    Outcome settled = winners.empty() ? Outcome::Refused : store_.SettleHand(handId_, payouts, charge, results, now);
    if (settled != Outcome::Done) {
        spdlog::warn("table {}: hand {} not settled; every stake is returned", settings_.RoomId, handId_);
        store_.ReturnHand(handId_, "game stake returned", now);
        for (auto& s : seats_) s.Won = 0;
    }
    std::vector<const Seat*> byRank;
    for (const auto& s : seats_) byRank.push_back(&s);
    std::stable_sort(byRank.begin(), byRank.end(), [](const Seat* a, const Seat* b) { return a->Rank < b->Rank; });
    Json list = Json::array();
    for (const Seat* s : byRank)
        list.push_back({{"UserId", std::to_string(s->Player.User)}, {"Name", s->Player.Name}, {"Rank", s->Rank}, {"Pos", s->Pos},
                        {"WinAmt", ChipsOf(s->Won)}, {"PicUrl", s->Player.PicUrl}});
    SendAll(EventCode::SET_WINNER, list);
}

}  // namespace pellino::server::games
