// The Ludo screen at a room's table: recorded server events (the JSON the server sends) drive the real
// controller through its room source; the screen's requests are recorded.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "app/models/Serialization.h"
#include "app/dialogs/ToastController.h"
#include "engine/widgets/Text.h"
#include "game/table/GameController.h"
#include "game/ui/GameMessage.h"
#include "engine/widgets/Toggle.h"
#include "game/ludo/ButtonReady.h"
#include "game/ludo/Cell.h"
#include "game/ludo/DiceNumberMasterPanel.h"
#include "game/ludo/HomePanel.h"
#include "game/ludo/LudoRoomSource.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"

namespace pellino::ludo::testing {
namespace {

using nlohmann::json;

// What the screen asked of the room, one line per request ("OnPawnClick 2 6").
struct RecordingRoom final : table::RoomRequests {
    // Kept in order of arrival. The tests match these strings exactly, so changing the wording of
    // one entry means changing the expectations that name it.
    std::vector<std::string> calls;
    void JoinRoom() override { calls.push_back("JoinRoom"); }
    void OnDiceRoll(int n) override { calls.push_back("OnDiceRoll " + std::to_string(n)); }
    void OnPawnClick(int pawn, int n) override {
        calls.push_back("OnPawnClick " + std::to_string(pawn) + " " + std::to_string(n));
    }
    void GameLeaveRequest() override { calls.push_back("GameLeaveRequest"); }
    void OnApplicationForground() override { calls.push_back("OnApplicationForground"); }
    void PurchasesEvenOdd(int cost) override { calls.push_back("PurchasesEvenOdd " + std::to_string(cost)); }
    void SetEvenOdd(app::NumberChoice c) override {
        // Anything that is neither EVEN nor ODD is logged as ALL.
        calls.push_back(c == app::NumberChoice::EVEN ? "SetEvenOdd EVEN" : c == app::NumberChoice::ODD ? "SetEvenOdd ODD" : "SetEvenOdd ALL");
    }
    void OnClickReadyButton(bool ready) override { calls.push_back(ready ? "Ready True" : "Ready False"); }
    void SetAutoDiceRoll(bool on) override { calls.push_back(on ? "AutoRoll True" : "AutoRoll False"); }
    void OnSelectDiceNumber(int n) override { calls.push_back("OnSelectDiceNumber " + std::to_string(n)); }
    // Chat and emoji leave no entry, so they cannot disturb a comparison of the whole call list.
    void SendMessage(const table::ChatModel&) override {}
    void SendEmoji(const table::EmojiDataModel&) override {}
    void LeaveRoomAndLoadLobby() override { calls.push_back("LeaveRoomAndLoadLobby"); }
    // Compares whole entries, argument included: "OnDiceRoll 6" does not count an "OnDiceRoll 5".
    // A count of 0 therefore rules out that one request with that one number, not the request as
    // such.
    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// Turns one event's JSON into the model the controller takes. A failed decode marks the test as
// failed and prints the JSON, but the test runs on with whatever was filled in; the other fields
// keep their value-initialised contents.
template <class T>
T Decode(const json& data) {
    T out{};
    EXPECT_TRUE(app::FromJsonValue(data, out)) << data.dump();
    return out;
}

// The decoding the event layer does, for the codes a Ludo table receives.
void Dispatch(table::OnlineTable& table, int code, const json& data) {
    using namespace table;
    // Each case calls the controller directly, so the handler has run by the time Dispatch
    // returns; only what it leaves to the clock needs a later Advance.
    switch (code) {
        case 2: table.SetTableStructure(Decode<app::TableInfoModel>(data)); break;
        case 3: {
            auto list = Decode<std::vector<PlayerPositionModel>>(data);
            // The seat list is put in ascending seat order before it is handed over, whatever
            // order the JSON had.
            std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Pos < b.Pos; });
            table.SetPlayerPosition(list);
            break;
        }
        case 5: table.SetPlayersData(Decode<std::vector<app::LPlayerData>>(data)); break;
        case 7: table.SetPlayerTurn(Decode<LTurnModel>(data)); break;
        case 12: table.SetTurnSkip(Decode<TurnSkipDataModel>(data)); break;
        case 13: table.SetWinner(Decode<std::vector<LWinningDataModel>>(data)); break;
        case 14: table.SetPlayerDiceTimer(Decode<PawnSelectenTimeDataModel>(data)); break;
        case 15: table.SetWaitGameInfo(Decode<PrivateGameDataModel>(data)); break;
        case 19: table.SetReadyButtonIsEnable(Decode<std::vector<ReadyDataModel>>(data)); break;
        case 22: table.SetGameHandId(Decode<HandIdDataModel>(data)); break;
        case 23: table.SyncGameData(Decode<std::vector<SyncGameDataModel>>(data)); break;
        case 106: table.GameStartAnimation(); break;
        case 108: table.OnDiceRollResponse(Decode<DiceRollData>(data)); break;
        case 109: table.SetMovePawnData(Decode<PawnClickData>(data)); break;
        case 111: table.StandUpPlayerResponse(Decode<PlayerInfoModel>(data)); break;
        // 117 and 118 carry the same model and differ only in the flag: true is the answer to a
        // purchase, false an update of the uses left.
        case 117: table.UpdateEvenOdd(Decode<EvenOddDataModel>(data), true); break;
        case 118: table.UpdateEvenOdd(Decode<EvenOddDataModel>(data), false); break;
        case 120: table.SetReadyStatus(Decode<ReadyDataModel>(data)); break;
        // An unlisted code fails the test instead of being dropped silently, so a test that sends
        // a new event needs a case here first.
        default: ADD_FAILURE() << "no handler for event " << code;
    }
}

// The device's user "7" sits at 0, "9" at 2 (a two-seat table as the server seats it).
std::string Table(const std::string& mode = "CLASSIC") {
    // The mode is spliced in twice, into LobbyName and gameMode, so the two agree. EvenOddCost 5
    // and EvenOddCount 3 come back in the shop question, and the two enable flags decide which
    // panels the first test expects to see.
    return R"({"LobbyName": "FUN_LUDO_ONLINE_)" + mode + R"(_2_10", "RoomName": "r1", "MaxPlayer": 2, "game": "LUDO",
      "gameType": "ONLINE", "gameMode": ")" + mode + R"(", "playType": "FUN", "pinColor": "red", "BetAmount": 10,
      "EvenOddCost": 5, "EvenOddCount": 3, "MaxTurnSkip": 3, "IsEvenOddEnable": true, "IsEnableAutoDiceRoll": true,
      "LobbyId": "l1", "RoomId": "r1", "TableCharge": "10%"})";
}
// Both players get the same state. The pawn arguments are JSON arrays as Pawns() builds them; the
// default is an empty array, used while the table is still waiting. Only user 7 carries the
// even/odd fields.
std::string Players(const std::string& state, const std::string& pawns7 = "[]", const std::string& pawns9 = "[]") {
    return R"([{"UserId": "7", "Pos": 0, "Name": "Asha", "Coins": 500, "PicUrl": "1", "state": ")" + state +
           R"(", "PawnData": )" + pawns7 + R"(, "EOCount": 0, "IsCanBuyEO": true},
               {"UserId": "9", "Pos": 2, "Name": "Ravi", "Coins": 400, "PicUrl": "2", "state": ")" + state +
           R"(", "PawnData": )" + pawns9 + "}]";
}
// One entry for each of the four pawns, in index order. -1 is a pawn at home, 0 the start cell and
// 56 the end of the path, counted along the owner's own path.
std::string Pawns(int a, int b, int c, int d) {
    return "[{\"Index\": 0, \"Position\": " + std::to_string(a) + "}, {\"Index\": 1, \"Position\": " + std::to_string(b) +
           "}, {\"Index\": 2, \"Position\": " + std::to_string(c) + "}, {\"Index\": 3, \"Position\": " + std::to_string(d) + "}]";
}
// The turn already carries the number the dice will show when tapped. The whole time stays at 15
// while remaining sets what is left of it, so a smaller value describes a turn that is already
// running.
std::string Turn(const std::string& user, int pos, int dice, int remaining = 15) {
    return R"({"UserId": ")" + user + R"(", "Pos": )" + std::to_string(pos) +
           R"(, "TableActionTime": 15, "ActionTime": )" + std::to_string(remaining) + R"(, "IsWin": false, "DiceNumber": )" +
           std::to_string(dice) + R"(, "SetTimer": true})";
}
// Pos stays 0 even for user 9, who sits at 2; in this event the UserId tells whose roll it is.
std::string Roll(const std::string& user, int dice) {
    return R"({"UserId": ")" + user + R"(", "Pos": 0, "DiceNumber": )" + std::to_string(dice) + "}";
}
// Both positions are indexes on the moving pawn's own path. An opening is written as -1 to 0,
// although the dice shows 6.
std::string Click(const std::string& user, int pawn, int dice, int from, int to) {
    return R"({"UserId": ")" + user + R"(", "Index": )" + std::to_string(pawn) + R"(, "DiceNumber": )" + std::to_string(dice) +
           R"(, "FromPos": )" + std::to_string(from) + R"(, "ToPos": )" + std::to_string(to) + "}";
}
// The time allowed for choosing a pawn, sent after a roll. Several tests leave it out and still
// get their offer, because the offer follows from the roll event.
std::string Selection(const std::string& user, int dice, bool joiner = false, int remaining = 15) {
    return R"({"UserId": ")" + user + R"(", "Pos": 0, "TableActionTime": 15, "ActionTime": )" + std::to_string(remaining) +
           R"(, "DiceNumber": )" + std::to_string(dice) + R"(, "IsJoiner": )" + (joiner ? "true" : "false") + "}";
}

// A two-seat room table seen from user 7's device. Send() plays the server's part, room records
// what the screen asks in return, and scene supplies the clock, the sounds and the observer.
// Nothing here answers a request by itself: a test that taps must also send the server's reply.
class RoomTable {
public:
    explicit RoomTable(const std::string& mode = "CLASSIC") : mode_(mode) {
        app::TableInfoModel table;
        table.game = app::Game::LUDO;
        table.gameType = app::GameType::ONLINE;
        table.MaxPlayer = 2;
        // The observer is attached before the room and the events, so it misses nothing the match
        // reports.
        scene.Game().SetObserver(&scene.observer);
        scene.Game().OnLeaveGame = [] {};
        // The record list is empty because the players arrive later as events. The "7" names the
        // device's user, which is what makes seat 0 the user's own seat.
        scene.Game().UseRecords(table, {}, "7");
        // The event layer hands the controller its room when the screen is shown.
        scene.Game().SetRoom(&room);
        // Entering the game comes last, when the controller already has its room; by the end of
        // the constructor JoinRoom has been recorded.
        scene.H().FindAs<table::GameController>("GameController")->ChooseGame(table);
    }
    // Runs before the members are destroyed. The room goes before the scene, so without this call
    // the controller would be left holding a pointer to a room that no longer exists.
    ~RoomTable() { scene.Game().SetRoom(nullptr); }

    // The text must be valid JSON: parse throws on a syntax error, which ends the test at that
    // event.
    void Send(int code, const std::string& data) { Dispatch(scene.Game(), code, json::parse(data)); }
    // The events of a table that fills and starts: table, seats, players (waiting), hand, start.
    void StartMatch(const std::string& pawns7 = Pawns(-1, -1, -1, -1), const std::string& pawns9 = Pawns(-1, -1, -1, -1)) {
        // The players come twice: first INACTIVE and without pawns, while the table fills, then
        // ACTIVE with the pawns the test wants on the board. The seat list in between must not
        // clear the seats already filled.
        Send(2, Table(mode_));
        Send(5, Players("INACTIVE"));
        Send(3, R"([{"Pos": 0}, {"Pos": 2}])");
        Send(22, R"({"HandId": "r1-1700000000"})");
        Send(5, Players("ACTIVE", pawns7, pawns9));
        Send(106, "{}");
        // Gives what the start event set going time to run before the test sends its first turn.
        scene.Advance(1.2);
    }
    LGameController& Game() { return scene.Game(); }
    // The result is dereferenced unchecked, so pos must be a seat in play: 0 or 2 at this table.
    LPlayerController& Seat(int pos) { return *Game().GetPlayer("", pos); }
    Pawn& P(int pos, int id) { return *Seat(pos).Pawns[static_cast<std::size_t>(id)]; }
    // The ids of the pawns that accept a tap now, in pawn order. An empty list means nothing is
    // offered, either because no choice is due or because a walk holds it back.
    std::vector<int> Offered(int pos) {
        std::vector<int> out;
        for (Pawn* p : Seat(pos).Pawns)
            if (p->IsEnable()) out.push_back(p->ID());
        return out;
    }
    // A tap on the screen where the node is (through the input routing).
    void Tap(engine::Node& node) { scene.H().ClickAt(node.WorldPosition()); }

    // Declared before room, so it is destroyed after it; the destructor above relies on knowing
    // this order when it detaches the room.
    LudoScene scene;
    RecordingRoom room;

private:
    std::string mode_;
};

// The newest toast's text, or an empty string when there is no message panel, no toast, or an
// empty last entry. A missing toast thus shows up as a failed text comparison and not as a crash.
std::string LastToast(RoomTable& t) {
    if (!t.Game().gameMessage) return {};
    const auto toasts = t.Game().gameMessage->ToastObjectList();
    return toasts.empty() || !toasts.back() ? std::string() : toasts.back()->Message();
}

TEST(LudoRoomTable, TheScreenJoinsTheRoomAndSeatsThePlayersTheServerLists) {
    RoomTable t;
    // The whole list is compared: the screen joins exactly once and asks for nothing else before
    // the first event.
    EXPECT_EQ(t.room.calls, std::vector<std::string>{"JoinRoom"});
    ASSERT_NE(t.Game().Source(), nullptr);
    EXPECT_EQ(t.Game().Source(), t.Game().RoomSource());
    t.StartMatch();
    EXPECT_EQ(t.Seat(0).UserId(), "7") << "the seats keep their players when the seat list follows them";
    EXPECT_TRUE(t.Seat(0).IsMine());
    EXPECT_EQ(t.Seat(2).UserId(), "9");
    EXPECT_EQ(t.Game().HandId, "r1-1700000000");
    ASSERT_NE(t.Game().TxtHandId, nullptr);
    EXPECT_EQ(t.Game().TxtHandId->GetText(), "Hand ID: r1-1700000000");
    ASSERT_NE(t.Game().toggleAutoDiceRoll, nullptr);
    EXPECT_TRUE(t.Game().toggleAutoDiceRoll->ActiveSelf()) << "the table allows the server to roll";
    ASSERT_NE(t.Game().EvenOddPanel, nullptr);
    EXPECT_TRUE(t.Game().EvenOddPanel->ActiveSelf());
    ASSERT_NE(t.Game().Match(), nullptr);
    EXPECT_EQ(t.Game().Match()->Seats().size(), 2u) << "the mirror holds the server's seats";
}

TEST(LudoRoomTable, ATimedTurnRollsMovesAndWalksAsTheServerSays) {
    RoomTable t;
    t.StartMatch();
    // Taken after the start, so that the check below counts only the vibration caused by the turn.
    const int vibrations = t.scene.serviceCalls.vibrate;
    t.Send(7, Turn("7", 0, 6, 15));
    auto& me = t.Seat(0);
    ASSERT_NE(me.ActionTimeLayer, nullptr);
    EXPECT_TRUE(me.ActionTimeLayer->IsActiveTimer) << "the ring runs";
    EXPECT_FLOAT_EQ(me.ActionTimeLayer->TotalActionTime, 15.0f);
    EXPECT_EQ(t.scene.serviceCalls.vibrate, vibrations + 1);
    EXPECT_GE(t.scene.SoundCount("turn"), 1);
    ASSERT_NE(t.Game().diceNumberMasterPanel, nullptr);
    EXPECT_TRUE(t.Game().diceNumberMasterPanel->ActiveSelf()) << "the number chooser opens on the user's turn";

    // The user taps the dice: it rolls the turn's number, and the room hears of it once.
    t.Tap(*me.diceController);
    // The wait lets the first tap take effect before the second one, which must not send the
    // number again.
    t.scene.Advance(0.3);
    t.Tap(*me.diceController);
    t.scene.Advance(0.3);
    EXPECT_EQ(t.room.Count("OnDiceRoll 6"), 1);
    EXPECT_TRUE(t.Offered(0).empty()) << "nothing is offered before the server's roll";

    // The server's roll: with a 6 and every pawn at home, all four are offered.
    t.Send(108, Roll("7", 6));
    t.Send(14, Selection("7", 6));
    t.scene.Advance(0.2);
    EXPECT_EQ(t.Offered(0), (std::vector<int>{0, 1, 2, 3}));
    t.Tap(t.P(0, 2));
    EXPECT_EQ(t.room.Count("OnPawnClick 2 6"), 1);
    EXPECT_TRUE(t.Offered(0).empty()) << "the offer is withdrawn at the choice";
    EXPECT_EQ(t.P(0, 2).Position(), -1) << "the pawn waits for the server's move";

    // The move, and the next turn at once (the server does not wait for the walk).
    t.Send(109, Click("7", 2, 6, -1, 0));
    // This turn arrives while the opening is still being shown. The controller must keep it and
    // still finish the opening, which the position check after the wait confirms.
    t.Send(7, Turn("7", 0, 3));
    t.scene.Advance(1.0);
    EXPECT_EQ(t.P(0, 2).Position(), 0);
    t.Tap(*me.diceController);
    t.scene.Advance(0.3);
    t.Send(108, Roll("7", 3));
    t.Send(14, Selection("7", 3));
    t.scene.Advance(0.2);
    // A single movable pawn on the path is still offered for a tap: the user decides, the timer does not.
    EXPECT_EQ(t.Offered(0), std::vector<int>{2});
    t.Tap(t.P(0, 2));
    t.Send(109, Click("7", 2, 3, 0, 3));
    // A walk takes 0.35 s a cell, so three cells need 1.05 s; the extra 0.5 s is margin.
    t.scene.Advance(0.35 * 3 + 0.5);
    EXPECT_EQ(t.P(0, 2).Position(), 3) << "walked cell by cell to the server's target";
    // OnApplicationForground is how the screen asks for the table afresh when a move does not fit
    // its mirror. Zero means both moves were accepted.
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 0);
}

TEST(LudoRoomTable, TheRingShowsTheTimeAlreadyUsedWhenAPlayerComesBackMidTurn) {
    // Whole time 20 s: with 20 left the ring starts empty and warns once 14.5 s have passed (14.5 rounds
    // to 14, half to even); with 8 left it starts at 12 s used; with none left it expires at once.
    struct Case { float remaining; float used; };
    for (const Case c : {Case{20, 0}, Case{8, 12}, Case{0, 20}}) {
        // The ring is driven alone through Tick(), without a scene, so the time that passes is
        // exactly the sum of the ticks.
        table::ActionTimeController ring;
        int warnings = 0, timeouts = 0;
        // The first callback is the warning, the second the timeout; then come the whole time and
        // the time left. The used time is their difference: 20 - 8 = 12.
        ring.OnStartActionTime([&] { ++warnings; }, [&] { ++timeouts; }, 20.0f, c.remaining);
        EXPECT_FLOAT_EQ(ring.AnimationTimeFrame, c.used) << c.remaining;
        EXPECT_FLOAT_EQ(ring.FillAmount(), c.used / 20.0f) << "the ring shows the used share at once";
        if (c.remaining == 20) {
            // 0.125 is exact in binary, so 116 ticks add up to 14.5 without rounding error. The
            // warning is due only on the next tick, at 14.625 s.
            for (int i = 0; i < 116; ++i) ring.Tick(0.125f);  // 14.5 s exactly
            EXPECT_EQ(warnings, 0);
            ring.Tick(0.125f);
            EXPECT_EQ(warnings, 1);
        }
        ring.Tick(0.02f);
        // The bound of 1000 ticks is 20 s, enough for any of the cases, and keeps a ring that does
        // not stop from hanging the test.
        for (int i = 0; i < 1000 && ring.IsActiveTimer; ++i) ring.Tick(0.02f);
        EXPECT_EQ(timeouts, 1);
        // This holds in the last case too, where the ring starts beyond the warning point: the
        // warning is still given, once, along with the timeout.
        EXPECT_EQ(warnings, 1) << "the warning comes once";
    }
}

TEST(LudoRoomTable, TheServerDoesNotWaitForAWalkButTheScreenDoes) {
    RoomTable t;
    t.StartMatch(Pawns(-1, -1, -1, -1), Pawns(10, -1, -1, -1));
    // Ravi walks five cells; before he arrives the user's turn, roll and the next move are already in.
    t.Send(7, Turn("9", 2, 5));
    t.Send(108, Roll("9", 5));
    t.Send(109, Click("9", 0, 5, 10, 15));
    t.Send(7, Turn("7", 0, 6));
    t.Send(108, Roll("7", 6));
    // Less than one step of 0.35 s, so Ravi's pawn cannot have covered its five cells, which take
    // 1.75 s.
    t.scene.Advance(0.3);
    EXPECT_LT(t.P(2, 0).Position(), 15) << "still walking";
    EXPECT_TRUE(t.Offered(0).empty()) << "the offer waits for the board to show the last move";
    // 2.3 s after the move was sent, the 1.75 s walk is over and the held-back offer may appear.
    t.scene.Advance(2.0);
    EXPECT_EQ(t.P(2, 0).Position(), 15) << "the walk was not cut short";
    EXPECT_EQ(t.Offered(0), (std::vector<int>{0, 1, 2, 3}));
    // The user's pick, then Ravi's next move while the user's pawn opens: both are walked in order.
    t.Tap(t.P(0, 1));
    t.Send(109, Click("7", 1, 6, -1, 0));
    t.Send(7, Turn("7", 0, 2));
    t.Send(108, Roll("7", 2));
    t.scene.Advance(0.1);
    // An opening takes about a third of a second, so 0.1 s after the events the pawn is still on
    // its way and the roll of 2 has to wait.
    EXPECT_TRUE(t.Game().IsWalking());
    t.scene.Advance(1.0);
    EXPECT_EQ(t.P(0, 1).Position(), 0);
    // A 2 opens no pawn, so only the one that has just come out can move.
    EXPECT_EQ(t.Offered(0), std::vector<int>{1});
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 0);
}

TEST(LudoRoomTable, ACaptureComesFromTheMirrorAndSendsThePawnHome) {
    RoomTable t;
    // Ravi (seat 2, area 2) stands on the user's path index 4 (his own index 30); the user's pawn is at 1.
    t.StartMatch(Pawns(1, -1, -1, -1), Pawns(30, -1, -1, -1));
    t.scene.Advance(1.0);
    // The two paths are 26 cells apart on a ring of 52, so Ravi's index 30 is 30 + 26 - 52 = 4 on
    // the user's path, exactly where a 3 from index 1 lands.
    t.Send(7, Turn("7", 0, 3));
    t.Tap(*t.Seat(0).diceController);
    t.scene.Advance(0.3);
    t.Send(108, Roll("7", 3));
    t.scene.Advance(0.2);
    t.Tap(t.P(0, 0));
    t.Send(109, Click("7", 0, 3, 1, 4));
    // Covers the 1.05 s walk, the captured pawn's 30 quick steps back at 0.015 s (0.45 s) and its
    // glide home of 0.35 s. The move event names only the mover; the capture is worked out by the
    // mirror.
    t.scene.Advance(3.0);
    EXPECT_EQ(t.P(0, 0).Position(), 4);
    EXPECT_EQ(t.P(2, 0).Position(), -1) << "the captured pawn went home";
    EXPECT_EQ(t.scene.SoundCount("bite_pawn"), 1);
    ASSERT_EQ(t.scene.observer.Of(Event::Capture).size(), 1u);
    // For a capture, a is the seat that lost the pawn.
    EXPECT_EQ(t.scene.observer.Of(Event::Capture)[0].a, 2);
}

TEST(LudoRoomTable, AMoveTheMirrorDisagreesWithIsNotShownAndAsksForTheTable) {
    RoomTable t;
    t.StartMatch(Pawns(10, -1, -1, -1));
    t.Send(7, Turn("9", 2, 4));
    t.Send(108, Roll("9", 4));
    t.scene.Advance(0.3);
    EXPECT_TRUE(t.Offered(2).empty()) << "another seat's choice is never offered here";
    // Ravi has no pawn out: a 4 moves nothing, yet the server reports a walk.
    t.Send(109, Click("9", 0, 4, -1, 4));
    t.scene.Advance(2.0);
    EXPECT_EQ(t.P(2, 0).Position(), -1);
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 1);
    // A target other than the rules' is refused the same way.
    t.Send(7, Turn("7", 0, 2));
    t.Send(108, Roll("7", 2));
    // From 10 a roll of 2 leads to 12, but the event says 13.
    t.Send(109, Click("7", 0, 2, 10, 13));
    t.scene.Advance(2.0);
    EXPECT_EQ(t.P(0, 0).Position(), 10);
    // The count runs on from the first refusal: one request for each refused move.
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 2);
}

TEST(LudoRoomTable, ASyncRePlacesThePawnsWithoutWalkingAndRebuildsTheMirror) {
    RoomTable t;
    t.StartMatch(Pawns(5, 20, -1, -1), Pawns(7, -1, -1, -1));
    t.scene.Advance(1.0);
    // User 9's entry lists one pawn only. The handler runs inside Send, so the pawns are checked
    // below before any time passes.
    t.Send(23, R"([{"UserId": "7", "Pos": 0, "PawnData": [{"Index": 0, "Position": -1}, {"Index": 1, "Position": 33},
                                                       {"Index": 2, "Position": 56}, {"Index": 3, "Position": -1}]},
                   {"UserId": "9", "Pos": 2, "PawnData": [{"Index": 0, "Position": 12}]}])");
    ASSERT_NE(t.Game().SyncLoader, nullptr);
    EXPECT_TRUE(t.Game().SyncLoader->ActiveSelf()) << "the overlay stays until the board is re-sorted";
    EXPECT_EQ(t.P(0, 1).Position(), 33) << "placed at once, no walk";
    const auto* cell = (*t.Game().GetPath(t.Seat(0).HomePosition()))[33];
    EXPECT_LT((t.P(0, 1).WorldPosition() - cell->WorldPosition()).Length(), 40.0f);
    EXPECT_EQ(t.P(0, 0).Position(), -1);
    auto spot = t.Game().GetHomePanel(t.Seat(0).HomePosition())->GetPawnPosition(0);
    ASSERT_TRUE(spot);
    EXPECT_LT((t.P(0, 0).WorldPosition() - *spot).Length(), 1.0f) << "back on its home spot";
    // Index 56 is the end of the path, so a pawn placed there counts as arrived although it did
    // not walk.
    EXPECT_TRUE(t.P(0, 2).IsWin());
    EXPECT_EQ(t.P(2, 0).Position(), 12);
    // 0.45 s and then 0.55 s lie on either side of the 0.5 s delay, so both a too early and a too
    // late re-sort would be noticed.
    t.scene.Advance(0.45);
    EXPECT_TRUE(t.Game().SyncLoader->ActiveSelf());
    t.scene.Advance(0.1);
    EXPECT_FALSE(t.Game().SyncLoader->ActiveSelf()) << "re-sorted 0.5 s later";
    // The mirror took the server's board: a 1 from index 33 is the pawn the rules now offer.
    const auto& mirror = *t.Game().Match();
    EXPECT_EQ(mirror.Seat(0)->Pawns[1].Position, 33);
    EXPECT_EQ(mirror.Seat(0)->Pawns[0].Position, -1);
    t.Send(7, Turn("7", 0, 1));
    t.Send(108, Roll("7", 1));
    // Pawns 0 and 3 are at home and a 1 does not open them, pawn 2 has finished, so only pawn 1 is
    // left to offer.
    t.scene.Advance(0.3);
    EXPECT_EQ(t.Offered(0), std::vector<int>{1});
}

TEST(LudoRoomTable, SkipsAreMarkedOnTheSeatAndEndTheTurnOffer) {
    RoomTable t;
    t.StartMatch(Pawns(10, -1, -1, -1));
    t.Send(7, Turn("7", 0, 2));
    t.Send(108, Roll("7", 2));
    t.scene.Advance(0.3);
    EXPECT_EQ(t.Offered(0), std::vector<int>{0});
    // The event carries the total of skips, not a single one: 2 lights the marks 0 and 1 and
    // leaves mark 2 dark.
    t.Send(12, R"({"UserId": "7", "Pos": 0, "TurnSkiped": 2})");
    EXPECT_TRUE(t.Offered(0).empty());
    EXPECT_TRUE(t.Seat(0).IsSkipMarkOn(0));
    EXPECT_TRUE(t.Seat(0).IsSkipMarkOn(1));
    EXPECT_FALSE(t.Seat(0).IsSkipMarkOn(2));
    EXPECT_FALSE(t.Seat(0).ActionTimeLayer->IsActiveTimer);
}

TEST(LudoRoomTable, OneGotiRanksThePlayerWhoseFirstPawnArrives) {
    RoomTable t("QUICK");
    // The 54 is chosen so that a 2 lands exactly on 56, the end of the path.
    t.StartMatch(Pawns(54, -1, -1, -1));
    t.Send(7, Turn("7", 0, 2));
    t.Send(108, Roll("7", 2));
    t.scene.Advance(0.3);
    t.Tap(t.P(0, 0));
    t.Send(109, Click("7", 0, 2, 54, 56));
    t.scene.Advance(2.0);
    EXPECT_TRUE(t.P(0, 0).IsWin());
    // No result event has been sent yet, so the rank and the WIN state come from the move itself.
    EXPECT_EQ(t.Seat(0).Rank(), 1) << "one pawn home finishes a 1 Goti player";
    EXPECT_EQ(t.Seat(0).State(), app::PlayerState::WIN);
    auto* home = t.Game().GetHomePanel(t.Seat(0).HomePosition());
    ASSERT_NE(home->WinnerPanel, nullptr);
    EXPECT_TRUE(home->WinnerPanel->ActiveSelf());

    t.Send(13, R"([{"UserId": "7", "Name": "Asha", "Rank": 1, "Pos": 0, "WinAmt": 18, "PicUrl": "1"},
                   {"UserId": "9", "Name": "Ravi", "Rank": 2, "Pos": 2, "WinAmt": 0, "PicUrl": "2"}])");
    EXPECT_TRUE(t.Game().IsGameOver());
    EXPECT_EQ(t.Game().LastResults().size(), 2u);
    EXPECT_EQ(t.scene.observer.Of(Event::End).size(), 1u);
}

TEST(LudoRoomTable, TheResultWaitsForTheWinningWalk) {
    RoomTable t("QUICK");
    t.StartMatch(Pawns(50, -1, -1, -1));
    t.Send(7, Turn("7", 0, 6));
    t.Send(108, Roll("7", 6));
    t.scene.Advance(0.3);
    t.Tap(t.P(0, 0));
    // The server sends the result right behind the winning move.
    t.Send(109, Click("7", 0, 6, 50, 56));
    t.Send(13, R"([{"UserId": "7", "Name": "Asha", "Rank": 1, "Pos": 0, "WinAmt": 18, "PicUrl": "1"},
                   {"UserId": "9", "Name": "Ravi", "Rank": 2, "Pos": 2, "WinAmt": 0, "PicUrl": "2"}])");
    // Six cells take 2.1 s, so after 0.5 s the pawn is still walking and the result already
    // received must be held back. The 3 s that follow let it arrive.
    t.scene.Advance(0.5);
    EXPECT_FALSE(t.Game().IsGameOver()) << "the result covered a pawn still walking";
    EXPECT_LT(t.P(0, 0).Position(), 56);
    t.scene.Advance(3.0);
    EXPECT_EQ(t.P(0, 0).Position(), 56);
    EXPECT_TRUE(t.P(0, 0).IsWin());
    EXPECT_TRUE(t.Game().IsGameOver());
    EXPECT_EQ(t.Game().LastResults().size(), 2u);
    // Holding the result back must not report the end twice, once on receipt and once after the
    // walk.
    EXPECT_EQ(t.scene.observer.Of(Event::End).size(), 1u);
}

TEST(LudoRoomTable, ReadyNumberEvenOddAndAutoRollRaiseTheirRequests) {
    RoomTable t;
    // The start is written out here instead of using StartMatch, because the ready stage lies
    // between the seating and the start.
    t.Send(2, Table());
    t.Send(5, Players("INACTIVE"));
    auto* ready = t.Game().BtnReady;
    ASSERT_NE(ready, nullptr);
    // A public table waits for players with the waiting toast; the ready stage replaces it.
    t.Send(15, R"({"RoomCode": "", "ActionTime": 30})");
    ASSERT_NE(t.Game().gameMessage, nullptr);
    EXPECT_TRUE(t.Game().gameMessage->IsWaitingToastShown());
    t.Send(19, R"([{"UserId": "9", "IsReady": false}, {"UserId": "7", "IsReady": false}])");
    EXPECT_TRUE(ready->ActiveSelf());
    EXPECT_FALSE(t.Game().gameMessage->IsWaitingToastShown());
    ASSERT_NE(ready->TxtReady, nullptr);
    EXPECT_EQ(ready->TxtReady->GetText(), "Press To Play Game!");
    // Two presses before the answer ask the same twice: the button waits for the server.
    t.Tap(*ready);
    t.Tap(*ready);
    EXPECT_EQ(t.room.Count("Ready True"), 2);
    // Only this answer turns the button over. The next press therefore asks for False, while the
    // two before it both asked for True.
    t.Send(120, R"({"UserId": "7", "IsReady": true})");
    EXPECT_TRUE(ready->IsReady());
    EXPECT_EQ(ready->TxtReady->GetText(), "Cancel To Play");
    EXPECT_TRUE(t.Seat(0).IsReady());
    t.Tap(*ready);
    EXPECT_EQ(t.room.Count("Ready False"), 1);

    // The rest of the start, with hand, active players and start event, follows the ready stage.
    t.Send(22, R"({"HandId": "h"})");
    t.Send(5, Players("ACTIVE", Pawns(-1, -1, -1, -1), Pawns(-1, -1, -1, -1)));
    t.Send(106, "{}");
    EXPECT_FALSE(ready->ActiveSelf()) << "the game start hides the ready button";
    EXPECT_FALSE(t.Seat(0).IsReady());

    // The number chooser: one choice per opening; the server's number comes back as a dice update.
    t.Send(7, Turn("7", 0, 4));
    auto* chooser = t.Game().diceNumberMasterPanel;
    ASSERT_NE(chooser->toggles[4], nullptr);
    t.Tap(*chooser->toggles[4]);
    t.Tap(*chooser->toggles[1]);
    // The toggles count from 0, so toggles[4] stands for 5 and toggles[1] for 2. The second tap
    // comes after the choice is made and is ignored.
    EXPECT_EQ(t.room.Count("OnSelectDiceNumber 5"), 1);
    EXPECT_EQ(t.room.Count("OnSelectDiceNumber 2"), 0);
    // With SetTimer false and no times, the turn event changes only the dice number of the turn
    // that is already running.
    t.Send(7, R"({"UserId": "7", "Pos": 0, "DiceNumber": 5, "SetTimer": false})");
    EXPECT_EQ(t.Seat(0).diceController->DiceNumber(), 5);
    // The roll then shows and reports the chosen number.
    t.Tap(*t.Seat(0).diceController);
    t.scene.Advance(0.3);
    EXPECT_EQ(t.room.Count("OnDiceRoll 5"), 1);
    // The next turn: the number chooser opens again.
    t.Send(108, Roll("7", 5));
    t.Send(7, Turn("7", 0, 4));
    t.scene.Advance(0.2);

    // Even/odd: no uses yet, so the toggles do not answer; the buy button checks the chips, then asks.
    t.Tap(*t.Game().toggleEven);
    EXPECT_EQ(t.room.Count("SetEvenOdd EVEN"), 0);
    t.Tap(*t.Game().BtnEvenOdd);
    // Seat 0 holds 500 coins and is still refused: the check reads the profile's FunCoins, which
    // is why the test raises that value next.
    EXPECT_EQ(LastToast(t), "Insufficient coin to subscribe Even-Odd powerups!");
    t.Game().UserProfile.FunCoins = 100;
    std::string question;
    // Stands in for the confirmation dialog: it keeps the text and agrees at once, so the purchase
    // request is already recorded when Tap returns.
    t.scene.serviceCalls.confirm = [&](const std::string& title, const std::string& text, std::function<void()> yes) {
        question = title + ": " + text;
        yes();
    };
    t.Tap(*t.Game().BtnEvenOdd);
    // Compared character by character; the 5 and the 3 are EvenOddCost and EvenOddCount from
    // Table().
    EXPECT_EQ(question, "Shop: Even-Odd powerups subscription cost is 5Coins.\nYou will get 3 chance to play!\n Do you want to subscribe?");
    EXPECT_EQ(t.room.Count("PurchasesEvenOdd 5"), 1);
    // The server's answer, not the tap, brings the uses and the new balance: 500 - 5 = 495.
    t.Send(117, R"({"UserId": "7", "EOCount": 3, "Coins": 495, "IsCanBuyEO": false})");
    EXPECT_EQ(t.Game().EvenOddCount, 3);
    EXPECT_EQ(t.Game().txtEvenOddStatus->GetText(), "3 Left");
    EXPECT_EQ(t.Seat(0).Coins(), 495);
    EXPECT_EQ(LastToast(t), "Successfully subscribed!");
    t.Tap(*t.Game().BtnEvenOdd);
    // The total is still the one purchase made above, so this tap asked for nothing.
    EXPECT_EQ(t.room.Count("PurchasesEvenOdd 5"), 1) << "uses left: nothing to buy";
    t.Tap(*t.Game().toggleEven);
    EXPECT_EQ(t.room.Count("SetEvenOdd EVEN"), 1);
    t.Tap(*t.Game().toggleOdd);
    EXPECT_EQ(t.room.Count("SetEvenOdd ODD"), 1);
    EXPECT_FALSE(t.Game().toggleEven->IsOn()) << "even and odd exclude each other";
    // Uses are counted by the server: switching the toggles only asked for a number, and it is
    // this event that takes the count to 0.
    t.Send(118, R"({"UserId": "7", "EOCount": 0})");
    EXPECT_FALSE(t.Game().toggleEven->IsInteractable()) << "no uses left: the toggles are unusable";
    t.Tap(*t.Game().BtnEvenOdd);
    // With no uses left and IsCanBuyEO false since the purchase, the button opens no second shop
    // question and shows this toast instead.
    EXPECT_EQ(LastToast(t), "Out of Even-Odd Powerups!");
    // Another seat's purchase changes its chips, never the user's count.
    t.Send(117, R"({"UserId": "9", "EOCount": 3, "Coins": 390, "IsCanBuyEO": false})");
    // Still the 0 from event 118, not the 3 just sent for user 9.
    EXPECT_EQ(t.Game().EvenOddCount, 0);
    EXPECT_EQ(t.Seat(2).Coins(), 390);

    // Auto-roll: the wish goes to the room, and the dice of the running turn no longer takes a tap.
    t.Tap(*t.Game().toggleAutoDiceRoll);
    EXPECT_EQ(t.room.Count("AutoRoll True"), 1);
    EXPECT_FALSE(t.Seat(0).diceController->Interactable());
    t.Tap(*t.Seat(0).diceController);
    t.scene.Advance(0.3);
    // The running turn carries a 4, so this is the request a tap would have sent if the dice still
    // accepted it.
    EXPECT_EQ(t.room.Count("OnDiceRoll 4"), 0);
}

}  // namespace
}  // namespace pellino::ludo::testing
