#pragma once
// What the online and private-table set-up screens write into the game settings record, kept
// apart from the screens so that the command-line shortcut (`--play online|private`) fills the
// record through exactly the same steps.
//
// Names: a bet list is asked for by its pool, "{playType}_{game}_{gameType}_{gameMode}_{MaxPlayer}"
// with the enum values by name (CASH_LUDO_ONLINE_CLASSIC_2). A chosen online bet gives the lobby
// name of the room server, the pool followed by "_" and the bet (CASH_LUDO_ONLINE_CLASSIC_2_10),
// and the room name, the same without the seat count (CASH_LUDO_ONLINE_CLASSIC_10). Amounts are
// written as decimal numbers, without a fraction when they are whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Enums.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "net/wire/RpcRecords.h"

namespace pellino::lobby {

inline constexpr std::string_view MsgInsufficientCoin = "Insufficient coin to play game!";
inline constexpr std::string_view MsgSelectBet = "Please select your bet amount!";
inline constexpr std::string_view LoaderLoadingGame = "Loading Game";
// The lobby name of every private table; its room name is the table code.
inline constexpr std::string_view PrivateLobbyName = "PRIVATE";
// Table codes are at most this many decimal digits.
inline constexpr std::size_t MaxTableCodeDigits = 10;

// A decimal amount: 10 -> "10", 12.5 -> "12.5".
std::string AmountText(double amount);

// The pool of a record (bet list request) and the names a chosen online bet gives.
std::string PoolName(const app::TableInfoModel& table);
std::string OnlineLobbyName(const app::TableInfoModel& table);
std::string OnlineRoomName(const app::TableInfoModel& table);

// The mode of the mode toggles: classic, else one goti (QUICK), else two goti.
app::GameMode ModeOfToggles(bool classic, bool oneGoti, bool twoGoti);

// A fresh record of the online set-up after its reset: ONLINE, CLASSIC, 2 seats, bet 0, red.
app::TableInfoModel NewOnlineTable(app::Game game, app::PlayType playType);
// A fresh record of the private-table set-up after its reset: PRIVATE, CLASSIC, 2 seats, bet 0, red.
app::TableInfoModel NewPrivateTable(app::Game game, app::PlayType playType);
// The record of the join keypad: PRIVATE, CLASSIC, red, and the code as room name.
app::TableInfoModel PrivateJoinTable(app::Game game, const std::string& code);

// The balance a play type plays for: Coins for CASH, FunCoins for FUN.
double BalanceFor(const app::UserProfileModel& profile, app::PlayType playType);
// An equal balance is enough.
bool CanAfford(const app::UserProfileModel& profile, app::PlayType playType, double bet);

// The bets of a reply sorted by amount (a stable sort: equal amounts keep the reply's order).
std::vector<net::OnlineGameBetResModel> SortedByAmount(std::vector<net::OnlineGameBetResModel> bets);
// The waiting count of a bet, when its text is a whole decimal number.
std::optional<long long> WaitingCount(const net::OnlineGameBetResModel& bet);

// An online bet chosen: the message that refuses it (not enough chips), or nothing with the
// record filled (bet, mode, lobby and room names).
std::optional<std::string> ChooseOnlineBet(app::TableInfoModel& table, std::int64_t betAmt, app::GameMode mode,
                                           const app::UserProfileModel& profile);
// A private table about to be created: the message that refuses it (no bet chosen, not enough
// chips) or nothing.
std::optional<std::string> CheckPrivateCreate(const app::TableInfoModel& table, const app::UserProfileModel& profile);
// The request that creates the private table of a record.
net::CreatePvtTblReqModel CreateRequestFor(const app::TableInfoModel& table, const std::string& userId);
// The server made the table: the record enters its room by the code.
void PrivateTableCreated(app::TableInfoModel& table, const std::string& code);

// Stores the record for the game scene. False when it could not be written.
bool StoreTableInfo(const app::TableInfoModel& table);
// Stores the record and loads the game scene; false (toast shown, nothing loaded) when the
// record could not be stored: the game scene would otherwise start the game stored before.
bool StoreAndPlay(const app::TableInfoModel& table);

}  // namespace pellino::lobby
