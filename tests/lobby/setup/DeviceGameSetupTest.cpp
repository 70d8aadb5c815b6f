// Seat lists of games on the device, as the set-up screens build them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "support/TempDir.h"
#include "app/CoreServices.h"
#include "app/PreferenceManager.h"
#include "game/services/GameServices.h"
#include "lobby/setup/DeviceGameSetup.h"

using namespace pellino;

namespace {
// One expected seat in plain values. The tests fill it by position as name, pos, userId, pic, bot,
// so reordering the members would change what the brace lists mean.
struct SeatRow {
    std::string name;
    int pos;
    std::string userId;
    std::string pic;
    bool bot;
};
// Compares the lists pairwise in order. The size check comes first so that the loop can index got
// with want's range. A failed ASSERT leaves this helper, not the calling test, which runs on.
void ExpectSeats(const std::vector<app::LPlayerData>& got, const std::vector<SeatRow>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Adds the seat index to the failure messages below, which would otherwise look alike for
        // different seats.
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].Name, want[i].name);
        EXPECT_EQ(got[i].Pos, want[i].pos);
        EXPECT_EQ(got[i].UserId, want[i].userId);
        EXPECT_EQ(got[i].PicUrl, want[i].pic);
        EXPECT_EQ(got[i].IsBot, want[i].bot);
        // SeatRow has no member for the state, because the seats compared here are expected to be
        // INACTIVE whoever sits in them.
        EXPECT_EQ(got[i].state, app::PlayerState::INACTIVE);
    }
}
}  // namespace

TEST(DeviceGameSetup, ComputerSeatsPerPlayerCount) {
    // With two players the seats are at positions 0 and 2, leaving 1 free, and a single computer
    // carries no number. From three players on the positions are consecutive and the computers are
    // numbered. A computer's user id is the user's id followed by its one-based seat number, so
    // "u" gives "u2", "u3" and "u4".
    ExpectSeats(lobby::ComputerSeats(2, "u"), {{"You", 0, "u", "default/User/1", false},
                                               {"Computer", 2, "u2", "default/User/comp_1", true}});
    ExpectSeats(lobby::ComputerSeats(3, "u"), {{"You", 0, "u", "default/User/1", false},
                                               {"Computer 1", 1, "u2", "default/User/comp_1", true},
                                               {"Computer 2", 2, "u3", "default/User/comp_2", true}});
    ExpectSeats(lobby::ComputerSeats(4, "u"), {{"You", 0, "u", "default/User/1", false},
                                               {"Computer 1", 1, "u2", "default/User/comp_1", true},
                                               {"Computer 2", 2, "u3", "default/User/comp_2", true},
                                               {"Computer 3", 3, "u4", "default/User/comp_3", true}});
    // A count of five gives an empty list; it is not cut down to the four-seat one.
    EXPECT_TRUE(lobby::ComputerSeats(5, "u").empty());
}

// The name fields come in the order red, green, yellow, blue. A default name counts the seat's
// place among the players, not its field: with two players the blank yellow field, index 2,
// belongs to the second seat and becomes "Player2". The ids follow the same count, so "1" gives
// "12" for the second seat.
TEST(DeviceGameSetup, LocalSeatsUseTheRightFieldsAndDefaults) {
    // Two players: red and yellow fields; the green field is not read.
    ExpectSeats(lobby::LocalSeats(2, "1", {"Asha", "ignored", "", "x"}),
                {{"Asha", 0, "1", "default/User/1", false}, {"Player2", 2, "12", "default/User/2", false}});
    // A field of blanks counts as empty; text is kept as typed.
    ExpectSeats(lobby::LocalSeats(3, "1", {" Ravi ", "   ", "Mira", ""}),
                {{" Ravi ", 0, "1", "default/User/1", false},
                 {"Player2", 1, "12", "default/User/2", false},
                 {"Mira", 2, "13", "default/User/3", false}});
    // The fourth field matters only at this count; with two players above, its "x" was left out.
    auto four = lobby::LocalSeats(4, "1", {"", "", "", ""});
    // Has to stop the test on a wrong size, since four[3] below would read past a shorter list.
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].Name, "Player4");
    EXPECT_EQ(four[3].Pos, 3);
}

// Both kinds of new record take their game from the argument. The computer one also starts at two
// players and red, which a caller then overwrites, as the stored-game test does with MaxPlayer.
TEST(DeviceGameSetup, FreshRecords) {
    auto c = lobby::NewComputerTable(app::Game::LUDO);
    EXPECT_EQ(c.gameType, app::GameType::COMPUTER);
    EXPECT_EQ(c.gameMode, app::GameMode::CLASSIC);
    EXPECT_EQ(c.MaxPlayer, 2);
    EXPECT_EQ(c.pinColor, app::PinColor::red);
    auto l = lobby::NewLocalTable(app::Game::SNAKE_AND_LADDERS);
    EXPECT_EQ(l.gameType, app::GameType::LOCAL);
    EXPECT_EQ(l.game, app::Game::SNAKE_AND_LADDERS);
}

// A blank test that knew just the ASCII space would keep these fields as names that nobody can see
// on the board.
TEST(DeviceGameSetup, NameFieldsOfUnicodeSpacesAreBlank) {
    // No-break space, ideographic space, em space, line separator.
    auto seats = lobby::LocalSeats(2, "1", {"\u00a0\u3000", "", "\u2003\u2028", ""});
    ASSERT_EQ(seats.size(), 2u);
    EXPECT_EQ(seats[0].Name, "Player1");
    EXPECT_EQ(seats[1].Name, "Player2");
    // Letters of any script are a name.
    seats = lobby::LocalSeats(2, "1", {"\u0905\u0928\u093f\u0932", "", "\u00a0x", ""});
    EXPECT_EQ(seats[0].Name, "\u0905\u0928\u093f\u0932");
    // One visible character makes the whole field a name, and the no-break space in front of it is
    // kept rather than trimmed.
    EXPECT_EQ(seats[1].Name, "\u00a0x");
}

namespace {
// Opens real core services on a temporary folder and records the offline switches. The folder is
// declared before core, so it is destroyed after it and the database is closed before its
// directory goes.
struct StoredGame : ::testing::Test {
    TempDir dir;
    std::unique_ptr<app::CoreServices> core;
    std::vector<bool> offlineSwitches;  // what the set-up told the application
    // The installed callback captures this fixture. Clearing it here, before the members are
    // destroyed, keeps it from pointing at a dead offlineSwitches.
    ~StoredGame() override { game::GameServices::Clear(); }
    void SetUp() override {
        game::GameServices services;
        services.SetOfflineMode = [this](bool offline) { offlineSwitches.push_back(offline); };
        game::GameServices::Install(std::move(services));
        std::string error;
        app::CoreServices::Options options;
        // A short wait lets the locked store below give up quickly instead of holding up the test
        // run.
        options.store.busyTimeoutMs = 50;
        core = app::CoreServices::Open(dir.File("data"), error, options);
        ASSERT_TRUE(core) << error;
    }
};
}  // namespace

// The order matters: a first game is stored, a second one fails under a lock, and the first must
// then still be readable as a whole before the second is tried again.
TEST_F(StoredGame, TableAndSeatsAreStoredTogetherOrNotAtAll) {
    auto ludo = lobby::NewComputerTable(app::Game::LUDO);
    ASSERT_TRUE(lobby::StoreDeviceGame(ludo, lobby::ComputerSeats(2, "1")));
    EXPECT_EQ(offlineSwitches, std::vector<bool>{true}) << "a stored device game is played offline";

    // Another instance holds the database: the snakes game cannot be stored, and nothing of it is.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("data/prefs.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so a
    // write from another connection finds the database busy.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto snakes = lobby::NewComputerTable(app::Game::SNAKE_AND_LADDERS);
    snakes.MaxPlayer = 4;
    EXPECT_FALSE(lobby::StoreDeviceGame(snakes, lobby::ComputerSeats(4, "1")));
    EXPECT_EQ(offlineSwitches.size(), 1u) << "a game that was not stored changes nothing";
    // Ends the transaction and so frees the write lock, which the retry below depends on.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Table and seats are checked as a pair. A half-finished store would show as snakes with two
    // seats or ludo with four.
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->game, app::Game::LUDO);
    EXPECT_EQ(app::PreferenceManager::GetPlayersGameData()->size(), 2u);

    // The same record and seats now go in, which shows that the lock caused the earlier refusal
    // and not the data.
    ASSERT_TRUE(lobby::StoreDeviceGame(snakes, lobby::ComputerSeats(4, "1")));
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->game, app::Game::SNAKE_AND_LADDERS);
    EXPECT_EQ(app::PreferenceManager::GetPlayersGameData()->size(), 4u);
}
