// Whole games and turn rules through the real controllers on the game screen.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "LudoSceneFixture.h"
#include "game/table/ResultBanner.h"
#include "game/ui/GameStartController.h"
#include "game/ui/CongratulationAnim.h"
#include "game/ui/GameWinDialogController.h"
#include "engine/widgets/Button.h"
#include "game/table/DiceController.h"
#include "game/ludo/HomePanel.h"
#include "game/table/LPlayerController.h"
#include "game/table/Pawn.h"

namespace pellino::ludo::testing {
namespace {

// The parameter is the number of seats, so the same checks run for two, three and four players.
class LudoBotGame : public ::testing::TestWithParam<int> {};

TEST_P(LudoBotGame, ComputerSeatsPlayToTheResult) {
    const int n = GetParam();
    LudoScene scene;
    // The seed differs per table size but is fixed, so a failing game can be played again exactly.
    scene.Start(LudoScene::Table(n), LudoScene::Players(n, true), 20240501u + static_cast<unsigned>(n));
    // The limit is scene time, advanced in quarter-second steps, and a game that gets stuck fails
    // here instead of hanging the test.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Game().IsGameOver(); }, 6 * 3600.0, 0.25));

    const auto& rows = scene.Game().LastResults();
    ASSERT_EQ(static_cast<int>(rows.size()), n);
    std::set<int> ranks;
    // A set drops repeated ranks. Having n different values with 1 as the lowest and n as the
    // highest leaves exactly the ranks 1 to n.
    for (const auto& r : rows) ranks.insert(r.Rank);
    EXPECT_EQ(static_cast<int>(ranks.size()), n) << "every player has a rank of its own";
    EXPECT_EQ(*ranks.begin(), 1);
    EXPECT_EQ(*ranks.rbegin(), n) << "the player left on the board takes the last place";
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.Rank < b.Rank; }));

    // Every finished player has all four pawns in the win box; the last one does not.
    for (const auto& r : rows) {
        auto* seat = scene.Game().GetPlayer(r.UserId);
        ASSERT_NE(seat, nullptr);
        const int won = static_cast<int>(std::count_if(seat->Pawns.begin(), seat->Pawns.end(),
                                                       [](const Pawn* p) { return p->IsWin(); }));
        if (r.Rank < n) EXPECT_EQ(won, 4) << r.UserId;
        else EXPECT_LT(won, 4) << r.UserId;
    }
    // Rank events come for finishing players only. The game ends once a single player is left, so
    // the last place is assigned without an event.
    EXPECT_EQ(static_cast<int>(scene.observer.Of(Event::Rank).size()), n - 1);
    EXPECT_EQ(scene.observer.Of(Event::End).size(), 1u);
    // A lower bound on the moves shows that the result came from a game really played out.
    EXPECT_GT(scene.observer.Of(Event::Capture).size() + scene.observer.Of(Event::Move).size(), 50u);
    EXPECT_EQ(scene.SoundCount("win_player"), 1);
    ASSERT_NE(scene.Game().GameWinDialog, nullptr);
    EXPECT_TRUE(scene.Game().GameWinDialog->ActiveSelf()) << "the result dialog opens";

    // Nothing is handed over after the result.
    const auto turns = scene.observer.Of(Event::Turn).size();
    // Ten more seconds give any turn timer still pending the chance to fire.
    scene.Advance(10.0, 0.25);
    EXPECT_EQ(scene.observer.Of(Event::Turn).size(), turns);
}

INSTANTIATE_TEST_SUITE_P(Players, LudoBotGame, ::testing::Values(2, 3, 4));

TEST(LudoBotGame, SameSeedSameGame) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        LudoScene scene;
        scene.Start(LudoScene::Table(4), LudoScene::Players(4, true), 77u);
        // Whether the game ends within 600 seconds does not matter here: both runs stop under the
        // same condition, so their traces can be compared even when cut off.
        scene.RunUntil([&] { return scene.Game().IsGameOver(); }, 600.0, 0.25);
        if (run == 0) first = scene.observer.Trace();
        else EXPECT_EQ(scene.observer.Trace(), first);
    }
    // Two empty traces would also be equal, so make sure that something was recorded.
    EXPECT_FALSE(first.empty());
}

TEST(LudoBotGame, AVacatedSeatGetsNoMoreTurnsAndTheGameStillEnds) {
    LudoScene scene;
    scene.Start(LudoScene::Table(4), LudoScene::Players(4, true), 11u);
    // Vacate the third seat while it is on turn: the game must go on with the others.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Game().CurrentTurn && scene.Game().CurrentTurn->Pos == 2; }, 60.0));
    // User id, position and index in Players all agree on this table, which is why u2, 2 and
    // Players[2] name the same seat.
    scene.Game().StandUpPlayerResponse(PlayerInfoModel{"u2", 2});
    // Counted after the seat is vacated, so the loop below skips the turns it rightly had before.
    const size_t turnsBefore = scene.observer.Of(Event::Turn).size();
    auto& seat = *scene.Game().Players[2];
    EXPECT_FALSE(seat.IsPlayer());
    for (Pawn* p : seat.Pawns) EXPECT_FALSE(p->ActiveSelf());
    for (int other : {0, 1, 3}) EXPECT_TRUE(scene.Game().Players[static_cast<std::size_t>(other)]->IsPlayer());
    ASSERT_TRUE(scene.RunUntil([&] { return scene.Game().IsGameOver(); }, 6 * 3600.0, 0.25));
    const auto turns = scene.observer.Of(Event::Turn);
    for (std::size_t i = turnsBefore; i < turns.size(); ++i) EXPECT_NE(turns[i].pos, 2);
    // The vacated seat gets no row in the result.
    EXPECT_EQ(scene.Game().LastResults().size(), 3u);
}

TEST(LudoStart, FirstTurnComesAfterTheCountdown) {
    LudoScene scene;
    // Taken before Start, since the expected times below are measured from the moment the game is
    // set up.
    const double t0 = scene.Now();
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, false), 5u);
    scene.Advance(0.25);
    EXPECT_TRUE(scene.Game().IsStartCountdownShown()) << "the countdown starts with the players";
    // This brings the clock to 3.6 s, just short of the first turn; the further 0.2 s below
    // carries it past.
    scene.Advance(3.35);
    EXPECT_TRUE(scene.observer.Of(Event::Turn).empty());
    ASSERT_EQ(scene.observer.Of(Event::Start).size(), 1u);
    EXPECT_NEAR(scene.observer.Of(Event::Start)[0].time - t0, 0.2, 1e-6);
    scene.Advance(0.2);
    const auto turns = scene.observer.Of(Event::Turn);
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_NEAR(turns[0].time - t0, LGameController::FirstTurnDelay, 1e-6);
    EXPECT_EQ(turns[0].pos, 0) << "the seat at the lowest position starts";
    ASSERT_NE(scene.Game().BtnMenu, nullptr);
    EXPECT_TRUE(scene.Game().BtnMenu->ActiveSelf()) << "the menu button comes with the first turn";
    EXPECT_EQ(scene.SoundCount("game_start_beep"), 1);
    EXPECT_EQ(scene.SoundCount("turn"), 1);
    // The turn leaves the countdown to end by itself: its "Let's play" voice, due after the first
    // turn, is heard once and the countdown then hides.
    EXPECT_TRUE(scene.Game().IsStartCountdownShown()) << "the first turn does not cut the countdown short";
    ASSERT_NE(scene.Game().GameStartPanel, nullptr);
    EXPECT_TRUE(scene.Game().GameStartPanel->IsInvoking("LetsPlay")) << "the voice is still due";
    scene.Advance(3.0);
    EXPECT_FALSE(scene.Game().GameStartPanel->IsInvoking("LetsPlay"));
    EXPECT_FALSE(scene.Game().IsStartCountdownShown()) << "the countdown hides by itself";
}

// Drives human seats by forcing the fixed number on the dice and tapping it.
struct HumanTable {
    LudoScene scene;
    HumanTable() {
        auto players = LudoScene::Players(2, false);
        // Positions need not be adjacent. The gap makes the tests show that the turn goes to the
        // next occupied seat, from 0 to 2 and back.
        players[1].Pos = 2;  // two players at positions 0 and 2
        players[1].IsBot = false;
        auto table = LudoScene::Table(2, app::GameType::LOCAL);
        scene.Start(table, players, 9u);
        // The helpers below read the latest turn event, so there must be one before a test uses
        // them.
        scene.RunUntil([&] { return !scene.observer.Of(Event::Turn).empty(); }, 10.0);
    }
    LGameController& G() { return scene.Game(); }
    // Needs at least one recorded turn, because back() on an empty list is undefined.
    int TurnPos() const { return scene.observer.Of(Event::Turn).back().pos; }
    size_t Turns() const { return scene.observer.Of(Event::Turn).size(); }
    // Returns void because the ASSERT macros require it. A failed ASSERT leaves only this helper,
    // and the calling test carries on.
    void Roll(int dice) {
        // With an empty user id the seat is looked up by its position.
        auto* seat = G().GetPlayer("", TurnPos());
        ASSERT_NE(seat, nullptr);
        ASSERT_TRUE(seat->diceController->Interactable()) << "a human seat on turn may tap its dice";
        // The number must be fixed before the tap, because the roll shows whatever number is set
        // when it starts.
        seat->diceController->SetDiceNumber(dice);
        seat->diceController->OnClickDiceButton();
        // Lets the roll finish, so that callers can check the offered pawns right away.
        scene.Advance(0.2);
    }
    bool WaitNextTurn() {
        // Counts from the moment of the call, so call it before the turn changes hands; a turn
        // that has already come is not noticed and the wait goes on for the one after it.
        const size_t before = Turns();
        return scene.RunUntil([&] { return Turns() > before; }, 5.0);
    }
};

// Plays one continuous game, so each step relies on the pawn position and turn left by the one
// before. Pawn 0 goes from home to 0, 6 and finally 9, while the turn runs 0, 0, 0, 2, 0, 2.
TEST(LudoTurns, SixesGiveExtraTurnsUntilTheThirdPassesTheTurn) {
    HumanTable t;
    ASSERT_EQ(t.TurnPos(), 0);
    LPlayerController& me = *t.G().GetPlayer("u0");

    t.Roll(6);  // every pawn is at home: all four are offered, nothing moves by itself
    for (Pawn* p : me.Pawns) EXPECT_TRUE(p->IsEnable());
    EXPECT_FALSE(me.Pawns[0]->IsPulsing()) << "a pawn at home never pulses";
    // Taps the pawn as a player would; with four pawns to choose from the game waits for this.
    me.Pawns[0]->OnPointerClick({});
    ASSERT_TRUE(t.WaitNextTurn());
    EXPECT_EQ(t.TurnPos(), 0) << "a six that moved gives another turn";
    EXPECT_EQ(me.Pawns[0]->Position(), 0);
    for (Pawn* p : me.Pawns) EXPECT_FALSE(p->IsEnable()) << "choosing withdraws the offer";

    t.Roll(6);
    EXPECT_TRUE(me.Pawns[0]->IsEnable());
    EXPECT_TRUE(me.Pawns[0]->IsPulsing()) << "an offered pawn on the path pulses";
    me.Pawns[0]->OnPointerClick({});
    ASSERT_TRUE(t.WaitNextTurn());
    EXPECT_EQ(t.TurnPos(), 0);
    // This six counts as six steps, 0 to 6, unlike the first, which only opened the pawn.
    EXPECT_EQ(me.Pawns[0]->Position(), 6);

    // Taken before the tap, so the time measured below includes the roll itself as well as the
    // pause.
    const double before = t.scene.Now();
    t.Roll(6);  // third six in a row: nothing is offered, the next seat plays after 0.5 s
    for (Pawn* p : me.Pawns) EXPECT_FALSE(p->IsEnable());
    ASSERT_TRUE(t.WaitNextTurn());
    EXPECT_EQ(t.TurnPos(), 2);
    EXPECT_NEAR(t.scene.observer.Of(Event::Turn).back().time - before, me.diceController->RollDuration() + 0.5, 1e-4);
    // The third six is forfeited whole: the pawn could have gone on to 12 but stays on 6.
    EXPECT_EQ(me.Pawns[0]->Position(), 6);

    // Seat 2 still has all its pawns at home.
    t.Roll(3);  // nothing can move without a six: the turn passes
    ASSERT_TRUE(t.WaitNextTurn());
    EXPECT_EQ(t.TurnPos(), 0);

    t.Roll(3);  // one pawn out: the single choice moves without asking, and a 3 gives no extra turn
    ASSERT_TRUE(t.WaitNextTurn());
    // 6 plus 3, with no tap on the pawn in between.
    EXPECT_EQ(me.Pawns[0]->Position(), 9);
    EXPECT_EQ(t.TurnPos(), 2);
}

TEST(LudoTurns, ComputerSeatRollsByItselfHalfASecondAfterItsTurn) {
    LudoScene scene;
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, true), 3u);
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.observer.Of(Event::Roll).empty(); }, 10.0, 1.0 / 120));
    const auto turn = scene.observer.Of(Event::Turn).front();
    const auto roll = scene.observer.Of(Event::Roll).front();
    auto* seat = scene.Game().GetPlayer("", turn.pos);
    // The roll event is reported when the dice come to rest, so the gap holds both the waiting
    // time and the roll.
    EXPECT_NEAR(roll.time - turn.time, LPlayerController::AutoRollDelay + seat->diceController->RollDuration(), 1e-4);
    EXPECT_FALSE(seat->handIcon->ActiveSelf()) << "no hand hint for a computer seat";
    EXPECT_EQ(roll.a, turn.a) << "the roll shows the number fixed before the turn";
}

}  // namespace
}  // namespace pellino::ludo::testing

namespace pellino::ludo::testing {
namespace {

TEST(LudoStart, GameStartHidesTheApplicationsBlockingLoader) {
    LudoScene scene;
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, true), 5u);
    // Exactly once: a second call would mean that the start ran twice or that something else hides
    // the loader too.
    EXPECT_EQ(scene.serviceCalls.hideLoader, 1) << "the loader shown while the game opened goes away";
    EXPECT_GE(scene.serviceCalls.stopMusic, 1) << "the game screen stops the background music";
}

TEST(LudoResult, TheBannerFollowsTheDevicePlayersRankAgainstTheComputer) {
    using Banner = gameui::GameWinDialogController::Banner;
    struct Case {
        app::GameType type;
        int myRank;
        Banner expected;
    };
    // Against the computer or online the banner depends on the rank of u0, but a LOCAL game shows
    // Victory even with u0 in third place.
    for (const Case& c : {Case{app::GameType::COMPUTER, 1, Banner::Win}, Case{app::GameType::COMPUTER, 2, Banner::Lose},
                          Case{app::GameType::LOCAL, 3, Banner::Victory}, Case{app::GameType::ONLINE, 1, Banner::Win}}) {
        std::vector<LWinningDataModel> rows(3);
        for (int i = 0; i < 3; ++i) rows[static_cast<std::size_t>(i)] = {"u" + std::to_string(i), "", i + 1, i};
        // Ranks start as 1, 2, 3 for u0, u1, u2. For myRank 2 the swap gives u0 rank 2 and u1 rank
        // 1; for myRank 1 it changes nothing. The rows keep their order, so u0 stays first in the
        // list even when it lost.
        std::swap(rows[0].Rank, rows[static_cast<std::size_t>(c.myRank - 1)].Rank);
        EXPECT_EQ(table::ChooseResultBanner(c.type, "u0", rows), c.expected) << c.myRank;
    }
    // A user without a row in the results counts as having lost.
    EXPECT_EQ(table::ChooseResultBanner(app::GameType::COMPUTER, "gone", {{"u1", "", 1, 1}}), Banner::Lose);

    // Through the screen: a computer game the device's player lost ends under the lose banner.
    LudoScene scene;
    scene.Start(LudoScene::Table(2), LudoScene::Players(2, false), 5u);
    scene.Advance(0.5);
    // Hands in a finished result directly, before the first turn is due, so no game has to be
    // played to reach the dialog.
    scene.Game().SetWinner({{"u1", "Computer 1", 1, 1}, {"u0", "You", 2, 0}});
    // The screen holds the dialog under a more general type; a null from the cast means another
    // kind of dialog is in place, and the test stops there.
    auto* dialog = dynamic_cast<gameui::GameWinDialogController*>(scene.Game().GameWinDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Banners().YouLosePanel->ActiveSelf());
    EXPECT_FALSE(dialog->Banners().VictoryPanel->ActiveSelf()) << "a lost game is no victory";
}

}  // namespace
}  // namespace pellino::ludo::testing
