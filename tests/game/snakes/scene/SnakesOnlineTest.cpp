// Snakes and Ladders at a room's table: the game screen ("_Game") is fed the events a room server
// sends (tests/fixtures/snakes/online_two_seats.json, decoded as the event layer decodes them) and
// played as a person would; what the screen asks of the room is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "SceneHarness.h"
#include "SnakesSceneFixture.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ToastController.h"
#include "app/dialogs/DialogTypes.h"
#include "app/models/Serialization.h"
#include "app/models/TableInfoModel.h"
#include "app/models/UserProfileModel.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/WidgetTypes.h"
#include "game/ludo/LudoTypes.h"
#include "game/snakes/SGameController.h"
#include "game/snakes/SLevelController.h"
#include "game/snakes/SPinPositionPanel.h"
#include "game/snakes/SnakesRoomSource.h"
#include "game/online/OnlineTypes.h"
#include "game/snakes/SnakesTypes.h"
#include "game/table/ActionTimeController.h"
#include "game/table/DiceController.h"
#include "game/table/LPlayerController.h"
#include "game/table/OnlineTable.h"
#include "game/table/Pawn.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameUiTypes.h"
#include "platform/crypto/SecretBox.h"
#include "platform/prefs/KeyValueStore.h"
#include "support/TestGameServices.h"

namespace pellino::snakes::testing {
namespace {

using nlohmann::json;

// What the screen asked of the room, one line a request ("OnDiceRoll 6").
class RecordingRoom : public table::RoomRequests {
public:
    // Arguments are written into the line as text, so comparing or counting lines checks the value
    // sent as well as the request. The order of the vector is the order in which the screen asked.
    std::vector<std::string> calls;
    void JoinRoom() override { calls.push_back("JoinRoom"); }
    void OnDiceRoll(int n) override { calls.push_back("OnDiceRoll " + std::to_string(n)); }
    void OnPawnClick(int p, int n) override { calls.push_back("OnPawnClick " + std::to_string(p) + " " + std::to_string(n)); }
    void GameLeaveRequest() override { calls.push_back("GameLeaveRequest"); }
    void OnApplicationForground() override { calls.push_back("OnApplicationForground"); }
    void PurchasesEvenOdd(int cost) override { calls.push_back("PurchasesEvenOdd " + std::to_string(cost)); }
    void SetEvenOdd(app::NumberChoice c) override { calls.push_back("SetEvenOdd " + app::EnumToString(c)); }
    void OnClickReadyButton(bool ready) override { calls.push_back(std::string("OnClickReadyButton ") + (ready ? "True" : "False")); }
    void SetAutoDiceRoll(bool on) override { calls.push_back(std::string("SetAutoDiceRoll ") + (on ? "True" : "False")); }
    void OnSelectDiceNumber(int n) override { calls.push_back("OnSelectDiceNumber " + std::to_string(n)); }
    // Chat and emoji requests leave just their name here, so a test can tell that one was sent but
    // not what it held.
    void SendMessage(const table::ChatModel&) override { calls.push_back("SendMessage"); }
    void SendEmoji(const table::EmojiDataModel&) override { calls.push_back("SendEmoji"); }
    void LeaveRoomAndLoadLobby() override { calls.push_back("LeaveRoomAndLoadLobby"); }
    // Matches the whole line, argument included: after "OnDiceRoll 3" a count of "OnDiceRoll 6" is
    // still 0. Tests rely on this to prove that a tap sent nothing more.
    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// A file that cannot be opened gives an empty text, which json::parse answers with an exception.
// That ends the test while its table is being built, before any event is fed.
json Fixture() {
    std::ifstream in(std::string(PELLINO_TEST_FIXTURE_DIR) + "/snakes/online_two_seats.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// A failed decode is recorded with the JSON that caused it, but does not stop the test: the caller
// still gets whatever was filled in and goes on with it.
template <class T>
T Decode(const json& data) {
    T out{};
    EXPECT_TRUE(app::FromJsonValue(data, out)) << data.dump();
    return out;
}

// The game screen of an online Snakes and Ladders table for the device user "me".
class OnlineTable {
public:
    // The table and the profile are stored before the scene is loaded, so they are in place when
    // the screen starts. Observer, leave callback and room are attached after the load, and one
    // frame then lets the screen act on them before the test body begins.
    explicit OnlineTable(int maxPlayer = 2, app::GameType type = app::GameType::ONLINE) : h(Options()) {
        app::TableInfoModel table;
        table.game = app::Game::SNAKE_AND_LADDERS;
        table.gameType = type;
        table.MaxPlayer = maxPlayer;
        app::PreferenceManager::SetTableInfo(table);
        app::UserProfileModel profile;
        profile.UserId = "me";
        profile.FunCoins = 500;
        app::PreferenceManager::SetUserProfile(profile);
        const auto loaded = h.Load("_Game");
        EXPECT_TRUE(loaded) << (loaded.errors.empty() ? "" : loaded.errors.front());
        game = h.FindAs<SGameController>("SnakeAndLadders");
        // A fatal ASSERT cannot be used in a constructor, so a missing controller is only recorded
        // here. That is why a test has to check game itself before its first Feed, which uses the
        // pointer unchecked.
        EXPECT_NE(game, nullptr);
        if (!game) return;
        game->SetObserver(&rec);
        game->OnLeave = [this] { left = true; };
        // The screen started before the room was handed over, as when the event layer comes up beside it.
        game->SetRoom(&room);
        h.GetEngine().SetHooks(&noDraw);
        h.Frame();
    }
    // Members are destroyed in reverse order, so room, rec and noDraw are gone before the harness
    // that holds the scene. Putting the scene hooks back and detaching observer and room first
    // keeps the engine and the controller from calling into dead objects.
    ~OnlineTable() {
        h.GetEngine().SetHooks(&h.Scenes());
        if (game) {
            game->SetObserver(nullptr);
            game->SetRoom(nullptr);
        }
    }

    // One event as the event layer hands it over.
    void Feed(int code, const json& data) {
        // The handler is called directly, with no frame in between, so events fed one after
        // another reach the screen at the same moment of game time. Tests use this to send bursts.
        // A code without a case fails the test instead of being passed over.
        switch (code) {
            case 2: game->SetTableStructure(Decode<app::TableInfoModel>(data)); break;
            case 3: {
                auto list = Decode<std::vector<table::PlayerPositionModel>>(data);
                // The screen gets the seats in ascending Pos whatever order the event lists them
                // in, so a fixture may name them in any order.
                std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.Pos < b.Pos; });
                game->SetPlayerPosition(list);
                break;
            }
            case 4: game->ShowToastMessage(Decode<table::MsgModel>(data)); break;
            case 5: game->SetPlayersData(Decode<std::vector<app::LPlayerData>>(data)); break;
            case 7: game->SetPlayerTurn(Decode<table::LTurnModel>(data)); break;
            case 12: game->SetTurnSkip(Decode<table::TurnSkipDataModel>(data)); break;
            case 13: game->SetWinner(Decode<std::vector<table::LWinningDataModel>>(data)); break;
            case 14: game->SetPlayerDiceTimer(Decode<table::PawnSelectenTimeDataModel>(data)); break;
            case 15: game->SetWaitGameInfo(Decode<table::PrivateGameDataModel>(data)); break;
            case 19: game->SetReadyButtonIsEnable(Decode<std::vector<table::ReadyDataModel>>(data)); break;
            case 22: game->SetGameHandId(Decode<table::HandIdDataModel>(data)); break;
            case 23: game->SyncGameData(Decode<std::vector<table::SyncGameDataModel>>(data)); break;
            // Codes 106 and 110 carry nothing the screen needs: their data is not decoded, and
            // tests pass an empty object.
            case 106: game->GameStartAnimation(); break;
            case 108: game->OnDiceRollResponse(Decode<table::DiceRollData>(data)); break;
            case 109: game->SetMovePawnData(Decode<table::PawnClickData>(data)); break;
            case 110: game->LeavePlayerResponse(); break;
            case 111: game->StandUpPlayerResponse(Decode<table::PlayerInfoModel>(data)); break;
            // 117 and 118 carry the same model; the flag is all that tells the controller which of
            // the two arrived.
            case 117: game->UpdateEvenOdd(Decode<table::EvenOddDataModel>(data), true); break;
            case 118: game->UpdateEvenOdd(Decode<table::EvenOddDataModel>(data), false); break;
            case 120: game->SetReadyStatus(Decode<table::ReadyDataModel>(data)); break;
            default: ADD_FAILURE() << "the fixture has event " << code;
        }
    }
    // A scenario is a list of [code, data] pairs, fed in order without advancing time. A name the
    // fixture does not have makes at() throw, so a misspelt scenario cannot pass as an empty one.
    void Play(const std::string& scenario) {
        for (const auto& e : fixture.at(scenario)) Feed(e.at(0).get<int>(), e.at(1));
    }

    table::LPlayerController* Seat(const std::string& id) const { return game->GetPlayer(id, -1); }
    // Neither the seat nor its pawn list is checked, so the player must already have been seated
    // by a join scenario or an event 5. Of the seat's pawns the first one is taken.
    table::Pawn& PawnOf(const std::string& id) const { return *Seat(id)->Pawns.front(); }
    void Tap(const engine::Node& node) { h.ClickAt(h.CenterOf(node)); }
    // ASSERT_TRUE leaves this helper but not the test that called it. When the dice takes no tap
    // the test carries on, and a later wait for the roll request fails as well.
    void TapMyDice() {
        auto* dice = Seat("me")->diceController;
        ASSERT_TRUE(dice->Interactable()) << "my dice does not take a tap";
        Tap(*dice);
    }
    bool RunUntil(const std::function<bool()>& done, double seconds = 10.0) {
        return h.GetEngine().RunFastUntil(done, seconds);
    }
    // Gives "what seat A", with B added for moves and slides, where A and B are the start and end
    // positions. Seat 0 entering the board reads "move 0 -1 0"; a turn of seat 2 whose number is
    // not yet known reads "turn 2 0". Start events are left out, so a trace begins with play.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        for (const auto& e : rec.events)
            if (e.What != "start") out.push_back(e.What + " " + std::to_string(e.Pos) + " " + std::to_string(e.A) +
                                                 (e.What == "move" || e.What == "slide" ? " " + std::to_string(e.B) : ""));
        return out;
    }
    // Walks the toast list from its front and gives the first text that is not empty. The result
    // is empty when the message object is not found or no toast holds a text, so a test searching
    // it fails rather than crashes.
    std::string LastToast() const {
        auto* message = h.FindAs<gameui::GameMessage>("GameMessage");
        if (!message) return {};
        for (const auto& t : message->ToastObjectList())
            if (t)
                for (auto* text : t->FindAllOfType<engine::Text>())
                    if (!text->GetText().empty()) return text->GetText();
        return {};
    }

    // Static because it is called from the constructor's initializer list, before the members
    // declared after h exist. The types are registered through the options so that the harness
    // knows them by the time "_Game" is loaded.
    static engine::testing::SceneHarness::Options Options() {
        engine::testing::SceneHarness::Options o;
        o.registerTypes = [](engine::TypeRegistry& r) {
            engine::RegisterWidgetTypes(r);
            app::RegisterDialogTypes(r);
            gameui::RegisterGameUiTypes(r);
            ludo::RegisterLudoTypes(r);
            RegisterSnakesTypes(r);
            online::RegisterOnlineTypes(r);
        };
        return o;
    }

    // The order of these members matters. prefs refers to store, and both must exist before the
    // constructor body saves the table and the profile; noDraw and rec are built from h and so
    // have to follow it. The store lives in memory, so nothing carries over to the next test.
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::OpenInMemory(
        platform::SecretBox::FromKey(platform::Bytes(platform::SecretBox::KeySize, 5)));
    app::PreferenceManager prefs{*store};
    pellino::testing::InstalledGameServices services;
    engine::testing::SceneHarness h;
    NoDrawHooks noDraw{h.Scenes()};
    json fixture = Fixture();
    RecordingRoom room;
    Recorder rec{h.GetEngine()};
    // Points into the loaded scene and is not owned here. It stays null when the controller was
    // not found.
    SGameController* game = nullptr;
    bool left = false;
};

// The server's answers arrive in two bursts long before they can be shown. The test checks that
// they are queued and played in order, each turn waiting for the walk before it, and that the
// screen itself sends nothing but the join and one roll.
TEST(SnakesOnlineTest, TheServersTurnsRollsAndMovesAreShownOneAfterTheOther) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    // Handing over the room is enough to ask for the join; no event has been fed yet.
    EXPECT_EQ(t.room.calls, std::vector<std::string>{"JoinRoom"});
    t.Play("join");
    ASSERT_NE(t.Seat("op"), nullptr);
    EXPECT_TRUE(t.game->TxtHandId && t.game->TxtHandId->GetText().find("H-1001") != std::string::npos);
    EXPECT_TRUE(t.game->toggleAutoDiceRoll->ActiveInHierarchy()) << "the table allows auto-roll";

    t.Play("myTurnSix");
    t.h.Advance(0.1);
    auto* me = t.Seat("me");
    EXPECT_TRUE(me->ActionTimeLayer->ActiveInHierarchy()) << "a timed turn shows its ring";
    EXPECT_TRUE(t.game->IsNumberChooserUsable());
    EXPECT_TRUE(t.PawnOf("me").IsBouncing()) << "my own turn rings my pawn";
    t.TapMyDice();
    // The request does not have to go out in the frame of the tap, so up to two seconds are
    // allowed for it. Once it is out, the number chooser must be closed, as the number can no
    // longer be changed.
    ASSERT_TRUE(t.RunUntil([&] { return t.room.Count("OnDiceRoll 6") == 1; }, 2.0));
    EXPECT_FALSE(t.game->IsNumberChooserUsable());
    t.Tap(*me->diceController);  // a second tap sends nothing more
    t.h.Advance(0.5);
    EXPECT_EQ(t.room.Count("OnDiceRoll 6"), 1);

    // The server answers with the roll, the entry and the next turn at once.
    t.Play("afterMySix");
    t.Play("afterMyFive");  // ... and the burst after the next roll, before anything was shown
    t.h.Advance(0.05);
    // The turn with the five has already been fed, so a 6 here shows that it is still waiting in
    // the queue.
    EXPECT_EQ(t.game->CurrentTurn->DiceNumber, 6) << "nothing is shown before the walk it follows";
    // Positions are indexes, one below the cell number: -1 is a waiting pawn, 0 is cell 1. The six
    // brings the pawn to 0, the five walks it to 5 (cell 6), and the ladder there carries it to 15
    // (cell 16).
    ASSERT_TRUE(t.RunUntil([&] { return t.PawnOf("me").Position() == 0; }));
    ASSERT_TRUE(t.RunUntil([&] { return t.PawnOf("me").Position() == 15; }, 10.0)) << "cell 6's ladder up to 16";
    ASSERT_TRUE(t.RunUntil([&] { return t.game->CurrentTurn && t.game->CurrentTurn->UserId == "op"; }));
    // The opponent's turn waited through both walks (over two seconds): its ring counts that time as used.
    EXPECT_GE(t.Seat("op")->ActionTimeLayer->AnimationTimeFrame, 2.0f);
    // This turn is the last entry of the trace below, so waiting for it makes sure the whole queue
    // has been played before the trace is compared.
    ASSERT_TRUE(t.RunUntil([&] { return t.game->CurrentTurn && t.game->CurrentTurn->DiceNumber == 2; }, 10.0));
    EXPECT_EQ(t.Trace(), (std::vector<std::string>{"turn 0 6", "roll 0 6", "move 0 -1 0", "turn 0 5", "roll 0 5",
                                                   "move 0 0 5", "slide 0 5 15", "turn 2 0", "roll 2 3", "turn 0 2"}));
    EXPECT_EQ(t.PawnOf("op").Position(), -1) << "a three does not bring the pawn in";
    EXPECT_EQ(t.room.calls, (std::vector<std::string>{"JoinRoom", "OnDiceRoll 6"}))
        << "the server moved and rolled everything else; a pawn is never clicked";
    // No resync request means the screen's own rules agreed with the moves the server sent.
    EXPECT_EQ(t.game->RoomSource()->ResyncRequests(), 0);
}

TEST(SnakesOnlineTest, ASyncPlacesThePawnsAndTheGameEndsWithTheServersRanks) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    t.Play("join");
    // Set before the ending is fed, so the rows and the fact that the game ended are kept for the
    // checks below. The callback passed along is not called.
    t.game->ResultDialogOverride = [&](const std::vector<table::LWinningDataModel>& rows, std::function<void()>) {
        t.rec.results = rows;
        t.rec.ended = true;
    };
    t.Play("ending");
    // The board is placed at once, without a walk; the start area goes as nobody waits.
    EXPECT_EQ(t.PawnOf("me").Position(), 93);
    EXPECT_EQ(t.PawnOf("op").Position(), 19);
    EXPECT_FALSE(t.game->defaultPinPosition->IsActive());
    // The two takes the pawn from 19 to 21, which is cell 22, and the snake then drops it to 1,
    // which is cell 2.
    ASSERT_TRUE(t.RunUntil([&] { return t.PawnOf("op").Position() == 1; })) << "cell 22's snake down to 2";
    // My six goes from 93 to 99, the index of cell 100, so it is an exact finish. The game ends
    // there even though the opponent is still at 1.
    ASSERT_TRUE(t.RunUntil([&] { return t.rec.ended; }, 10.0));
    EXPECT_EQ(t.PawnOf("me").Position(), 99);
    EXPECT_TRUE(t.PawnOf("me").IsWin());
    EXPECT_EQ(t.Seat("me")->Rank(), 1) << "the rules' rank of the finish";
    ASSERT_EQ(t.rec.results.size(), 2u);
    EXPECT_EQ(t.rec.results[0].UserId, "me");
    EXPECT_DOUBLE_EQ(t.rec.results[0].WinAmt, 90.0) << "the server's rows as sent";
    // The order shows that the slide is finished before the next turn is shown, and that the rank
    // is given after the winning move and before the end.
    EXPECT_EQ(t.Trace(), (std::vector<std::string>{"turn 2 0", "roll 2 2", "move 2 19 21", "slide 2 21 1", "turn 0 6",
                                                   "roll 0 6", "move 0 93 99", "rank 0 1", "end -1 0"}));
}

TEST(SnakesOnlineTest, AMoveTheRulesDisagreeWithAsksForTheBoardInstead) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    t.Play("join");
    // Turn, roll and move agree with one another on seat and number; what is wrong is that a pawn
    // at -1 is walked in on a three. The refusal must therefore come from the rules and not from
    // mismatched events.
    t.Feed(7, {{"UserId", "op"}, {"Pos", 2}, {"TableActionTime", 10}, {"ActionTime", 10}, {"DiceNumber", 3}, {"SetTimer", true}});
    t.Feed(108, {{"UserId", "op"}, {"Pos", 2}, {"DiceNumber", 3}});
    // A waiting pawn cannot use a three: a walk to cell 4 is not believed.
    t.Feed(109, {{"UserId", "op"}, {"Index", 0}, {"DiceNumber", 3}, {"FromPos", -1}, {"ToPos", 2}});
    t.h.Advance(2.0);
    EXPECT_EQ(t.PawnOf("op").Position(), -1);
    // The move is dropped and the board is asked for through the same request that is sent when
    // the app returns to the foreground. One bad move must raise it exactly once.
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 1);
    // The board the server sends back is believed, and play goes on from it.
    t.Feed(23, json::parse(R"([{"UserId": "me", "Pos": 0, "PawnData": [{"Index": 0, "Position": -1}]},
                                {"UserId": "op", "Pos": 2, "PawnData": [{"Index": 0, "Position": 2}]}])"));
    // This is the very position the refused move named. A sync is accepted as a placement, without
    // the question of how the pawn could have got there.
    EXPECT_EQ(t.PawnOf("op").Position(), 2);
    t.Feed(7, {{"UserId", "op"}, {"Pos", 2}, {"TableActionTime", 10}, {"ActionTime", 10}, {"DiceNumber", 4}, {"SetTimer", true}});
    t.Feed(108, {{"UserId", "op"}, {"Pos", 2}, {"DiceNumber", 4}});
    // 2 plus a roll of 4 is 6, so this walk fits the rules. It must be played normally, and the
    // request count must stay at 1, which shows that the screen has left its resync state.
    t.Feed(109, {{"UserId", "op"}, {"Index", 0}, {"DiceNumber", 4}, {"FromPos", 2}, {"ToPos", 6}});
    ASSERT_TRUE(t.RunUntil([&] { return t.PawnOf("op").Position() == 6; }));
    EXPECT_EQ(t.room.Count("OnApplicationForground"), 1);
}

TEST(SnakesOnlineTest, SeatsFillingOneByOneNeverShareAStartSlot) {
    struct Case {
        int mySeat;
        std::vector<std::vector<int>> arrivals;  // the seats taken after each arrival
    };
    // Each inner list names everyone seated so far, so {0, 2} after {2} means seat 0 has just
    // arrived. The second case puts me in seat 2, where a lower seat fills after mine and could
    // push my pawn off the first start slot.
    const std::vector<Case> cases{{0, {{0}, {0, 2}, {0, 1, 2, 3}}}, {2, {{2}, {0, 2}, {0, 1, 2, 3}}}};
    for (const Case& c : cases) {
        OnlineTable t(4);
        ASSERT_NE(t.game, nullptr);
        t.Feed(2, {{"game", "SNAKE_AND_LADDERS"}, {"gameType", "ONLINE"}, {"MaxPlayer", 4}, {"Level", 1}});
        for (const auto& seats : c.arrivals) {
            json players = json::array(), positions = json::array();
            for (int pos : seats) {
                // Ids follow the seat number, so seat 1 is "p1" and stays the same player through
                // later arrivals; just my own seat is "me".
                const std::string id = pos == c.mySeat ? "me" : "p" + std::to_string(pos);
                players.push_back({{"UserId", id}, {"Pos", pos}, {"Name", id}, {"state", "INACTIVE"},
                                   {"PawnData", {{{"Index", 0}, {"Position", -1}}}}});
                positions.push_back({{"Pos", pos}});
            }
            t.Feed(5, players);
            t.Feed(3, positions);
            // A set drops duplicates, so two seats given the same start slot make it smaller than
            // the number of seats.
            std::set<int> slots;
            for (int pos : seats) slots.insert(t.game->GetPinHomeIndex(pos));
            EXPECT_EQ(slots.size(), seats.size()) << "my seat " << c.mySeat << ", " << seats.size() << " seated";
            EXPECT_EQ(t.game->GetPinHomeIndex(c.mySeat), 0) << "my pawn waits first";
            EXPECT_TRUE(t.Seat("me") && t.Seat("me")->ProfilePanel->ActiveSelf()) << "the seats keep their players";
        }
        t.Feed(106, json::object());
        t.h.Advance(0.3);
        // The slot numbers being different does not prove that the pawns are drawn apart, so their
        // places are compared too. Coordinates are cut to whole units to serve as keys; four
        // entries mean no two pawns ended on the same pair.
        std::set<std::pair<int, int>> places;
        for (auto* seat : t.game->GetPlayers()) {
            const auto at = seat->Pawns.front()->WorldPosition();
            places.insert({static_cast<int>(at.x), static_cast<int>(at.y)});
        }
        EXPECT_EQ(places.size(), 4u) << "four waiting pawns in four places (my seat " << c.mySeat << ")";
    }
}

TEST(SnakesOnlineTest, ALevelTheClientDoesNotHaveIsRefusedAndTheUserLeaves) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    // Level 9 is the one field that differs from a table the screen would accept, so the refusal
    // can be put down to it.
    t.Feed(2, {{"game", "SNAKE_AND_LADDERS"}, {"gameType", "ONLINE"}, {"MaxPlayer", 2}, {"Level", 9}});
    t.h.Advance(0.2);
    EXPECT_TRUE(t.game->IsTableRefused());
    EXPECT_NE(t.LastToast().find("cannot be shown"), std::string::npos) << "toast: " << t.LastToast();
    EXPECT_FALSE(t.game->sLevelController->ImgLevel->ActiveSelf()) << "no board is drawn for it";
    EXPECT_EQ(t.room.Count("GameLeaveRequest"), 1);
    // The rest of the table is not played.
    t.Play("myTurnSix");
    // A full turn was fed after the refusal. An empty event list shows that it was dropped rather
    // than queued for later.
    EXPECT_EQ(t.rec.events.size(), 0u);
    // The server's leave response (or, without one, a few seconds) returns to the lobby once.
    t.Feed(110, json::object());
    EXPECT_TRUE(t.left);
    // The response has already called OnLeave. Clearing the flag and running past
    // RefusedTableLeaveDelay shows that the fallback timer does not return to the lobby a second
    // time.
    t.left = false;
    t.h.Advance(SGameController::RefusedTableLeaveDelay + 0.5);
    EXPECT_FALSE(t.left);
}

TEST(SnakesOnlineTest, TheTablesControlsRaiseTheirRequests) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    t.Play("join");
    // Ready: the button changes only on the server's answer, so two presses ask the same.
    t.Feed(19, json::parse(R"([{"UserId": "me", "IsReady": false}, {"UserId": "op", "IsReady": false}])"));
    ASSERT_TRUE(t.game->IsReadyButtonShown());
    t.Tap(*t.game->BtnReady);
    t.Tap(*t.game->BtnReady);
    EXPECT_EQ(t.room.Count("OnClickReadyButton True"), 2);
    // The server's answer is what changes the state, on the controller and on the seat alike.
    // After it the same button asks for the opposite, so the next tap sends False.
    t.Feed(120, {{"UserId", "me"}, {"IsReady", true}});
    EXPECT_TRUE(t.game->IsReady());
    EXPECT_TRUE(t.Seat("me")->IsReady());
    t.Tap(*t.game->BtnReady);
    EXPECT_EQ(t.room.Count("OnClickReadyButton False"), 1);

    // Even/odd: usable while uses are left; a choice is sent when a toggle changes.
    t.Feed(106, json::object());
    t.Feed(118, {{"UserId", "me"}, {"EOCount", 2}});
    ASSERT_TRUE(t.game->EvenOddPanel->ActiveInHierarchy());
    EXPECT_TRUE(t.game->IsEvenOddUsable());
    EXPECT_EQ(t.game->txtEvenOddStatus->GetText(), "2 Left");
    t.Tap(*t.game->toggleEven);
    t.Tap(*t.game->toggleOdd);
    // The odd choice has to be the last request, and EVEN must have been sent once. Together they
    // show that moving from one toggle to the other does not send the first choice again.
    EXPECT_EQ(t.room.calls.back(), "SetEvenOdd ODD");
    EXPECT_EQ(t.room.Count("SetEvenOdd EVEN"), 1);
    t.Feed(118, {{"UserId", "me"}, {"EOCount", 0}});
    EXPECT_FALSE(t.game->IsEvenOddUsable());

    // The number chooser: the choice goes to the server; its answer is the turn's new number.
    t.Play("myTurnSix");
    t.h.Advance(0.1);
    auto* chooser = t.game->diceNumberMasterPanel;
    ASSERT_TRUE(chooser->ActiveInHierarchy());
    t.Tap(*chooser->FindDeep("toggleThree"));
    EXPECT_EQ(t.room.Count("OnSelectDiceNumber 3"), 1);
    // The three is still unanswered, so this tap must send nothing. The server's turn update
    // below, carrying the 3, is what opens the chooser again.
    t.Tap(*chooser->FindDeep("toggleFour"));
    EXPECT_EQ(t.room.Count("OnSelectDiceNumber 4"), 0) << "one choice until the server answers";
    t.Feed(7, {{"UserId", "me"}, {"Pos", 0}, {"DiceNumber", 3}, {"SetTimer", false}});
    EXPECT_EQ(t.Seat("me")->diceController->DiceNumber(), 3);
    EXPECT_TRUE(t.game->IsNumberChooserUsable());
    // The turn came with a six; rolling now must send the chosen 3, which shows that the dice took
    // over the server's updated number.
    t.TapMyDice();
    ASSERT_TRUE(t.RunUntil([&] { return t.room.Count("OnDiceRoll 3") == 1; }, 2.0));

    // Auto-roll: the wish goes to the server and the dice no longer takes taps on my turns.
    t.Tap(*t.game->toggleAutoDiceRoll);
    EXPECT_EQ(t.room.Count("SetAutoDiceRoll True"), 1);
    // The roll asked for above has to be answered before the next turn can be shown. That turn is
    // then waited for, as it may stand in the queue behind the roll.
    t.Feed(108, {{"UserId", "me"}, {"Pos", 0}, {"DiceNumber", 3}});
    t.Feed(7, {{"UserId", "me"}, {"Pos", 0}, {"TableActionTime", 10}, {"ActionTime", 10}, {"DiceNumber", 6}, {"SetTimer", true}});
    ASSERT_TRUE(t.RunUntil([&] { return t.game->CurrentTurn && t.game->CurrentTurn->DiceNumber == 6; }));
    EXPECT_FALSE(t.Seat("me")->diceController->Interactable());
}

TEST(SnakesOnlineTest, WaitingForPlayersShowsTheCodeOfAPrivateTableAndTheCountdownOfAPublicOne) {
    {
        // The block ends this table before the public one below is built, because both store their
        // table info in the same static preferences.
        OnlineTable t(2, app::GameType::PRIVATE);
        ASSERT_NE(t.game, nullptr);
        t.Feed(15, {{"RoomCode", "482913"}, {"ActionTime", 60}});
        t.h.Advance(0.5);
        auto* dialog = t.h.Find("PrivateRoomInfoDialog");
        ASSERT_TRUE(dialog && dialog->ActiveInHierarchy());
        EXPECT_EQ(t.h.FindAs<engine::Text>("TxtRoomCode")->GetText(), "482913");
        // The seats' ready list ends the wait.
        t.Feed(19, json::parse(R"([{"UserId": "me", "IsReady": false}])"));
        t.h.Advance(0.5);
        EXPECT_FALSE(dialog->ActiveInHierarchy());
        // A wait that runs out asks the room to let the player go.
        t.Feed(15, {{"RoomCode", "482913"}, {"ActionTime", 2}});
        // Three seconds run past the two-second wait given by the event, so its end is reached
        // without any further word from the server.
        t.h.Advance(3.0);
        EXPECT_EQ(t.room.Count("GameLeaveRequest"), 1);
    }
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    // The default table type is ONLINE, so the same event 15 must show the waiting toast and leave
    // the private room dialog closed. The ready list ends this wait as it does the private one.
    t.Feed(15, {{"RoomCode", ""}, {"ActionTime", 30}});
    auto* message = t.h.FindAs<gameui::GameMessage>("GameMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->IsWaitingToastShown());
    EXPECT_FALSE(t.h.Find("PrivateRoomInfoDialog")->ActiveInHierarchy());
    t.Feed(19, json::parse(R"([{"UserId": "me", "IsReady": false}])"));
    EXPECT_FALSE(message->IsWaitingToastShown());
}

// One scene plays both games, so state left over from the room would show. The second game must
// not use the room source, ask the room for anything or show its controls.
TEST(SnakesOnlineTest, AGameOnTheDeviceAfterAnOnlineTableIsDecidedOnTheDeviceAgain) {
    SnakesScene s;
    RecordingRoom room;
    s.game->SetRoom(&room);
    s.Store(app::GameType::ONLINE, {}, 2);
    s.Start(1);
    ASSERT_NE(s.game->RoomSource(), nullptr);
    EXPECT_EQ(s.game->Source(), s.game->RoomSource());
    s.game->SetRoom(nullptr);
    s.Store(app::GameType::COMPUTER, {{"a", 0}, {"b", 1}}, 2);
    s.Start(2);
    s.RunToFirstTurn();
    EXPECT_EQ(s.Count("turn"), 1) << "the device's own source hands out the turns";
    EXPECT_NE(s.game->Source(), s.game->RoomSource());
    // The list still holds just the join of the first game, although a second game has been
    // started and has reached its first turn.
    EXPECT_EQ(room.calls, std::vector<std::string>{"JoinRoom"});
    // None of a room table's controls shows on the device.
    for (engine::Node* part : std::vector<engine::Node*>{s.game->AutoDiceRollPanel, s.game->EvenOddPanel, s.game->BtnReady,
                                                        s.game->diceNumberMasterPanel}) {
        ASSERT_NE(part, nullptr);
        EXPECT_FALSE(part->ActiveInHierarchy()) << part->Name();
    }
}

TEST(SnakesOnlineTest, TheSelectionTimerRunsOnTheSeatAndSwitchesThePawnRingOffWhenItEnds) {
    OnlineTable t;
    ASSERT_NE(t.game, nullptr);
    t.Play("join");
    t.Play("myTurnSix");
    t.h.Advance(0.1);
    ASSERT_TRUE(t.PawnOf("me").IsBouncing());
    // The selection time is 2 seconds. The ring is checked after 1.0 s, when it must still run,
    // and after 2.5 s, when it must be off.
    t.Feed(14, {{"UserId", "me"}, {"Pos", 0}, {"TableActionTime", 2}, {"ActionTime", 2}, {"DiceNumber", 6}, {"IsJoiner", false}});
    EXPECT_TRUE(t.Seat("me")->ActionTimeLayer->ActiveInHierarchy());
    t.h.Advance(1.0);
    EXPECT_TRUE(t.PawnOf("me").IsBouncing());
    t.h.Advance(1.5);
    EXPECT_FALSE(t.PawnOf("me").IsBouncing());
}

TEST(SnakesOnlineTest, ASeatVacatedWhileItsRollIsShownDoesNotHoldUpTheTable) {
    OnlineTable t(4);
    ASSERT_NE(t.game, nullptr);
    t.Feed(2, {{"game", "SNAKE_AND_LADDERS"}, {"gameType", "ONLINE"}, {"MaxPlayer", 4}, {"Level", 0}});
    t.Feed(5, json::parse(R"([{"UserId": "me", "Pos": 0, "Name": "Me", "state": "INACTIVE"},
                              {"UserId": "op", "Pos": 1, "Name": "Op", "state": "INACTIVE"},
                              {"UserId": "third", "Pos": 2, "Name": "Third", "state": "INACTIVE"}])"));
    t.Feed(106, json::object());
    // The turn carries 0 because the number is not known yet; the 3 comes with the roll event that
    // follows.
    t.Feed(7, {{"UserId", "op"}, {"Pos", 1}, {"TableActionTime", 10}, {"ActionTime", 10}, {"DiceNumber", 0}, {"SetTimer", true}});
    t.Feed(108, {{"UserId", "op"}, {"Pos", 1}, {"DiceNumber", 3}});
    t.h.Frame();
    // One frame is enough to start the dice. This check matters: without a roll in progress,
    // vacating the seat would not test the wait at all.
    ASSERT_TRUE(t.Seat("op")->diceController->IsRolling());
    t.Feed(111, {{"UserId", "op"}, {"Pos", 1}});
    t.Feed(7, {{"UserId", "me"}, {"Pos", 0}, {"TableActionTime", 10}, {"ActionTime", 10}, {"DiceNumber", 6}, {"SetTimer", true}});
    // My turn was fed while the opponent's roll was still being shown. If the queue waited for
    // that dice to finish after its seat was cleared, this turn would not appear and the wait
    // would run out.
    ASSERT_TRUE(t.RunUntil([&] { return t.game->CurrentTurn && t.game->CurrentTurn->UserId == "me"; }, 5.0));
    t.h.Advance(0.1);
    EXPECT_TRUE(t.Seat("me")->diceController->Interactable());
}

}  // namespace
}  // namespace pellino::snakes::testing
