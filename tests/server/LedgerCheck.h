#pragma once
// The money check every server test ends with: chips are only made by issuing them (welcome
// chips, rewards, purchases) and only moved by games and purchases at tables, so every chip
// issued is held by a player (the ledger), by the house (its takings) or as the stake of a hand
// that is still running.
#include <string>
#include <string_view>

namespace pellino::server::test {

// One SQL query giving the chips held in a currency ("Coins" or "FunCoins"), for a test that
// reads the server's database directly.
inline std::string HeldChipsSql(std::string_view currency) {
    const std::string c = "'" + std::string(currency) + "'";
    return "SELECT (SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE currency = " + c +
           ") + (SELECT COALESCE(SUM(amount), 0) FROM house_ledger WHERE currency = " + c +
           ") + (SELECT COALESCE(SUM(h.bet), 0) FROM hands h JOIN hand_players p ON p.hand_id = h.id "
           "WHERE h.status = 'running' AND h.currency = " + c + ")";
}

}  // namespace pellino::server::test
