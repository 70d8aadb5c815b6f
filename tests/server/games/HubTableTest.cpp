#include "games/LudoTable.h"
#include "games/TableManager.h"
#include "server/LedgerCheck.h"
#include "server/rpc/HubFixture.h"

namespace pellino::server::games::test {
namespace {

using server::test::HubFixture;

// The hub with its tables: players join a pool through JoinRoom and play through game events.
struct HubTableTest : HubFixture {
    rules::SeededRandom seeded{42};
    std::unique_ptr<TableManager> tables;

    void SetUp() override {
        HubFixture::SetUp();
        tables = std::make_unique<TableManager>(
            *store, [this] { return seeded.AsFunction(); },
            [this](UserKey to, const std::string& roomId, const std::string& lobbyId, LEventCode code, const Json& data) {
                hub->SendGameEvent(to, roomId, lobbyId, static_cast<int>(code), data);
            });
        hub->SetTables(tables.get());
    }

    // Tables with other settings than the defaults.
    void UseTables(const TableDefaults& defaults) {
        tables = std::make_unique<TableManager>(
            *store, [this] { return seeded.AsFunction(); },
            [this](UserKey to, const std::string& roomId, const std::string& lobbyId, LEventCode code, const Json& data) {
                hub->SendGameEvent(to, roomId, lobbyId, static_cast<int>(code), data);
            },
            defaults);
        hub->SetTables(tables.get());
    }

    // No test makes or loses a chip.
    void TearDown() override { ExpectChipsHeld(); }

    // Every chip the welcome gifts issued (less what a test took out) is held by a player, the
    // house or a running stake.
    void ExpectChipsHeld() {
        auto held = [&](const char* currency) {
            auto& st = store->Database().Prepare(server::test::HeldChipsSql(currency));
            const Cents n = st.Next() ? st.Int(0) : -1;
            st.Reset();
            return n;
        };
        EXPECT_EQ(held("Coins"), Rows("users") * settings.WelcomeCoins * 100 - taken);
        EXPECT_EQ(held("FunCoins"), Rows("users") * settings.WelcomeFunCoins * 100);
    }

    void Join(const std::string& conn, const std::string& lobby = "CASH_LUDO_ONLINE_CLASSIC_2_10", int playerTtl = 30) {
        Json options = {{"MaxPlayers", 2}, {"PlayerTtl", playerTtl}, {"EmptyRoomTtl", 60}};
        Json j = {{"lobby", lobby}, {"roomName", nullptr}, {"Plugin", "LudoPlugin"},
                  {"IsPublicRoom", "True"}, {"roomOptions", options.dump()}, {"Method", "2"}};
        hub->JoinRoom(conn, j.dump());
        ASSERT_EQ(out.To(conn).back().Method, "OnRoomJoined");
        roomId = out.To(conn).back().Body["RoomId"];
        lobbyId = out.To(conn).back().Body["LobbyId"];
    }

    void Raise(const std::string& conn, int code, Json data) {
        Json env = {{"Type", "EVENT"}, {"RoomId", roomId}, {"LobbyId", lobbyId}, {"Method", std::to_string(code)}, {"Message", nullptr},
                    {"Data", std::move(data)}, {"Status", false}, {"ActionCode", 0}};
        hub->OnRequestEvent(conn, env.dump());
    }

    // The game events a connection received, in order.
    std::vector<Json> Events(const std::string& conn) {
        std::vector<Json> events;
        for (const auto& m : out.To(conn))
            if (m.Method == "EventResponse" && m.Body["Type"] == "EVENT") events.push_back(m.Body);
        return events;
    }

    // The broadcasts a connection received, in order.
    std::vector<Json> Broadcasts(const std::string& conn) {
        std::vector<Json> list;
        for (const auto& m : out.To(conn))
            if (m.Method == "OnPublicBroadcast") list.push_back(m.Body);
        return list;
    }

    void Broadcast(const std::string& conn, const std::string& method, Json data) {
        hub->PublicBroadcast(conn, Json({{"RoomId", roomId}, {"LobbyId", lobbyId}, {"Method", method}, {"Data", std::move(data)}}).dump());
    }

    static bool Has(const std::vector<Json>& events, int code) {
        return std::any_of(events.begin(), events.end(), [&](const Json& e) { return e["Method"] == std::to_string(code); });
    }

    std::string roomId, lobbyId;
    Cents taken = 0;  // chips a test took out of the game on purpose
};

TEST_F(HubTableTest, PoolPlayersGetTheirTableAndOnlyTheirOwnRequestsCount) {
    Open("c1");
    const std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    const std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    Join("c1");
    Join("c2");
    EXPECT_TRUE(Events("c1").empty());  // nothing before the game screen asks for it

    Raise("c1", 1, {{"UserId", a}});
    auto first = Events("c1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0]["Method"], "2");
    EXPECT_EQ(first[0]["RoomId"], roomId);
    EXPECT_EQ(first[0]["Data"]["LobbyName"], "CASH_LUDO_ONLINE_CLASSIC_2_10");
    Raise("c2", 1, {{"UserId", b}});
    ASSERT_TRUE(Has(Events("c1"), 106));
    ASSERT_TRUE(Has(Events("c2"), 106));
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 9000);
    EXPECT_EQ(store->BalanceOf(std::stoll(b)).Coins, 9000);

    // The lowest seat (the first to join) starts. A roll sent by the other player in its name,
    // or in its own name out of turn, is refused.
    std::size_t before = out.Sent.size();
    Raise("c2", 8, {{"UserId", a}, {"DiceNumber", "6"}});
    Raise("c2", 8, {{"UserId", b}, {"DiceNumber", "6"}});
    EXPECT_EQ(out.Sent.size(), before);
    Raise("c1", 8, {{"UserId", a}, {"DiceNumber", "6"}});
    EXPECT_TRUE(Has(Events("c1"), 108));
    EXPECT_TRUE(Has(Events("c2"), 108));

    // Leaving the room during the game gives it to the player who stays.
    hub->LeaveRoom("c2", Json({{"LobbyId", lobbyId}, {"RoomId", roomId}}).dump());
    auto events = Events("c1");
    ASSERT_EQ(events.back()["Method"], "13");
    EXPECT_EQ(events.back()["Data"][0]["UserId"], a);
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 10800);
    EXPECT_EQ(store->BalanceOf(std::stoll(b)).Coins, 9000);
    EXPECT_EQ(store->HouseBalance(Currency::Coins), 200);
    EXPECT_EQ(tables->Count(), 0u);
    // The winner's points are on this month's leaderboard; a player who left earns none.
    Json board = Call("c1", "getleaderboardlist", {{"UserId", a}, {"Time", "CurrentMonth"}})["Data"]["LeaderBoardData"];
    ASSERT_EQ(board.size(), 1u) << board.dump();
    EXPECT_EQ(board[0]["UserId"], a);
    EXPECT_EQ(board[0]["Points"], "10");
    ExpectChipsHeld();

    // The game is over: a restarted client is not sent back to it, and coming back by the room's
    // ids opens no new table there.
    EXPECT_TRUE(Call("c1", "currentgame", {{"UserId", a}})["Data"].is_null());
    hub->ReJoinRoom("c1", Json({{"LobbyId", lobbyId}, {"RoomId", roomId}, {"Method", "4"}}).dump());
    EXPECT_EQ(tables->Count(), 0u);

    // The room of a played game takes nobody new: the next player of the pool gets a new room.
    const std::string played = roomId;
    Open("c3");
    RegisterMobile("c3", "9876543212", "secret123", "device-3");
    Join("c3");
    EXPECT_NE(roomId, played);
}

TEST_F(HubTableTest, PrivateTableWaitsWithItsCodeAndPlaysForItsBet) {
    Open("c1");
    const std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    const std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    const std::string code = Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", a}, {"BetAmount", 5.0}, {"Players", 2}})["Data"]["TblId"];
    Json create = {{"lobby", "PRIVATE"}, {"roomName", code}, {"Plugin", "LudoPlugin"}, {"IsPublicRoom", "False"},
                   {"roomOptions", Json({{"MaxPlayers", 2}}).dump()}, {"Method", "1"}};
    hub->JoinRoom("c1", create.dump());
    ASSERT_EQ(out.To("c1").back().Method, "OnRoomJoined");
    roomId = out.To("c1").back().Body["RoomId"];
    lobbyId = out.To("c1").back().Body["LobbyId"];
    Raise("c1", 1, {{"UserId", a}});
    auto waiting = Events("c1");
    ASSERT_FALSE(waiting.empty());
    EXPECT_EQ(waiting[0]["Data"]["gameType"], "PRIVATE");
    EXPECT_EQ(waiting.back()["Method"], "15");
    EXPECT_EQ(waiting.back()["Data"]["RoomCode"], code);

    Json known = {{"lobby", "PRIVATE"}, {"roomName", code}, {"LobbyId", ""}, {"RoomId", ""}, {"Plugin", "LudoPlugin"},
                  {"roomOptions", "{}"}, {"Method", "3"}};
    hub->JoinRoom("c2", known.dump());
    ASSERT_EQ(out.To("c2").back().Method, "OnRoomJoined");
    Raise("c2", 1, {{"UserId", b}});
    // A full private table waits for every player to press ready; nobody pays before.
    ASSERT_TRUE(Has(Events("c1"), 19));
    ASSERT_TRUE(Has(Events("c2"), 19));
    Raise("c1", 20, {{"UserId", a}, {"IsReady", "True"}});
    EXPECT_FALSE(Has(Events("c2"), 106));
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 10000);
    EXPECT_EQ(Events("c2").back()["Method"], "120");
    EXPECT_EQ(Events("c2").back()["Data"], (Json{{"UserId", a}, {"IsReady", true}}));
    Raise("c2", 20, {{"UserId", b}, {"IsReady", "True"}});
    ASSERT_TRUE(Has(Events("c2"), 106));
    EXPECT_EQ(store->BalanceOf(std::stoll(b)).Coins, 10000 - 500);

    Raise("c2", 10, {{"UserId", b}});
    EXPECT_TRUE(Has(Events("c2"), 110));
    ASSERT_EQ(Events("c1").back()["Method"], "13");
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 10000 - 500 + 900);
    auto history = store->GameHistory(std::stoll(a), "PRIVATE");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].Won, 900);
}

TEST_F(HubTableTest, ChatAndEmojiReachOnlyTheRoomInTheNameOfTheirSender) {
    Open("c1");
    const std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    const std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    Open("c3");
    const std::string c = RegisterMobile("c3", "9876543212", "secret123", "device-3");
    Join("c3", "CASH_LUDO_ONLINE_CLASSIC_2_50");  // another table
    Join("c1");
    Join("c2");

    // The sender is the connection's user whatever the payload says; other rooms hear nothing.
    Broadcast("c1", "ChatMessage", {{"UserId", b}, {"Message", "good luck"}, {"Extra", "x"}});
    ASSERT_EQ(Broadcasts("c2").size(), 1u);
    EXPECT_EQ(Broadcasts("c1").size(), 1u);
    EXPECT_TRUE(Broadcasts("c3").empty());
    EXPECT_EQ(Broadcasts("c2")[0]["Data"], (Json{{"UserId", a}, {"Message", "good luck"}}));
    EXPECT_EQ(Broadcasts("c2")[0]["RoomId"], roomId);

    // A long text is cut (never inside a character); a payload sent as JSON text comes back as text.
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "\xC3\xA9";  // é
    Broadcast("c2", "ChatMessage", Json({{"UserId", b}, {"Message", longText}}).dump());
    ASSERT_EQ(Broadcasts("c1").size(), 2u);
    const Json relayed = Broadcasts("c1")[1]["Data"];
    ASSERT_TRUE(relayed.is_string());
    EXPECT_EQ(Json::parse(relayed.get<std::string>())["Message"], longText.substr(0, 240));

    // Malformed or unknown broadcasts are dropped.
    const std::size_t before = out.Sent.size();
    Broadcast("c1", "ChatMessage", {{"UserId", a}, {"Message", 42}});
    Broadcast("c1", "ChatMessage", "not json");
    Broadcast("c1", "ChatMessage", {{"UserId", a}, {"Message", ""}});
    Broadcast("c1", "Spam", {{"UserId", a}, {"Message", "buy now"}});
    Broadcast("c1", "SendEmoji", {{"FromUserId", a}, {"ToUserId", b}, {"ToUserPosition", 2}, {"emojiType", "Wink"}});
    Broadcast("c1", "SendEmoji", {{"FromUserId", a}, {"ToUserId", c}, {"ToUserPosition", 2}, {"emojiType", "Like"}});  // not at this table
    Broadcast("c1", "SendEmoji", {{"FromUserId", a}, {"ToUserId", b}, {"emojiType", "Like"}});
    EXPECT_EQ(out.Sent.size(), before);
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 10000);

    // An emoji costs the sender one chip, booked to the house; it is sent in the sender's name.
    Broadcast("c1", "SendEmoji", {{"FromUserId", b}, {"ToUserId", b}, {"ToUserPosition", 2}, {"emojiType", "Tea"}});
    ASSERT_EQ(Broadcasts("c2").size(), 3u);
    EXPECT_EQ(Broadcasts("c2")[2]["Data"], (Json{{"FromUserId", a}, {"ToUserId", b}, {"ToUserPosition", 2}, {"emojiType", "Tea"}}));
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 9900);
    EXPECT_EQ(store->HouseBalance(Currency::Coins), 100);

    // Without the chips it is refused and not relayed.
    ASSERT_EQ(store->Post(std::stoll(b), Currency::Coins, -9950, "test withdrawal", "", now), Outcome::Done);
    taken = 9950;
    Broadcast("c2", "SendEmoji", {{"FromUserId", b}, {"ToUserId", a}, {"ToUserPosition", 0}, {"emojiType", "Like"}});
    EXPECT_EQ(Broadcasts("c1").size(), 3u);
    const auto events = Events("c2");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["Method"], "4");
    EXPECT_EQ(events.back()["Data"]["Msg"], "insufficient coin to send emoji");
    EXPECT_EQ(store->BalanceOf(std::stoll(b)).Coins, 50);
    ExpectChipsHeld();
}

TEST_F(HubTableTest, ALostConnectionKeepsTheSeatForTheServersTimeWhileItsTurnsTimeOut) {
    TableDefaults defaults;
    defaults.PlayerTtl = 60;
    defaults.MaxTurnSkip = 0;  // only the lost connection ends the seat here
    UseTables(defaults);
    Open("c1");
    const std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    const std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    Join("c1", "CASH_LUDO_ONLINE_CLASSIC_2_10", 1);  // the client asks for one second: the server decides
    Join("c2", "CASH_LUDO_ONLINE_CLASSIC_2_10", 1);
    Raise("c1", 1, {{"UserId", a}});
    Raise("c2", 1, {{"UserId", b}});
    ASSERT_TRUE(Has(Events("c2"), 106));
    EXPECT_EQ(Events("c2").front()["Data"]["PlayerTTL"], 60);

    // A (on turn) loses the connection: its turn times out like any other.
    hub->Disconnected("c1");
    now += 15;
    hub->Tick();
    ASSERT_TRUE(Has(Events("c2"), 12));
    EXPECT_EQ(Events("c2").back()["Data"]["UserId"], b);  // B's turn now
    now += 15;
    hub->Tick();  // B lets its turn go as well

    // A restarted client asks for its running game and comes back into it.
    Open("c1b", "s-c1");
    Json current = Call("c1b", "currentgame", {{"UserId", a}})["Data"];
    ASSERT_FALSE(current.is_null());
    EXPECT_EQ(current["RoomId"], roomId);
    EXPECT_EQ(current["game"], "LUDO");
    // The client's path: a known room by its ids, names empty, the numbers 0.
    Json options = {{"MaxPlayers", 0}, {"PlayerTtl", 0}, {"EmptyRoomTtl", 0}, {"CustomRoomProperties", nullptr}};
    hub->JoinRoom("c1b", Json({{"lobby", ""}, {"roomName", ""}, {"LobbyId", current["LobbyId"]}, {"RoomId", current["RoomId"]},
                               {"Plugin", "LudoPlugin"}, {"roomOptions", options.dump()}, {"Method", "3"}})
                             .dump());
    ASSERT_EQ(out.To("c1b").back().Method, "OnRoomJoined") << out.To("c1b").back().Body.dump();
    Raise("c1b", 16, {{"UserId", a}});
    auto back = Events("c1b");
    ASSERT_GE(back.size(), 5u);
    EXPECT_EQ(back.front()["Method"], "2");
    EXPECT_TRUE(Has(back, 23));
    EXPECT_EQ(back.back()["Method"], "116");

    // Lost again, the seat is given up once the server's time has passed: B wins.
    hub->Disconnected("c1b");
    for (int i = 0; i < 3; ++i) {
        now += 15;
        hub->Tick();
    }
    now += 14;
    hub->Tick();
    EXPECT_FALSE(Has(Events("c2"), 13));
    now += 1;  // 60 s after the loss
    hub->Tick();
    ASSERT_EQ(Events("c2").back()["Method"], "13");
    EXPECT_EQ(Events("c2").back()["Data"][0]["UserId"], b);
    EXPECT_EQ(store->BalanceOf(std::stoll(b)).Coins, 10800);
    ExpectChipsHeld();
}

TEST_F(HubTableTest, APrivateTablePlaysThePlayTypeAndModeItsMakerChose) {
    Open("c1");
    const std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    const std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    const std::string code = Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", a}, {"BetAmount", 20.0}, {"Players", 2}})["Data"]["TblId"];
    // The maker's table record goes with the room, its enums as numbers: FUN (1) and "1 Goti" (1).
    Json record = {{"game", 1}, {"gameType", 4}, {"gameMode", 1}, {"playType", 1}, {"MaxPlayer", 2}, {"BetAmount", 20.0},
                   {"LobbyName", "PRIVATE"}, {"RoomName", code}};
    Json options = {{"MaxPlayers", 2}, {"PlayerTtl", 120}, {"EmptyRoomTtl", 360}, {"CustomRoomProperties", {{"TableInfo", record.dump()}}}};
    hub->JoinRoom("c1", Json({{"lobby", "PRIVATE"}, {"roomName", code}, {"Plugin", "LudoPlugin"}, {"IsPublicRoom", "False"},
                              {"roomOptions", options.dump()}, {"Method", "1"}}).dump());
    ASSERT_EQ(out.To("c1").back().Method, "OnRoomJoined");
    roomId = out.To("c1").back().Body["RoomId"];
    lobbyId = out.To("c1").back().Body["LobbyId"];
    hub->JoinRoom("c2", Json({{"lobby", "PRIVATE"}, {"roomName", code}, {"LobbyId", ""}, {"RoomId", ""}, {"Plugin", "LudoPlugin"},
                              {"roomOptions", "{}"}, {"Method", "3"}}).dump());
    ASSERT_EQ(out.To("c2").back().Method, "OnRoomJoined");
    Raise("c1", 1, {{"UserId", a}});
    Raise("c2", 1, {{"UserId", b}});
    const Json info = Events("c2").front()["Data"];
    EXPECT_EQ(info["playType"], "FUN");
    EXPECT_EQ(info["gameMode"], "QUICK");
    EXPECT_EQ(info["gameType"], "PRIVATE");
    Raise("c1", 20, {{"UserId", a}, {"IsReady", "True"}});
    Raise("c2", 20, {{"UserId", b}, {"IsReady", "True"}});
    ASSERT_TRUE(Has(Events("c1"), 106));
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).FunCoins, 500000 - 2000);
    EXPECT_EQ(store->BalanceOf(std::stoll(a)).Coins, 10000);
    auto* table = dynamic_cast<LudoTable*>(tables->Find(roomId));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Settings().GameMode, "QUICK");
    ExpectChipsHeld();
}

}  // namespace
}  // namespace pellino::server::games::test
