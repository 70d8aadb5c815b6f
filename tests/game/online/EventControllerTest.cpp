// The event layer over a recording hub (tests/net/NetFixture.h): what each server event becomes at
// the game controller, which events are dropped, the exact requests, the three ways into a room,
// leaving, and the resynchronisation after a return to the foreground or a lost connection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/ApplicationManager.h"
#include "game/online/LEventController.h"
#include "game/online/SEventController.h"
#include "game/online/OnlineTableRecorder.h"
#include "net/NetFixture.h"

namespace pellino::online::test {
namespace {

using net::test::NetFixture;
using Kind = EventController::Kind;

// The game settings the tests start from, a two-seat Ludo table whose game type is the only
// choice. The type decides what JoinRoom does: ONLINE tries matchmaking first, PRIVATE creates a
// room at once, and COMPUTER joins nothing. No room ids are set here, so a test for a known room
// has to add them together with IsJoinRoom.
app::TableInfoModel OnlineTable(app::GameType type = app::GameType::ONLINE) {
    app::TableInfoModel t;
    t.LobbyName = "FUN_LUDO_ONLINE_CLASSIC_2_10";
    t.MaxPlayer = 2;
    t.game = app::Game::LUDO;
    t.gameType = type;
    t.playType = app::PlayType::FUN;
    t.BetAmount = 10;
    return t;
}

// Runs a real controller between the recording hub below it and a recording root above it. A
// pushed hub event has taken full effect when Push returns, which is why the tests assert straight
// after it without waiting. The root owns the controller and events only points into it, so events
// dangles once root is reset and until Show runs again.
struct EventLayer : NetFixture {
    app::ApplicationManager appManager{app::ApplicationManager::Services{}, ""};
    std::unique_ptr<OnlineTableRecorder> root;
    EventController* events = nullptr;

    // The user has to be stored before a controller raises anything, because each expected request
    // carries this "u1" as its UserId.
    EventLayer() {
        app::UserProfileModel me;
        me.UserId = "u1";
        me.UName = "Me";
        app::PreferenceManager::SetUserProfile(me);
    }
    // Hiding the root makes the controller let go of the hub and the application events. It
    // happens here because this body runs before the members and the base fixture are destroyed.
    // Some tests have already reset root, hence the null check.
    ~EventLayer() override {
        if (root) root->SetActive(false);
    }

    // Builds a fresh root and controller and activates them. Assigning to root creates the new
    // tree before the old one is destroyed, so tests that show a table repeatedly reset root first
    // to keep two controllers from overlapping.
    void Show(Kind kind = Kind::Ludo) {
        root = std::make_unique<OnlineTableRecorder>();
        std::unique_ptr<EventController> c;
        if (kind == Kind::Ludo) c = std::make_unique<LEventController>();
        else c = std::make_unique<SEventController>();
        // The raw pointer is taken before the move, since c is empty afterwards and the root is
        // then the owner.
        events = c.get();
        root->AddChild(std::move(c));
        // Activation comes after the child is attached, because it is what registers the
        // controller as the instance and hands it to the root as its room.
        root->RefreshActivity();
        events->SetUi(&ui);
    }
    // Shown and joined to room R1 of lobby L1 by matchmaking; the records are cleared afterwards.
    void Joined(Kind kind = Kind::Ludo) {
        // The connection and the stored settings must be in place before the table is shown and
        // JoinRoom reads them. The pushed answer then supplies the ids R1 and L1 that the room
        // filter and later requests use.
        ConnectNow();
        app::PreferenceManager::SetTableInfo(OnlineTable());
        Show(kind);
        events->JoinRoom();
        hub->Push("OnRoomJoined", R"({"Msg":"joined","LobbyId":"L1","RoomId":"R1"})");
        // A failed ASSERT in a helper leaves only the helper, so the calling test would go on with
        // uncleared records.
        ASSERT_TRUE(events->IsJoined());
        // The join itself has sent a JoinRoom and the first game request and has hidden the
        // loader. Without this clearing, tests that compare whole logs would see those entries
        // too.
        hub->sent.clear();
        ui.log.clear();
        root->calls.clear();
    }
    // Method is wrapped in quotes here, but data and room are pasted in as raw JSON. A room
    // therefore brings its own quotes, as in "\"R0\"", and the bare text null stands for an event
    // without a room. Event("7", "null") yields "Method":"7","Data":null for room R1.
    void Event(const std::string& method, const std::string& data, const std::string& room = "\"R1\"") {
        hub->Push("EventResponse", R"({"Type":"EVENT","RoomId":)" + room + R"(,"LobbyId":"L1","Method":")" + method +
                                       R"(","Data":)" + data + R"(,"Status":true,"ActionCode":0})");
    }
    // The requests sent, as "method data".
    std::vector<std::string> Requests() const {
        // The data is compared as dumped text, so member order and the difference between "6" and
        // 6 count. OnPawnClick(2, 6) becomes 9 {"UserId":"u1","Index":"2","DiceNumber":"6"}.
        std::vector<std::string> out;
        for (const auto& s : hub->SentTo("OnRequestEvent")) {
            auto j = app::Json::parse(s.json);
            out.push_back(j["Method"].get<std::string>() + " " + j["Data"].dump());
        }
        return out;
    }
    std::vector<app::Json> Sent(const std::string& method) const {
        std::vector<app::Json> out;
        for (const auto& s : hub->SentTo(method)) out.push_back(app::Json::parse(s.json));
        return out;
    }
};

// ---- decoding -------------------------------------------------------------------------------

TEST_F(EventLayer, EveryServerEventReachesItsHandlerDecoded) {
    Joined();
    // These two values are the expected results for codes 5 and 2, written out by the same
    // app::ToJson the decoded values go through. Members the payload lacks thus compare at their
    // C++ defaults, and payload members such as Spare and Seat must leave no trace.
    app::LPlayerData seat;
    seat.UserId = "u2";
    seat.Pos = 2;
    seat.Name = "Asha";
    seat.Coins = 150;
    seat.state = app::PlayerState::ACTIVE;
    seat.PawnData = {{0, 12}};
    app::TableInfoModel table;
    table.LobbyName = "FUN_LUDO_ONLINE_TWOGOTI_2_10";
    table.MaxPlayer = 2;
    table.game = app::Game::LUDO;
    table.gameType = app::GameType::PRIVATE;
    table.gameMode = app::GameMode::TWOGOTI;
    table.pinColor = app::PinColor::green;
    table.BetAmount = 10;
    table.LobbyId = "L1";
    table.RoomId = "R1";

    struct Case {
        const char* method;
        std::string data;
        std::string expected;  // empty: no handler is called
    };
    // Each row gives a code, its raw payload and the exact handler call. Defaults differ by type:
    // a missing Pos reads as 0 for code 12 but as -1 for code 111. Code 3 is reordered, so
    // positions 3, 0, 1 arrive as 0, 1, 3 and the UserId is dropped, while the pawn records of
    // code 23 keep their order.
    const Case cases[] = {
        // Enum members by name, unknown members ignored, missing ones at their defaults.
        {"2",
         R"({"LobbyName":"FUN_LUDO_ONLINE_TWOGOTI_2_10","MaxPlayer":2,"game":"LUDO","gameType":"PRIVATE",)"
         R"("gameMode":"TWOGOTI","pinColor":"green","BetAmount":10,"Spare":[1],"LobbyId":"L1","RoomId":"R1"})",
         "SetTableStructure " + app::ToJson(table)},
        {"3", R"([{"Pos":3},{"Pos":0,"UserId":"x"},{"Pos":1}])", R"(SetPlayerPosition [{"Pos":0},{"Pos":1},{"Pos":3}])"},
        {"4", R"({"MsgType":"Flash","Msg":"Waiting for players"})",
         R"(ShowToastMessage {"MsgType":"Flash","Msg":"Waiting for players"})"},
        {"5",
         R"([{"UserId":"u2","Pos":2,"Name":"Asha","Coins":150,"state":"ACTIVE",)"
         R"("PawnData":[{"Index":0,"Position":12}],"Seat":"x"}])",
         "SetPlayersData " + app::ToJson(std::vector<app::LPlayerData>{seat})},
        {"7", R"({"UserId":"u1","Pos":0,"TableActionTime":15,"ActionTime":12,"DiceNumber":6,"SetTimer":true})",
         R"(SetPlayerTurn {"UserId":"u1","Pos":0,"TableActionTime":15,"ActionTime":12,"IsWin":false,"DiceNumber":6,"SetTimer":true})"},
        // A member of the wrong type keeps its default.
        {"7", R"({"UserId":"u2","Pos":2,"DiceNumber":"six"})",
         R"(SetPlayerTurn {"UserId":"u2","Pos":2,"TableActionTime":0,"ActionTime":0,"IsWin":false,"DiceNumber":0,"SetTimer":false})"},
        {"12", R"({"UserId":"u2","TurnSkiped":2})", R"(SetTurnSkip {"UserId":"u2","Pos":0,"TurnSkiped":2})"},
        {"13", R"([{"UserId":"u1","Name":"Me","Rank":1,"Pos":0,"WinAmt":19.5,"PicUrl":"3"}])",
         R"(SetWinner [{"UserId":"u1","Name":"Me","Rank":1,"Pos":0,"WinAmt":19.5,"PicUrl":"3"}])"},
        {"14", R"({"UserId":"u1","Pos":0,"TableActionTime":15,"ActionTime":9,"DiceNumber":4,"IsJoiner":true})",
         R"(SetPlayerDiceTimer {"UserId":"u1","Pos":0,"TableActionTime":15,"ActionTime":9,"DiceNumber":4,"IsJoiner":true})"},
        {"15", R"({"RoomCode":"AB12CD","ActionTime":90})", R"(SetWaitGameInfo {"RoomCode":"AB12CD","ActionTime":90})"},
        {"19", R"([{"UserId":"u1","IsReady":false},{"UserId":"u2","IsReady":true}])",
         R"(SetReadyButtonIsEnable [{"UserId":"u1","IsReady":false},{"UserId":"u2","IsReady":true}])"},
        {"22", R"({"HandId":"H-77"})", R"(SetGameHandId {"HandId":"H-77"})"},
        // Pawn records keep the server's order (each game sorts them as it needs).
        {"23", R"([{"UserId":"u1","Pos":0,"PawnData":[{"Index":1,"Position":-1},{"Index":0,"Position":20}]}])",
         R"(SyncGameData [{"UserId":"u1","Pos":0,"PawnData":[{"Index":1,"Position":-1},{"Index":0,"Position":20}]}])"},
        // No seat to place: the board and its overlay are left alone.
        {"23", "[]", ""},
        {"106", "{}", "GameStartAnimation"},
        {"108", R"({"UserId":"u2","Pos":2,"DiceNumber":3})", R"(OnDiceRollResponse {"UserId":"u2","Pos":2,"DiceNumber":3})"},
        {"109", R"({"UserId":"u2","Index":1,"DiceNumber":6,"FromPos":-1,"ToPos":0})",
         R"(SetMovePawnData {"UserId":"u2","Index":1,"DiceNumber":6,"FromPos":-1,"ToPos":0})"},
        {"110", "null", "LeavePlayerResponse"},
        {"111", R"({"UserId":"u2"})", R"(StandUpPlayerResponse {"UserId":"u2","Pos":-1})"},
        {"117", R"({"UserId":"u1","EOCount":3,"Coins":4200,"IsCanBuyEO":false})",
         R"(UpdateEvenOdd(purchase) {"UserId":"u1","EOCount":3,"Coins":4200,"IsCanBuyEO":false})"},
        {"118", R"({"UserId":"u1","EOCount":0})", R"(UpdateEvenOdd {"UserId":"u1","EOCount":0,"Coins":0,"IsCanBuyEO":false})"},
        {"120", R"({"UserId":"u2","IsReady":true})", R"(SetReadyStatus {"UserId":"u2","IsReady":true})"},
        // Payloads of the wrong shape change nothing.
        {"2", "[]", ""},
        {"3", R"({"Pos":1})", ""},
        {"5", R"({"UserId":"u2"})", ""},
        {"7", "[1,2]", ""},
        {"7", "null", ""},
        {"7", R"("text")", ""},
        {"4", "7", ""},
        {"23", "{}", ""},
        // Requests of the client, the focus answer and codes the table does not have.
        {"8", R"({"UserId":"u1","DiceNumber":"3"})", ""},
        {"116", "{}", ""},
        {"999", "{}", ""},
    };
    for (const auto& c : cases) {
        // The rows share one joined controller, so a call left from the previous row would be
        // taken for this one's.
        root->calls.clear();
        Event(c.method, c.data);
        // calls[0] in the message is evaluated only when the check fails, which means the list is
        // not empty. The other branch compares the whole list, so a second handler call for the
        // same event fails as well.
        if (c.expected.empty()) EXPECT_TRUE(root->calls.empty()) << c.method << " " << c.data << ": " << root->calls[0];
        else EXPECT_EQ(root->calls, std::vector<std::string>{c.expected}) << c.method << " " << c.data;
    }
}

// An array cannot be read as a table, so the settings stored by Joined must survive the first
// event. The second payload leaves out members such as MaxPlayer and is still accepted, because
// missing members do not make a table unreadable.
TEST_F(EventLayer, TheServersTableIsStoredAsTheGameSettingsOnlyWhenItReads) {
    Joined();
    Event("2", "[1]");
    ASSERT_TRUE(app::PreferenceManager::GetTableInfo());
    EXPECT_EQ(app::PreferenceManager::GetTableInfo()->LobbyName, "FUN_LUDO_ONLINE_CLASSIC_2_10");
    Event("2", R"({"LobbyName":"FUN_LUDO_ONLINE_QUICK_2_10","gameMode":"QUICK","LobbyId":"L1","RoomId":"R1"})");
    auto stored = app::PreferenceManager::GetTableInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->LobbyName, "FUN_LUDO_ONLINE_QUICK_2_10");
    EXPECT_EQ(stored->gameMode, app::GameMode::QUICK);
    EXPECT_EQ(stored->RoomId, "R1");
}

// ---- the room filter ------------------------------------------------------------------------

TEST_F(EventLayer, OnlyEventsOfTheJoinedRoomWithADecimalMethodAreTaken) {
    ConnectNow();
    app::PreferenceManager::SetTableInfo(OnlineTable());
    Show();
    const std::string turn = R"({"UserId":"u1","DiceNumber":2,"SetTimer":true})";
    // Before the join nothing matches, not even an event without a room.
    Event("7", turn);
    // Neither side has a room id at this point, so a plain comparison of the two would call them
    // equal. The filter has to require a joined room first.
    Event("7", turn, "null");
    EXPECT_TRUE(root->calls.empty());
    events->JoinRoom();
    hub->Push("OnRoomJoined", R"({"Msg":"joined","LobbyId":"L1","RoomId":"R1"})");
    // A late event of the previous room, an event without a room, methods that are no code.
    Event("7", turn, "\"R0\"");
    Event("7", turn, "null");
    // The whole text must be decimal digits. A lenient parser such as strtol would read "7a", " 7"
    // and "+7" as 7 and deliver a turn that must be dropped.
    for (const char* method : {"", "7a", " 7", "-7", "+7", "7.0", "0x7"}) Event(method, turn);
    EXPECT_TRUE(root->calls.empty()) << root->calls[0];
    // The same payload now passes, which shows that the drops above came from the room or the
    // method and not from the data.
    Event("7", turn);
    EXPECT_EQ(root->calls.size(), 1u);
}

TEST_F(EventLayer, BroadcastsGoToTheTableWhateverTheirRoomAndIncompleteOnesAreDropped) {
    Joined();
    // Only the braces are added here, so a case can leave Method out altogether as well as send it
    // empty.
    auto broadcast = [&](const std::string& fields) { hub->Push("OnPublicBroadcast", "{" + fields + "}"); };
    broadcast(R"("RoomId":"R1","Method":"ChatMessage","Data":{"UserId":"u2","Message":"Hi"})");
    // Room R7 is not the joined room R1, yet the emoji arrives: broadcasts skip the check that
    // EventResponse goes through. The four that follow are dropped for null data, a missing
    // method, an empty method and an unknown one.
    broadcast(R"("RoomId":"R7","Method":"SendEmoji","Data":{"FromUserId":"u2","ToUserId":"u1","ToUserPosition":"0","emojiType":"Tea"})");
    broadcast(R"("RoomId":"R1","Method":"ChatMessage","Data":null)");
    broadcast(R"("RoomId":"R1","Data":{"UserId":"u2","Message":"Hi"})");
    broadcast(R"("RoomId":"R1","Method":"","Data":{"UserId":"u2","Message":"Hi"})");
    broadcast(R"("RoomId":"R1","Method":"Dance","Data":{"UserId":"u2"})");
    EXPECT_EQ(root->calls, (std::vector<std::string>{
                               R"(ShowChatMessage {"UserId":"u2","Message":"Hi"})",
                               R"(SendEmoji {"FromUserId":"u2","ToUserId":"u1","ToUserPosition":"0","emojiType":"Tea"})"}));
}

// ---- requests -------------------------------------------------------------------------------

TEST_F(EventLayer, EveryRequestIsAFlatTextObjectWithTheUsersId) {
    Joined();
    events->OnDiceRoll(5);
    // The whole envelope once: the joined room's ids, the code in decimal, action code 0.
    auto envelope = Sent("OnRequestEvent");
    // Exactly one envelope is also the precondition for reading index 0 below.
    ASSERT_EQ(envelope.size(), 1u);
    EXPECT_EQ(envelope[0].dump(),
              R"({"Type":"EVENT","RoomId":"R1","LobbyId":"L1","Method":"8","Message":null,)"
              R"("Data":{"UserId":"u1","DiceNumber":"5"},"Status":false,"ActionCode":0})");
    hub->sent.clear();

    struct Case {
        std::function<void()> raise;
        std::string expected;
    };
    // Numbers and flags travel as text inside Data, so 25 becomes "25" and true becomes "True",
    // with a capital letter. The focus request stands last because it leaves the controller
    // waiting for a 116 that this test does not send.
    const Case cases[] = {
        {[&] { events->InitGame(); }, R"(1 {"UserId":"u1"})"},
        {[&] { events->OnPawnClick(2, 6); }, R"(9 {"UserId":"u1","Index":"2","DiceNumber":"6"})"},
        {[&] { events->GameLeaveRequest(); }, R"(10 {"UserId":"u1"})"},
        {[&] { events->PurchasesEvenOdd(25); }, R"(17 {"UserId":"u1","EOCost":"25"})"},
        {[&] { events->SetEvenOdd(app::NumberChoice::EVEN); }, R"(18 {"UserId":"u1","NumberType":"EVEN"})"},
        {[&] { events->SetEvenOdd(app::NumberChoice::ODD); }, R"(18 {"UserId":"u1","NumberType":"ODD"})"},
        {[&] { events->SetEvenOdd(app::NumberChoice::ALL); }, R"(18 {"UserId":"u1","NumberType":"ALL"})"},
        {[&] { events->OnClickReadyButton(true); }, R"(20 {"UserId":"u1","IsReady":"True"})"},
        {[&] { events->OnClickReadyButton(false); }, R"(20 {"UserId":"u1","IsReady":"False"})"},
        {[&] { events->SetAutoDiceRoll(true); }, R"(21 {"UserId":"u1","IsDiceAuto":"True"})"},
        {[&] { events->OnSelectDiceNumber(3); }, R"(24 {"UserId":"u1","DiceNumber":"3"})"},
        {[&] { events->OnApplicationForground(); }, R"(16 {"UserId":"u1"})"},
    };
    for (const auto& c : cases) {
        hub->sent.clear();
        c.raise();
        EXPECT_EQ(Requests(), std::vector<std::string>{c.expected});
    }
    // Ludo raises the number choice without covering the board.
    EXPECT_EQ(ui.Count("loader:"), 1);  // the one of the focus request

    // Chat and emoji leave through PublicBroadcast instead of OnRequestEvent, and their data keeps
    // its JSON types: ToUserPosition is the number 2 here, where a request would carry "2". The
    // quotes in the chat text check that it is escaped rather than pasted into the JSON.
    hub->sent.clear();
    events->SendMessage({"u1", "Well \"played\""});
    events->SendEmoji({"u1", "u2", 2, table::Emoji::Claping});
    auto broadcasts = Sent("PublicBroadcast");
    ASSERT_EQ(broadcasts.size(), 2u);
    EXPECT_EQ(broadcasts[0].dump(),
              R"({"RoomId":"R1","LobbyId":"L1","Method":"ChatMessage","Data":{"UserId":"u1","Message":"Well \"played\""}})");
    EXPECT_EQ(broadcasts[1]["Method"], "SendEmoji");
    EXPECT_EQ(broadcasts[1]["Data"].dump(),
              R"({"FromUserId":"u1","ToUserId":"u2","ToUserPosition":2,"emojiType":"Claping"})");
}

TEST_F(EventLayer, SnakesAndLaddersNeverSendsAPawnChoiceAndCoversTheBoardAfterANumberChoice) {
    Joined(Kind::Snakes);
    // The call is accepted and simply sends nothing, so shared table code may raise it for either
    // game.
    events->OnPawnClick(0, 4);
    EXPECT_TRUE(Requests().empty());
    events->OnSelectDiceNumber(4);
    EXPECT_EQ(Requests(), std::vector<std::string>{R"(24 {"UserId":"u1","DiceNumber":"4"})"});
    EXPECT_EQ(ui.log, std::vector<std::string>{"loader:"});
    // The updated dice value (a turn event without a new timer) is the server's answer.
    Event("7", R"({"UserId":"u1","DiceNumber":4,"SetTimer":false})");
    // SetTimer false marks the updated dice value, and that is what takes down the loader raised
    // by the choice. The turn is still passed on to the table, as the single recorded call shows.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"loader:", "hide-loader"}));
    EXPECT_EQ(root->calls.size(), 1u);
    // Another turn event does not hide a loader shown for something else.
    Event("7", R"({"UserId":"u2","DiceNumber":1,"SetTimer":true})");
    EXPECT_EQ(ui.Count("hide-loader"), 1);

    // While a resynchronisation waits, the answer to a number choice leaves its loader up.
    ui.log.clear();
    // Two waits now share one loader. If the turn event hid it, the board would be uncovered
    // before the focus answer had arrived, so the count stays at 0 after code 7 and reaches 1 only
    // with code 116.
    events->OnApplicationForground();
    events->OnSelectDiceNumber(2);
    Event("7", R"({"UserId":"u1","DiceNumber":2,"SetTimer":false})");
    EXPECT_EQ(ui.Count("hide-loader"), 0);
    Event("116", "{}");
    EXPECT_EQ(ui.Count("hide-loader"), 1);
}

// ---- joining and leaving ----------------------------------------------------------------------

TEST_F(EventLayer, AKnownRoomIsJoinedByItsIdsAndARefusalShowsTheServersMessage) {
    ConnectNow();
    auto table = OnlineTable(app::GameType::PRIVATE);
    table.game = app::Game::SNAKE_AND_LADDERS;
    // With this flag and both ids the join goes straight to R9 as method "3". The plugin name
    // follows the game, which is why the test switches it away from Ludo.
    table.IsJoinRoom = true;
    table.LobbyName = "PRIVATE";
    table.RoomName = "AB12CD";
    table.LobbyId = "L9";
    table.RoomId = "R9";
    app::PreferenceManager::SetTableInfo(table);
    Show(Kind::Snakes);
    ui.log.clear();
    events->JoinRoom();
    auto joins = Sent("JoinRoom");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["Method"], "3");
    EXPECT_EQ(joins[0]["RoomId"], "R9");
    EXPECT_EQ(joins[0]["LobbyId"], "L9");
    EXPECT_EQ(joins[0]["roomName"], "AB12CD");
    EXPECT_EQ(joins[0]["Plugin"], "SnakeAndLadderPlugin");
    hub->Push("OnRoomJoinFailed", R"({"Msg":"The table is full","LobbyId":"L9","RoomId":"R9"})");
    // Unlike a refused matchmaking, a refused known room shows the server's text and goes to the
    // lobby, since there is no other room that would do.
    EXPECT_EQ(ui.log, (std::vector<std::string>{"toast:The table is full", "scene:_Lobby"}));
    EXPECT_FALSE(events->IsJoined());
    // The first game request belongs to a successful join, so a refusal must not send it.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(EventLayer, MatchmakingFallsBackToANewPublicRoomThenTheLobby) {
    ConnectNow();
    app::PreferenceManager::SetTableInfo(OnlineTable());
    Show();
    ui.log.clear();
    events->JoinRoom();
    events->JoinRoom();  // a second start while the first join is on its way
    EXPECT_EQ(Sent("JoinRoom").size(), 1u);
    // This refusal carries no ids, and the fallback works without them. It is sent from inside the
    // handling of the refusal, so the second JoinRoom is already recorded when the next statement
    // runs.
    hub->Push("OnRoomJoinFailed", R"({"Msg":"No room"})");
    auto joins = Sent("JoinRoom");
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0]["Method"], "2");
    EXPECT_TRUE(joins[0]["roomName"].is_null());
    EXPECT_EQ(joins[0]["IsPublicRoom"], "True");
    EXPECT_EQ(joins[0]["Plugin"], "LudoPlugin");
    EXPECT_EQ(joins[1]["Method"], "1");
    EXPECT_EQ(joins[1]["IsPublicRoom"], "True");
    EXPECT_EQ(joins[1]["lobby"], "FUN_LUDO_ONLINE_CLASSIC_2_10");
    // The shape of a random version 4 GUID in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b. A new room needs a generated name, whereas the matchmaking request
    // before it leaves roomName null.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(joins[1]["roomName"].get<std::string>(), guid)) << joins[1]["roomName"];
    EXPECT_EQ(ui.Count("scene:_Lobby"), 0);
    // The new room is joined: it is the active room, the loader goes and GAME_INIT follows.
    hub->Push("OnRoomJoined", R"({"Msg":"created","LobbyId":"L2","RoomId":"R2"})");
    EXPECT_EQ(events->ActiveRoom().RoomId, "R2");
    EXPECT_EQ(ui.log, std::vector<std::string>{"hide-loader"});
    auto init = Sent("OnRequestEvent");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["Method"], "1");
    EXPECT_EQ(init[0]["RoomId"], "R2");
    // Already in R2, the controller ignores a further start, so the count stays at 2.
    events->JoinRoom();
    EXPECT_EQ(Sent("JoinRoom").size(), 2u);

    // A second refusal ends at the lobby; so does a refused private table, without a toast.
    root.reset();
    for (auto type : {app::GameType::ONLINE, app::GameType::PRIVATE}) {
        ui.log.clear();
        hub->sent.clear();
        app::PreferenceManager::SetTableInfo(OnlineTable(type));
        Show();
        events->JoinRoom();
        hub->Push("OnRoomJoinFailed", R"({"Msg":"No room"})");
        // The public table needs two refusals, because the first one only turns method "2" into
        // method "1". The private table starts with method "1" and so ends at the first refusal,
        // after one JoinRoom instead of two.
        if (type == app::GameType::ONLINE) hub->Push("OnRoomJoinFailed", R"({"Msg":"No room"})");
        joins = Sent("JoinRoom");
        ASSERT_EQ(joins.size(), type == app::GameType::ONLINE ? 2u : 1u);
        EXPECT_EQ(joins.back()["Method"], "1");
        EXPECT_EQ(joins.back()["IsPublicRoom"], type == app::GameType::ONLINE ? "True" : "False");
        EXPECT_EQ(ui.log, std::vector<std::string>{"scene:_Lobby"});
        root.reset();
    }
}

TEST_F(EventLayer, ATableOnTheDeviceIsNeverJoined) {
    ConnectNow();
    app::PreferenceManager::SetTableInfo(OnlineTable(app::GameType::COMPUTER));
    Show();
    EXPECT_EQ(root->room, events);  // the controller decides what a room means for its table
    ui.log.clear();
    // The call is made just as for an online table. The COMPUTER type alone turns it into a no-op,
    // with no request, no loader and no change of scene.
    events->JoinRoom();
    EXPECT_TRUE(Sent("JoinRoom").empty());
    EXPECT_TRUE(ui.log.empty());  // the game plays on
}

TEST_F(EventLayer, ShownItServesTheTableAndHiddenItLetsGo) {
    Joined();
    EXPECT_EQ(EventController::Instance(), events);
    EXPECT_EQ(root->room, events);
    EXPECT_EQ(events->UserProfile().UserId, "u1");
    root->SetActive(false);
    EXPECT_EQ(EventController::Instance(), nullptr);
    EXPECT_EQ(root->room, nullptr);
    // One call handed the controller over when it was shown, the other took it back when it was
    // hidden.
    EXPECT_EQ(root->setRoomCalls, 2);
    // Pokes each source the controller listened to: a server event, the application's return and
    // the connection's return. For a shown and joined table each of them would cause a handler
    // call or a request, so silence proves that all three were let go.
    Event("106", "{}");
    appManager.OnApplicationPause(false);
    hub->SetState(net::ConnectionState::Reconnecting);
    hub->SetState(net::ConnectionState::Connected);
    EXPECT_TRUE(root->calls.empty());
    EXPECT_TRUE(hub->sent.empty());
}

TEST_F(EventLayer, WithoutTheRoomConnectionNothingIsTouched) {
    // With both objects gone before Show, activation finds no connection to work on. The root is
    // then not given a room at all, not even a null one.
    rpc.reset();
    server.reset();
    Show();
    EXPECT_EQ(EventController::Instance(), nullptr);
    EXPECT_EQ(root->setRoomCalls, 0);
}

TEST_F(EventLayer, LeavingSendsTheLeaveAndLoadsTheLobbyAtOnce) {
    Joined();
    // Code 110 only informs the table. Exactly one LeaveRoom and just two UI entries further down
    // show that this event neither left the room nor loaded anything by itself.
    Event("110", "{}");
    EXPECT_EQ(root->calls, std::vector<std::string>{"LeavePlayerResponse"});
    // No answer to the leave is pushed in this test, so the lobby cannot depend on one. The ids in
    // the request are those of the joined room, which means they are read before the active room
    // is cleared.
    events->LeaveRoomAndLoadLobby();
    auto leaves = Sent("LeaveRoom");
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].dump(), R"({"LobbyId":"L1","RoomId":"R1"})");
    EXPECT_EQ(ui.log, (std::vector<std::string>{"loader:Exit To Lobby", "scene:_Lobby"}));
    EXPECT_FALSE(events->IsJoined());
}

// ---- resynchronisation ------------------------------------------------------------------------

TEST_F(EventLayer, BackInTheForegroundWhileConnectedAsksOnceAndWaitsForTheAnswer) {
    Joined();
    // Going to the background sends nothing. The request, the loader and the reset of the active
    // turn all belong to the return.
    appManager.OnApplicationPause(true);
    appManager.OnApplicationPause(false);
    EXPECT_EQ(Requests(), std::vector<std::string>{R"(16 {"UserId":"u1"})"});
    EXPECT_EQ(ui.log, std::vector<std::string>{"loader:"});
    EXPECT_EQ(root->calls, std::vector<std::string>{"ResetActiveTurn"});
    // The table asking again before the answer (a move it could not follow) adds no request.
    events->OnApplicationForground();
    EXPECT_EQ(Requests().size(), 1u);
    // What the server sends meanwhile brings the table up to date under the loader.
    Event("23", R"([{"UserId":"u1","PawnData":[{"Index":0,"Position":5}]}])");
    // A turn event with a new timer reaches the table as usual but does not end the wait. Only
    // code 116 does, and it also clears the guard that held back the second request.
    Event("7", R"({"UserId":"u1","DiceNumber":3,"SetTimer":true})");
    EXPECT_EQ(ui.Count("hide-loader"), 0);
    Event("116", "{}");
    EXPECT_EQ(ui.Count("hide-loader"), 1);
    EXPECT_EQ(Requests().size(), 1u);
    // Answered, the next return asks again.
    appManager.OnApplicationPause(false);
    EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(EventLayer, BackInTheForegroundWithoutTheConnectionReconnectsAnnouncesAndRejoins) {
    Joined();
    hub->SetState(net::ConnectionState::Reconnecting);
    hub->sent.clear();
    appManager.OnApplicationPause(false);
    // The connection that was still trying to recover is closed first and then opened anew, rather
    // than waited for.
    EXPECT_EQ(hub->closes, 1);
    EXPECT_EQ(hub->state, net::ConnectionState::Connected);
    auto users = Sent("ConnectUser");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["UserId"], "u1");
    // The order is fixed: the room is asked for only after the server has acknowledged the user on
    // the new connection.
    EXPECT_TRUE(Sent("ReJoinRoom").empty());
    hub->Push("OnConnectUser", R"({"Msg":"ok","LobbyId":"L1"})");
    auto rejoins = Sent("ReJoinRoom");
    ASSERT_EQ(rejoins.size(), 1u);
    // The ids are the ones kept from the original join, and method "4" tells a rejoin from the
    // other ways in.
    EXPECT_EQ(rejoins[0].dump(), R"({"LobbyId":"L1","RoomId":"R1","Method":"4"})");
    EXPECT_EQ(ui.Count("hide-loader"), 0);
    hub->Push("OnRoomJoined", R"({"Msg":"rejoined","LobbyId":"L1","RoomId":"R1"})");
    EXPECT_EQ(ui.log.back(), "hide-loader");
    // The connection's own return did not start a second announcement, and no focus request
    // went out on this path.
    EXPECT_EQ(Sent("ConnectUser").size(), 1u);
    EXPECT_TRUE(Requests().empty());
    Event("106", "{}");
    EXPECT_EQ(root->calls.back(), "GameStartAnimation");
}

TEST_F(EventLayer, TheConnectionsReturnRejoinsAndAsksForTheWholeTable) {
    Joined();
    hub->SetState(net::ConnectionState::Reconnecting);
    // Here the connection comes back by itself, so nothing is closed or reopened. The announcement
    // starts from the state change alone.
    hub->SetState(net::ConnectionState::Connected);
    ASSERT_EQ(Sent("ConnectUser").size(), 1u);
    EXPECT_EQ(root->calls, std::vector<std::string>{"ResetActiveTurn"});
    hub->Push("OnConnectUser", R"({"Msg":"ok","LobbyId":"L1"})");
    ASSERT_EQ(Sent("ReJoinRoom").size(), 1u);
    hub->Push("OnRoomJoined", R"({"Msg":"rejoined","LobbyId":"L1","RoomId":"R1"})");
    // On this path the rejoin is not the end: the focus request follows it, and the loader stays
    // until 116. The foreground path hides the loader as soon as the room is rejoined.
    EXPECT_EQ(Requests(), std::vector<std::string>{R"(16 {"UserId":"u1"})"});
    EXPECT_EQ(ui.Count("hide-loader"), 0);
    Event("116", "{}");
    EXPECT_EQ(ui.Count("hide-loader"), 1);
}

TEST_F(EventLayer, AConnectionBeforeTheJoinStartsNoRejoin) {
    app::PreferenceManager::SetTableInfo(OnlineTable());
    Show();
    // The table is shown before the connection opens, so the controller sees the change to
    // Connected. Without an active room there is nothing to rejoin, and it must neither announce
    // the user nor treat this as a failure that leads to the lobby.
    ConnectNow();
    EXPECT_TRUE(Sent("ConnectUser").empty());
    EXPECT_EQ(ui.Count("scene:_Lobby"), 0);
}

TEST_F(EventLayer, AFailedAnnouncementOrRejoinEndsAtTheLobby) {
    struct Case {
        const char* name;
        bool foreground;  // the foreground path (else the connection's return)
        bool userRefused;
    };
    // Two triggers times two refusals. In the rejoin cases the user is accepted first, because
    // ReJoinRoom is not sent before that.
    for (const Case c : {Case{"foreground, user refused", true, true}, Case{"foreground, rejoin refused", true, false},
                         Case{"reconnected, user refused", false, true}, Case{"reconnected, rejoin refused", false, false}}) {
        Joined();
        hub->SetState(net::ConnectionState::Reconnecting);
        if (c.foreground) appManager.OnApplicationPause(false);
        else hub->SetState(net::ConnectionState::Connected);
        if (c.userRefused) {
            hub->Push("OnConnectUserFailed", R"({"Msg":"Unknown user"})");
        } else {
            hub->Push("OnConnectUser", R"({"Msg":"ok","LobbyId":"L1"})");
            hub->Push("OnRoomJoinFailed", R"({"Msg":"Game over","LobbyId":"L1","RoomId":"R1"})");
        }
        // The sizes are unsigned, so with a single entry size() - 2 would wrap to a huge index.
        // The ASSERT stops before that read.
        ASSERT_GE(ui.log.size(), 2u) << c.name;
        EXPECT_EQ(ui.log[ui.log.size() - 2], "loader:Loading Data") << c.name;
        EXPECT_EQ(ui.log.back(), "scene:_Lobby") << c.name;
        EXPECT_FALSE(events->IsJoined()) << c.name;
        // This matters most for the connection's return, whose focus request waits for a
        // successful rejoin and so must not go out after a refusal.
        EXPECT_TRUE(Requests().empty()) << c.name;
        // The next turn calls Joined again and needs the old controller gone before a new one is
        // shown.
        root.reset();
    }
}

}  // namespace
}  // namespace pellino::online::test
