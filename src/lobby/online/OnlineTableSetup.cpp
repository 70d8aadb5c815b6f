/*
 * Turns the choices of game, play type, mode, seats and bet into a filled TableInfoModel, stores
 * it and starts the game scene. A record comes from one of the three builders; the online path
 * goes on through ChooseOnlineBet, the private one through CheckPrivateCreate, CreateRequestFor
 * and, after the reply, PrivateTableCreated. StoreAndPlay is the last step. The functions keep no
 * state between calls, so the caller's record carries everything from one step to the next.
 */
#include "lobby/online/OnlineTableSetup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <spdlog/spdlog.h>

#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"

namespace pellino::lobby {

using app::EnumToString;

namespace {
constexpr const char* kNotStored = "The game could not be saved on this device. Please try again.";
}

std::string AmountText(double amount) {
    // The finite test comes first because infinity equals its own floor and must not reach the
    // cast. The 9.0e15 bound stays below 2^53, where a double still holds whole numbers exactly,
    // and well inside long long.
    if (std::isfinite(amount) && amount == std::floor(amount) && std::fabs(amount) < 9.0e15)
        return std::to_string(static_cast<long long>(amount));
    char buf[64];
    // This form of to_chars writes the shortest text that reads back as the same double, so 12.5
    // gives "12.5" and not a row of zeros. 64 characters are ample for it.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, amount);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string PoolName(const app::TableInfoModel& t) {
    // Reads five fields of the record as they are now, so seats and mode must be set before the
    // name is asked for: FUN, LUDO, PRIVATE, CLASSIC and 4 give FUN_LUDO_PRIVATE_CLASSIC_4.
    return EnumToString(t.playType) + "_" + EnumToString(t.game) + "_" + EnumToString(t.gameType) + "_" +
           EnumToString(t.gameMode) + "_" + std::to_string(t.MaxPlayer);
}

std::string OnlineLobbyName(const app::TableInfoModel& t) { return PoolName(t) + "_" + AmountText(t.BetAmount); }

std::string OnlineRoomName(const app::TableInfoModel& t) {
    return EnumToString(t.playType) + "_" + EnumToString(t.game) + "_" + EnumToString(t.gameType) + "_" +
           EnumToString(t.gameMode) + "_" + AmountText(t.BetAmount);
}

app::GameMode ModeOfToggles(bool classic, bool oneGoti, bool twoGoti) {
    if (classic) return app::GameMode::CLASSIC;
    if (oneGoti) return app::GameMode::QUICK;
    if (twoGoti) return app::GameMode::TWOGOTI;
    return app::GameMode::CLASSIC;  // no mode toggle on: the record's default
}

namespace {
app::TableInfoModel Fresh(app::Game game, app::PlayType playType, app::GameType gameType) {
    app::TableInfoModel t;
    t.game = game;
    t.playType = playType;
    t.gameType = gameType;
    t.gameMode = app::GameMode::CLASSIC;
    t.pinColor = app::PinColor::red;
    t.BetAmount = 0;
    t.MaxPlayer = 2;
    return t;
}
}  // namespace

app::TableInfoModel NewOnlineTable(app::Game game, app::PlayType playType) {
    return Fresh(game, playType, app::GameType::ONLINE);
}

app::TableInfoModel NewPrivateTable(app::Game game, app::PlayType playType) {
    return Fresh(game, playType, app::GameType::PRIVATE);
}

// Play type, bet and seats stay at the model's defaults, since the keypad supplies just a game and
// a code. Lobby and room name are filled as PrivateTableCreated fills them for the creator, so
// both sides name the same room; IsJoinRoom marks this record as the joining side.
app::TableInfoModel PrivateJoinTable(app::Game game, const std::string& code) {
    app::TableInfoModel t;
    t.game = game;
    t.gameType = app::GameType::PRIVATE;
    t.gameMode = app::GameMode::CLASSIC;
    t.pinColor = app::PinColor::red;
    t.LobbyId = std::nullopt;
    t.RoomId = std::nullopt;
    t.RoomName = code;
    t.IsJoinRoom = true;
    t.LobbyName = std::string(PrivateLobbyName);
    return t;
}

double BalanceFor(const app::UserProfileModel& profile, app::PlayType playType) {
    return playType == app::PlayType::FUN ? profile.FunCoins : profile.Coins;
}

bool CanAfford(const app::UserProfileModel& profile, app::PlayType playType, double bet) {
    return BalanceFor(profile, playType) >= bet;
}

std::vector<net::OnlineGameBetResModel> SortedByAmount(std::vector<net::OnlineGameBetResModel> bets) {
    std::stable_sort(bets.begin(), bets.end(), [](const auto& a, const auto& b) { return a.BetAmt < b.BetAmt; });
    return bets;
}

std::optional<long long> WaitingCount(const net::OnlineGameBetResModel& bet) {
    const std::string text = bet.OnlinePlayer.value_or("");
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be used up: "12" gives 12, while "12+", " 12" and a number too large for
    // long long give nothing. A missing count becomes the empty text and gives nothing as well,
    // which keeps "unknown" apart from a real 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<std::string> ChooseOnlineBet(app::TableInfoModel& table, std::int64_t betAmt, app::GameMode mode,
                                           const app::UserProfileModel& profile) {
    // Checked before anything is written, so a refused bet leaves the record as it was.
    if (!CanAfford(profile, table.playType, static_cast<double>(betAmt))) return std::string(MsgInsufficientCoin);
    table.BetAmount = static_cast<double>(betAmt);
    table.gameMode = mode;
    // Both names are built from the bet and mode just set, so they must come after them. With FUN,
    // LUDO, ONLINE, 4 seats, QUICK and a bet of 50 the lobby is FUN_LUDO_ONLINE_QUICK_4_50 and the
    // room FUN_LUDO_ONLINE_QUICK_50.
    table.LobbyName = OnlineLobbyName(table);
    table.RoomName = OnlineRoomName(table);
    return std::nullopt;
}

std::optional<std::string> CheckPrivateCreate(const app::TableInfoModel& table, const app::UserProfileModel& profile) {
    // A bet of 0 means that none was chosen. It has to be caught first, because a balance of 0 or
    // more would cover it and the next check would let it pass.
    if (table.BetAmount == 0) return std::string(MsgSelectBet);
    if (!CanAfford(profile, table.playType, table.BetAmount)) return std::string(MsgInsufficientCoin);
    return std::nullopt;
}

net::CreatePvtTblReqModel CreateRequestFor(const app::TableInfoModel& table, const std::string& userId) {
    net::CreatePvtTblReqModel r;
    r.Game = table.game;
    r.UserId = userId;
    r.Players = table.MaxPlayer;
    r.BetAmount = table.BetAmount;
    return r;
}

void PrivateTableCreated(app::TableInfoModel& table, const std::string& code) {
    table.LobbyName = std::string(PrivateLobbyName);
    table.RoomName = code;
}

bool StoreTableInfo(const app::TableInfoModel& table) {
    // Without a preference manager this counts as a failed write, so StoreAndPlay takes the same
    // refusal path for both.
    return app::PreferenceManager::HasInstance() && app::PreferenceManager::SetTableInfo(table);
}

bool StoreAndPlay(const app::TableInfoModel& table) {
    if (!StoreTableInfo(table)) {
        if (app::ApplicationManager::HasInstance()) app::ApplicationManager::Instance().ShowToast(kNotStored, true);
        else spdlog::error("{}", kNotStored);
        return false;
    }
    game::GameServices::Load(std::string(app::Constant::SCENE_GAME));
    return true;
}

}  // namespace pellino::lobby
