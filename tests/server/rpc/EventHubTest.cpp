/*
 * Drives the hub the way a client's messages would and reads its answers from the captured output.
 * A test opens connections, registers accounts on them and then calls the hub's entry points with
 * JSON text. Identity hangs on the session behind a connection, so a new connection with the same
 * session is the same user, and a UserId inside a message is only a claim to be checked against
 * it. Room calls answer with a method name of their own, while RPC calls come back as an
 * EventResponse envelope.
 */
#include "HubFixture.h"

using namespace pellino::server;
using namespace pellino::server::test;

namespace {
struct Hub : HubFixture {
    // Sends the message a client opens with. It returns nothing, because the answer is a separate
    // message to be read with LastMethod.
    void Announce(const std::string& conn, const std::string& userId) {
        hub->ConnectUser(conn, Json({{"UserId", userId}, {"IpAddress", ""}, {"Lat", 0.0}, {"Long", 0.0}, {"DeviceId", "d"}}).dump());
    }
    // Builds the join message for the codes used here: "1" opens a private table, "2" joins at
    // random and "5" switches rooms. An empty room becomes null, which leaves the choice of room
    // to the hub.
    Json JoinMap(const std::string& method, const std::string& lobby, const std::string& room, bool isPublic = true) {
        // Several values are JSON kept as text inside JSON, and roomOptions is itself dumped to
        // text further down, so the hub has to parse more than once. The profile carries a PIN on
        // purpose, so that a test can look for it afterwards.
        Json options = {{"MaxPlayers", 2}, {"PlayerTtl", 30}, {"EmptyRoomTtl", 60},
                        {"CustomRoomProperties", {{"TableInfo", "{\"game\":1}"}}},
                        {"PlayerProperties", {{"profile", "{\"UserId\":\"1\",\"Pin\":\"secret123\"}"}, {"HudData", "{}"}}}};
        Json j;
        j["lobby"] = lobby;
        j["roomName"] = room.empty() ? Json(nullptr) : Json(room);
        j["Plugin"] = "LudoPlugin";
        j["IsPublicRoom"] = isPublic ? "True" : "False";
        j["roomOptions"] = options.dump();
        j["Method"] = method;
        return j;
    }
    std::string LastMethod(const std::string& conn) {
        auto msgs = out.To(conn);
        return msgs.empty() ? "" : msgs.back().Method;
    }
    // Needs at least one message for conn, as back() on an empty list is undefined. LastMethod
    // gives "" in that case and can be asked first.
    Json LastBody(const std::string& conn) { return out.To(conn).back().Body; }
};
}  // namespace

TEST_F(Hub, ConnectUserOnlyForTheUserLoggedInOnThisSession) {
    Open("c1", "session-a");
    // The session is open but has no user, so even a plausible id is refused.
    Announce("c1", "1");
    EXPECT_EQ(LastMethod("c1"), "OnConnectUserFailed");  // nobody logged in yet
    std::string id = RegisterMobile("c1", "9876543210");
    Announce("c1", id);
    EXPECT_EQ(LastMethod("c1"), "OnConnectUser");
    Open("c2", "session-b");
    RegisterMobile("c2", "9876543211", "secret123", "device-2");
    Announce("c2", id);  // somebody else's id
    EXPECT_EQ(LastMethod("c2"), "OnConnectUserFailed");

    // The client reconnects: a new connection with the same session cookie keeps the login.
    hub->Disconnected("c1");
    Open("c1-again", "session-a");
    Announce("c1-again", id);
    EXPECT_EQ(LastMethod("c1-again"), "OnConnectUser");
    // The login holds for RPC calls too, although nothing was registered or logged in on this
    // connection.
    EXPECT_EQ(Call("c1-again", "getprofile", {{"UserId", id}})["Status"], true);
    // Another session (a replayed or foreign connection) is nobody.
    Open("c3", "session-c");
    Announce("c3", id);
    EXPECT_EQ(LastMethod("c3"), "OnConnectUserFailed");
    EXPECT_EQ(Call("c3", "getprofile", {{"UserId", id}})["Message"], "Please log in first");

    // The binding is kept in the database (as a digest): a restarted server still knows it.
    Sessions restarted(*store, [this] { return now; });
    // This object is new and has no memory of the login, so the answer can come only from the
    // store.
    EXPECT_EQ(restarted.UserOfSession("session-a"), std::stoll(id));
    EXPECT_FALSE(restarted.UserOfSession("session-c"));
    // Goes through the stored rows to see that the session text itself is not in them. Reading the
    // table as it is avoids relying on Sessions for this.
    auto& st = store->Database().Prepare("SELECT digest FROM sessions");
    while (st.Next()) EXPECT_EQ(st.Text(0).find("session-a"), std::string::npos);
    // Prepare returns a reference and not a statement owned here, so it is reset before the
    // database is used further.
    st.Reset();
    // 31 days of 86400 seconds is past the lifetime of a login. The row may still be in the table,
    // but it must no longer name a user.
    now += 31 * 86400;
    EXPECT_FALSE(Sessions(*store, [this] { return now; }).UserOfSession("session-a"));
}

TEST_F(Hub, CallsNamingAnotherUserAreRefusedAndChangeNothing) {
    Open("c1");
    std::string victim = RegisterMobile("c1", "9876543210");
    Open("c2");
    std::string attacker = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    // Gives collectreward a real gift with ID 1, so the call is refused for its UserId and not for
    // an unknown gift.
    store->ReplaceGifts({{1, "Phone", "p.png", 10}});
    auto before = store->Ledger(std::stoll(victim), 100).size();
    const char* calls[] = {"getprofile", "editprofile", "pinchange", "withdrawalrequest", "withdrawamount", "collectreward",
                           "getkycdata", "withdrawallist", "updatefcmtoken", "currentgame"};
    for (const char* name : calls) {
        // One object carries the fields for the whole list of calls, so a call does not fail
        // merely because a field is missing. The check on "Not allowed" confirms the reason.
        Json data = {{"UserId", victim}, {"UName", "Hacked"}, {"CurrentPin", "secret123"}, {"NewPin", "owned1234"}, {"ID", "1"}, {"DeviceToken", "x"}};
        Json r = Call("c2", name, data);
        EXPECT_FALSE(r["Status"].get<bool>()) << name;
        EXPECT_EQ(r["Message"], "Not allowed") << name;
    }
    auto account = store->GetAccount(std::stoll(victim));
    EXPECT_EQ(account->Name, "Asha");
    EXPECT_EQ(store->Ledger(std::stoll(victim), 100).size(), before);
    EXPECT_FALSE(store->PushTokenOf(std::stoll(victim)));
    Open("c3");
    // The old PIN still logs in, which shows that pinchange had no effect.
    EXPECT_TRUE(Call("c3", "loginuser", {{"MobNo", "9876543210"}, {"Pin", "secret123"}, {"DeviceId", "z"}})["Status"].get<bool>());
    // If both accounts had the same id, the refusals above would prove nothing.
    EXPECT_NE(attacker, victim);
}

TEST_F(Hub, RoomsJoinBroadcastAndResume) {
    Open("c1");
    std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    std::string b = RegisterMobile("c2", "9876543211", "secret123", "device-2");
    const std::string lobby = "CASH_LUDO_ONLINE_CLASSIC_2_10";
    hub->JoinRoom("c1", JoinMap("2", lobby, "").dump());
    ASSERT_EQ(LastMethod("c1"), "OnRoomJoined");
    Json info = LastBody("c1");
    hub->JoinRoom("c2", JoinMap("2", lobby, "").dump());
    ASSERT_EQ(LastMethod("c2"), "OnRoomJoined");
    // Both asked for the same lobby without naming a room, so the second player fills the seat
    // left in the first one's room.
    EXPECT_EQ(LastBody("c2")["RoomId"], info["RoomId"]);
    // The PIN a client put into its player properties does not stay with the room.
    const Room* room = rooms.Find(info["RoomId"]);
    ASSERT_TRUE(room);
    // Properties[0] is the profile entry, the first of the player properties in JoinMap and the
    // one that held the PIN.
    EXPECT_EQ(room->Members[0].Properties[0].second.find("secret123"), std::string::npos);

    Json chat = {{"RoomId", info["RoomId"]}, {"LobbyId", info["LobbyId"]}, {"Method", "ChatMessage"},
                 {"Data", {{"UserId", a}, {"Message", "hi"}}}};
    // A broadcast goes to the members of the room including its sender, so both connections get
    // it.
    hub->PublicBroadcast("c1", chat.dump());
    EXPECT_EQ(LastMethod("c1"), "OnPublicBroadcast");
    EXPECT_EQ(LastMethod("c2"), "OnPublicBroadcast");
    EXPECT_EQ(LastBody("c2")["Data"]["Message"], "hi");
    std::size_t count = out.Sent.size();
    chat["Data"]["UserId"] = b;  // speaking for the other player
    hub->PublicBroadcast("c1", chat.dump());
    Open("c3");
    RegisterMobile("c3", "9876543212", "secret123", "device-3");
    // Registering c3 sends replies that also land in Sent, so the count is taken after them.
    // Equality below then speaks of the broadcast alone.
    count = out.Sent.size();
    chat["Data"]["UserId"] = a;
    hub->PublicBroadcast("c3", chat.dump());  // not a member
    EXPECT_EQ(out.Sent.size(), count);

    Json current = Call("c1", "currentgame", {{"UserId", a}});
    EXPECT_EQ(current["Data"]["RoomId"], info["RoomId"]);
    EXPECT_EQ(current["Data"]["game"], "LUDO");
    EXPECT_GE(current["Data"]["RoomName"].get<std::string>().size(), 11u);
    hub->Disconnected("c1");
    // Open gave c1 the default session "s-c1". Naming it here makes c1b the same user on a new
    // connection, who may take the kept seat again.
    Open("c1b", "s-c1");
    hub->ReJoinRoom("c1b", Json({{"LobbyId", info["LobbyId"]}, {"RoomId", info["RoomId"]}, {"Method", "4"}}).dump());
    EXPECT_EQ(LastMethod("c1b"), "OnRoomJoined");
    // c3 is logged in and knows both ids, but never had a seat in this room, so there is none to
    // resume.
    hub->ReJoinRoom("c3", Json({{"LobbyId", info["LobbyId"]}, {"RoomId", info["RoomId"]}, {"Method", "4"}}).dump());
    EXPECT_EQ(LastMethod("c3"), "OnRoomJoinFailed");
    hub->LeaveRoom("c1b", Json({{"LobbyId", info["LobbyId"]}, {"RoomId", info["RoomId"]}}).dump());
    EXPECT_EQ(LastMethod("c1b"), "OnLeaveRoom");
    // Leaving also ends the stored game; otherwise the client would be offered a room it has left.
    EXPECT_TRUE(Call("c1b", "currentgame", {{"UserId", a}})["Data"].is_null());
}

TEST_F(Hub, PrivateTablesOpenOnlyForTheirCreatorAndJoinByCode) {
    Open("c1");
    std::string a = RegisterMobile("c1", "9876543210");
    Open("c2");
    RegisterMobile("c2", "9876543211", "secret123", "device-2");
    std::string code = Call("c1", "createpvttable", {{"Game", "LUDO"}, {"UserId", a}, {"BetAmount", 0.0}, {"Players", 2}})["Data"]["TblId"];
    // The code is real but was issued to another user. The next join is refused the other way
    // round: the right user with a code that was never issued.
    hub->JoinRoom("c2", JoinMap("1", "PRIVATE", code, false).dump());
    EXPECT_EQ(LastMethod("c2"), "OnRoomJoinFailed");
    hub->JoinRoom("c1", JoinMap("1", "PRIVATE", "424242", false).dump());
    EXPECT_EQ(LastMethod("c1"), "OnRoomJoinFailed");
    hub->JoinRoom("c1", JoinMap("1", "PRIVATE", code, false).dump());
    ASSERT_EQ(LastMethod("c1"), "OnRoomJoined");
    // Method "3" joins an existing table by its code. The ids are empty, as a player given only
    // the code does not have them, and the options are empty because the room keeps those of its
    // creator.
    Json known = {{"lobby", "PRIVATE"}, {"roomName", code}, {"LobbyId", ""}, {"RoomId", ""}, {"Plugin", "LudoPlugin"},
                  {"roomOptions", "{}"}, {"Method", "3"}};
    hub->JoinRoom("c2", known.dump());
    ASSERT_EQ(LastMethod("c2"), "OnRoomJoined");
    EXPECT_EQ(LastBody("c2")["RoomId"], LastBody("c1")["RoomId"]);
    // Sent with null data, so the user is taken from the session.
    EXPECT_EQ(Call("c2", "currentgame", nullptr)["Data"]["RoomName"], code);  // short: resumed as a private table
}

TEST_F(Hub, DisabledAccountsAreLoggedOutEverywhere) {
    Open("c1");
    std::string a = RegisterMobile("c1", "9876543210");
    // The account has to lose both ways in: the open session is logged out, and a new login with
    // the right PIN is refused as well.
    hub->DisableAccount(std::stoll(a), "Your account has been disabled");
    ASSERT_EQ(LastMethod("c1"), "EventResponse");
    EXPECT_EQ(LastBody("c1")["Method"], "n_logout");
    EXPECT_EQ(Call("c1", "getprofile", {{"UserId", a}})["Message"], "Please log in first");
    EXPECT_FALSE(Call("c1", "loginuser", {{"MobNo", "9876543210"}, {"Pin", "secret123"}})["Status"].get<bool>());
}

TEST_F(Hub, MalformedMessagesAreDroppedAndRepliesEchoTheActionCode) {
    Open("c1");
    // This text is good JSON, but its Type is unknown, so it is dropped without a reply.
    hub->OnRequestEvent("c1", "{\"Type\":\"WHAT\",\"Method\":\"getprofile\"}");
    // The last two texts parse as JSON but are no objects. Handlers therefore have to check the
    // shape as well as catch parse errors, and an exception getting out would fail the test.
    for (const char* text : {"", "not json", "[1,2]", "\"text\""}) {
        hub->OnRequestEvent("c1", text);
        hub->LeaveRoom("c1", text);
        hub->ReJoinRoom("c1", text);
        hub->JoinRoom("c1", text);
        hub->ConnectUser("c1", text);
        hub->PublicBroadcast("c1", text);
    }
    EXPECT_TRUE(out.Sent.empty());
    // Nobody is logged in on c1, so this also shows a call that is answered without a login. The
    // reply names the method in lower case.
    Json r = Call("c1", "GetContactUsData", nullptr, 77);  // any case
    EXPECT_EQ(r["Method"], "getcontactusdata");
    EXPECT_EQ(r["ActionCode"], 77);
    EXPECT_EQ(r["Type"], "RPC");
    // Member order of the reply envelope.
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    // The order is part of the check, and it is not alphabetical, so Json must keep members in the
    // order they were added.
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "RoomId", "LobbyId", "Method", "Message", "Data", "Status", "ActionCode"}));
}

TEST_F(Hub, SwitchingMovesToAnotherRoomAndLostSeatsExpireFromTheRunningGame) {
    Open("c1");
    std::string a = RegisterMobile("c1", "9876543210");
    const std::string lobby = "FUN_LUDO_ONLINE_CLASSIC_2_10";
    hub->JoinRoom("c1", JoinMap("2", lobby, "").dump());
    std::string first = LastBody("c1")["RoomId"];
    // The first room has a free seat, but code "5" must not lead back to it. The answer has its
    // own method, OnSwitchRoom, in place of OnRoomJoined.
    hub->JoinRoom("c1", JoinMap("5", lobby, "").dump());
    ASSERT_EQ(LastMethod("c1"), "OnSwitchRoom");
    std::string second = LastBody("c1")["RoomId"];
    EXPECT_NE(second, first);
    EXPECT_EQ(Call("c1", "currentgame", nullptr)["Data"]["RoomId"], second);

    hub->Disconnected("c1");  // PlayerTtl 30 in the join's options
    // After 29 seconds the seat is still kept and the game can be resumed. One second more makes
    // 30, and the next Tick removes the seat and the stored game with it. Time alone changes
    // nothing until Tick runs.
    now += 29;
    hub->Tick();
    EXPECT_TRUE(store->CurrentGameOf(std::stoll(a)));
    now += 1;
    hub->Tick();
    EXPECT_FALSE(store->CurrentGameOf(std::stoll(a)));
}
