#pragma once
// What the two set-up screens of games on the device write before the game
// scene loads: the game settings record and the seat list. Kept apart from
// the screens so the command-line shortcut writes exactly the same records.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/Enums.h"
#include "app/models/LPlayerData.h"
#include "app/models/TableInfoModel.h"

namespace pellino::lobby {

// A fresh record as the screen's ResetFields leaves it.
app::TableInfoModel NewComputerTable(app::Game game);  // COMPUTER, CLASSIC, 2 players, bet 0, red
app::TableInfoModel NewLocalTable(app::Game game);     // LOCAL, CLASSIC, bet 0, red

// Seats of a game against the computer: "You" at 0 and one to three
// computer seats (2 players: position 2; 3: positions 1 and 2; 4: 1, 2, 3).
// Any other count gives an empty list.
std::vector<app::LPlayerData> ComputerSeats(int players, const std::string& userId);

// Seats of a pass-and-play game. names[] are the name fields in the order
// red, green, yellow, blue; a blank field gives the default name.
// 2 players use red and yellow, 3 red, green and yellow, 4 all four.
std::vector<app::LPlayerData> LocalSeats(int players, const std::string& userId,
                                         const std::array<std::string, 4>& names);

// Stores the record and the seat list in one transaction, and switches offline mode on. False
// (nothing stored, offline mode unchanged) when the preferences could not be written: the game
// scene would otherwise start whatever game was stored before.
bool StoreDeviceGame(const app::TableInfoModel& table, const std::vector<app::LPlayerData>& seats);

// A game on the device as a set-up screen (or the command line) chose it. Both set-up screens
// and `--play` turn a choice into the stored records through the functions below, so the
// command line starts exactly the game the screens would.
struct DeviceGameChoice {
    app::GameType gameType = app::GameType::COMPUTER;  // COMPUTER or LOCAL
    app::Game game = app::Game::LUDO;
    int players = 2;                                   // the player toggle that is on (0: none)
    app::PinColor color = app::PinColor::red;          // the user's colour (against the computer)
    std::array<std::string, 4> names;                  // name fields red, green, yellow, blue (local)
};

// The settings record of a choice: the fresh record of its kind with the players (2 to 4;
// another count keeps the fresh record's) and the colour.
app::TableInfoModel TableFor(const DeviceGameChoice& choice);
// The seat list of a choice (ComputerSeats or LocalSeats).
std::vector<app::LPlayerData> SeatsFor(const DeviceGameChoice& choice, const std::string& userId);
// The user id the seats are built from: the stored profile's, or the offline guest's "1"
// when no profile is stored.
std::string DeviceUserId();
// Builds and stores the records of a choice for that user (StoreDeviceGame). False when
// nothing could be stored: the game must not start.
bool StoreDeviceGameChoice(const DeviceGameChoice& choice, const std::string& userId);

}  // namespace pellino::lobby
