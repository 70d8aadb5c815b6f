#include "games/TableManager.h"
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

    void Join(const std::string& conn) {
        Json options = {{"MaxPlayers", 2}, {"PlayerTtl", 30}, {"EmptyRoomTtl", 60}};
        Json j = {{"lobby", "CASH_LUDO_ONLINE_CLASSIC_2_10"}, {"roomName", nullptr}, {"Plugin", "LudoPlugin"},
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

    static bool Has(const std::vector<Json>& events, int code) {
        return std::any_of(events.begin(), events.end(), [&](const Json& e) { return e["Method"] == std::to_string(code); });
    }

    std::string roomId, lobbyId;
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

}  // namespace
}  // namespace pellino::server::games::test
