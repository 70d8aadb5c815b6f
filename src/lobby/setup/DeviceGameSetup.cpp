/*
 * Turns the choice made on a set-up screen into the two records a game on the device starts from,
 * the table and its seat list, and stores them. StoreDeviceGameChoice is the whole path: TableFor
 * and SeatsFor read the same choice, and StoreDeviceGame writes both results. The game type picks
 * the builders, with LOCAL giving named human seats and any other type one human against bots.
 * Offline mode is switched on only once the records are stored.
 */
#include "lobby/setup/DeviceGameSetup.h"

#include "app/ApplicationManager.h"
#include "app/Extensions.h"
#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"

namespace pellino::lobby {

using app::LPlayerData;

namespace {

LPlayerData Seat(std::string name, int pos, std::string userId, const std::string& picture, bool bot) {
    LPlayerData d;
    d.Name = std::move(name);
    d.Pos = pos;
    d.UserId = std::move(userId);
    d.PicUrl = app::ApplicationManager::GetDefaultUserImagePath(picture, "");
    d.IsBot = bot;
    return d;
}

// Any Unicode white space counts: a field of no-break or ideographic spaces is blank too.
bool IsBlank(const std::string& s) { return app::Extensions::IsNullOrEmpty(s); }

}  // namespace

app::TableInfoModel NewComputerTable(app::Game game) {
    app::TableInfoModel t;
    t.game = game;
    t.gameType = app::GameType::COMPUTER;
    t.gameMode = app::GameMode::CLASSIC;
    t.MaxPlayer = 2;
    t.BetAmount = 0;
    t.pinColor = app::PinColor::red;
    return t;
}

// Differs from the computer table in the game type alone; TableFor later puts in the chosen count.
app::TableInfoModel NewLocalTable(app::Game game) {
    app::TableInfoModel t;
    t.game = game;
    t.gameType = app::GameType::LOCAL;
    t.gameMode = app::GameMode::CLASSIC;
    t.MaxPlayer = 2;  // ManagePlayers(TWO)
    t.BetAmount = 0;
    t.pinColor = app::PinColor::red;
    return t;
}

// Seat ids are the user id with a digit appended as text: for user "7" and three players they are
// "7", "72" and "73", at positions 0, 1 and 2.
std::vector<LPlayerData> ComputerSeats(int players, const std::string& userId) {
    std::vector<LPlayerData> seats;
    // A count outside 2 to 4 gives an empty list.
    if (players < 2 || players > 4) return seats;
    seats.push_back(Seat("You", 0, userId, "1", false));
    if (players == 2) {
        // With two players the second seat takes position 2, not 1, while its id still ends in
        // "2".
        seats.push_back(Seat("Computer", 2, userId + "2", "comp_1", true));
        return seats;
    }
    seats.push_back(Seat("Computer 1", 1, userId + "2", "comp_1", true));
    seats.push_back(Seat("Computer 2", 2, userId + "3", "comp_2", true));
    if (players == 4) seats.push_back(Seat("Computer 3", 3, userId + "4", "comp_3", true));
    return seats;
}

std::vector<LPlayerData> LocalSeats(int players, const std::string& userId, const std::array<std::string, 4>& names) {
    // Name fields: 0 red, 1 green, 2 yellow, 3 blue.
    auto name = [&](int field, const char* fallback) { return IsBlank(names[field]) ? std::string(fallback) : names[field]; };
    std::vector<LPlayerData> seats;
    if (players == 2) {
        seats.push_back(Seat(name(0, "Player1"), 0, userId, "1", false));
        // The name comes from field 2 to match position 2, but the fallback counts seats: with
        // blank fields the two are called "Player1" and "Player2".
        seats.push_back(Seat(name(2, "Player2"), 2, userId + "2", "2", false));
    } else if (players == 3) {
        seats.push_back(Seat(name(0, "Player1"), 0, userId, "1", false));
        seats.push_back(Seat(name(1, "Player2"), 1, userId + "2", "2", false));
        seats.push_back(Seat(name(2, "Player3"), 2, userId + "3", "3", false));
    } else if (players == 4) {
        seats.push_back(Seat(name(0, "Player1"), 0, userId, "1", false));
        seats.push_back(Seat(name(1, "Player2"), 1, userId + "2", "2", false));
        seats.push_back(Seat(name(2, "Player3"), 2, userId + "3", "3", false));
        // A blank fourth field would otherwise leave the seat without a name.
        seats.push_back(Seat(name(3, "Player4"), 3, userId + "4", "4", false));
    }
    return seats;
}

bool StoreDeviceGame(const app::TableInfoModel& table, const std::vector<LPlayerData>& seats) {
    // A kill between two separate writes left the new table with the old seats.
    const bool stored = app::PreferenceManager::WriteTogether([&] {
        // The seats are written only if the table was accepted, and the result is true only when
        // both were.
        return app::PreferenceManager::SetTableInfo(table) && app::PreferenceManager::SetPlayersGameData(seats);
    });
    if (!stored) return false;
    // Left untouched on failure, so a failed store does not change the mode.
    game::GameServices::SetOffline(true);
    return true;
}

app::TableInfoModel TableFor(const DeviceGameChoice& choice) {
    // A count outside 2 to 4 keeps the builder's default of 2 in MaxPlayer.
    const bool counted = choice.players >= 2 && choice.players <= 4;
    if (choice.gameType == app::GameType::LOCAL) {
        auto table = NewLocalTable(choice.game);
        if (counted) table.MaxPlayer = choice.players;  // ManagePlayers(count)
        return table;
    }
    auto table = NewComputerTable(choice.game);
    if (counted) table.MaxPlayer = choice.players;
    // Only the computer table takes the chosen colour; a local one stays red, as its seats cover
    // fixed colours.
    table.pinColor = choice.color;
    return table;
}

std::vector<LPlayerData> SeatsFor(const DeviceGameChoice& choice, const std::string& userId) {
    if (choice.gameType == app::GameType::LOCAL) return LocalSeats(choice.players, userId, choice.names);
    return ComputerSeats(choice.players, userId);
}

// Falls back step by step: the stored profile's id, then the id a fresh profile model carries,
// then "1". The stored profile is asked for only when the preference manager exists.
std::string DeviceUserId() {
    if (app::PreferenceManager::HasInstance())
        if (auto profile = app::PreferenceManager::GetUserProfile(); profile && profile->UserId) return *profile->UserId;
    return app::UserProfileModel{}.UserId.value_or("1");
}

bool StoreDeviceGameChoice(const DeviceGameChoice& choice, const std::string& userId) {
    return StoreDeviceGame(TableFor(choice), SeatsFor(choice, userId));
}

}  // namespace pellino::lobby
