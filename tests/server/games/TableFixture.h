/*
 * Sets up a game table without a server or sockets: the table gets its dice, its clock and its
 * event sink from the fixture, and its money from a store in a temporary directory. SetUp opens
 * the store and creates two funded players, Make builds the table and Seat starts the game. Tests
 * then send requests and read the answers back from the captured events. After each test the chips
 * held are compared with the chips issued.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "games/LudoTable.h"
#include "games/SnakesTable.h"
#include "server/LedgerCheck.h"
#include "store/SqliteStore.h"
#include "support/TempDir.h"

namespace pellino::server::games::test {

// A table on a real SQLite file with scripted dice (then a seeded stream), a settable clock and
// every event it sends captured in order.
struct TableFixture : ::testing::Test {
    struct Sent {
        UserKey To = 0;
        LEventCode Code{};
        Json Data;
    };

    // Declared before the store so that it outlives it: members are destroyed in reverse order.
    TempDir dir;
    std::unique_ptr<SqliteStore> store;
    std::vector<Sent> sent;
    std::deque<int> dice;  // scripted faces, drawn before the seeded stream
    rules::SeededRandom seeded{20251225};
    std::int64_t now = 1766620800;
    // Sum of the welcome coins handed out by NewPlayer, in hundredths of a chip: 20000 after
    // SetUp.
    Cents issued = 0;
    UserKey A = 0, B = 0;

    void SetUp() override {
        std::string error;
        store = SqliteStore::Open(dir.File("db.sqlite"), error);
        ASSERT_TRUE(store) << error;
        A = NewPlayer("asha@pellino.test", "Asha", 10000);
        B = NewPlayer("bo@pellino.test", "Bo", 10000);
    }

    // No test makes or loses a chip.
    void TearDown() override {
        // TearDown runs even when SetUp failed to open the store, and then there is nothing to
        // count.
        if (store) {
            EXPECT_EQ(LedgerTotal(), issued) << "chips were made or lost";
        }
    }

    // Accounts should be created through here, because coins given in another way would be missing
    // from the issued sum.
    UserKey NewPlayer(const std::string& login, const std::string& name, Cents coins) {
        NewAccount a;
        a.Login = login;
        a.Kind = "EMAIL";
        a.Name = name;
        a.Email = login;
        a.PinHash = "x";
        a.WelcomeCoins = coins;
        auto id = store->CreateAccount(a, now);
        EXPECT_TRUE(id);
        issued += coins;
        return id.value_or(0);
    }

    // The mode goes into both names, but only the pool name has the seat count: "CLASSIC" gives
    // CASH_LUDO_ONLINE_CLASSIC_2_10 and the room name CASH_LUDO_ONLINE_CLASSIC_10.
    static TableSettings Settings(const std::string& mode = "CLASSIC") {
        auto t = ParsePool("CASH_LUDO_ONLINE_" + mode + "_2_10");
        EXPECT_TRUE(t);
        t->RoomId = "room-1";
        t->LobbyId = "lobby-1";
        t->RoomName = "CASH_LUDO_ONLINE_" + mode + "_10";
        t->TableActionTime = 15;
        t->MaxTurnSkip = 3;
        return *t;
    }

    // Both callbacks capture the fixture, so the table must not outlive it.
    template <class T = LudoTable>
    std::unique_ptr<T> Make(const TableSettings& settings) {
        return std::make_unique<T>(
            settings, *store,
            [this](int lo, int hi) {
                // A scripted face is returned without regard to lo and hi. With dice = {4} the
                // first draw gives 4 and the second comes from the seeded stream.
                if (!dice.empty()) {
                    int v = dice.front();
                    dice.pop_front();
                    return v;
                }
                return seeded.Next(lo, hi);
            },
            [this](UserKey to, LEventCode code, const Json& data) { sent.push_back({to, code, data}); }, now);
    }

    // Both players sit down and open their game screens: the game starts.
    void Seat(GameTable& table) {
        ASSERT_TRUE(table.Join({A, "Asha", ""}, now));
        ASSERT_TRUE(table.Join({B, "Bo", ""}, now));
        table.OnEvent(A, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
        table.OnEvent(B, static_cast<int>(LEventCode::GAME_INIT), Json::object(), now);
        ASSERT_EQ(table.State(), GameTable::Phase::Playing);
    }

    std::vector<Sent> To(UserKey user) const {
        std::vector<Sent> out;
        for (const auto& s : sent)
            if (s.To == user) out.push_back(s);
        return out;
    }

    std::vector<LEventCode> CodesTo(UserKey user) const {
        std::vector<LEventCode> out;
        for (const auto& s : sent)
            if (s.To == user) out.push_back(s.Code);
        return out;
    }

    // Searches from the newest event back. The pointer leads into the captured list, so use it
    // before the next request or tick, which may grow the list and move its elements.
    const Sent* Last(UserKey user, LEventCode code) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->To == user && it->Code == code) return &*it;
        return nullptr;
    }

    // The user on turn (from the match itself).
    UserKey Current(const LudoTable& table) const {
        const auto* seat = table.Match()->Seat(*table.Match()->CurrentSeat());
        return std::stoll(seat->UserId);
    }

    // Overwrites any UserId in the data with the sender's, as text.
    void Request(GameTable& table, UserKey user, LEventCode code, Json data = Json::object()) {
        data["UserId"] = std::to_string(user);
        table.OnEvent(user, static_cast<int>(code), data, now);
    }

    void Click(GameTable& table, UserKey user, int index, int diceNumber) {
        Request(table, user, LEventCode::ON_PAWN_CLICK, Json{{"Index", std::to_string(index)}, {"DiceNumber", std::to_string(diceNumber)}});
    }

    // Every chip issued is held by a player, by the house or as a running stake.
    Cents LedgerTotal() {
        auto& st = store->Database().Prepare(server::test::HeldChipsSql("Coins"));
        // Without a row the result is -1, which can't match an issued sum, so a failed count
        // doesn't pass as a balanced one.
        const Cents held = st.Next() ? st.Int(0) : -1;
        st.Reset();
        return held;
    }
};

}  // namespace pellino::server::games::test
