// The screens around the board: countdown, waiting toast, menu, remove-player and
// result dialogs, your-turn pulse and banners, with exact virtual time.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DialogFixture.h"
#include "app/audio/AudioManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "app/dialogs/ToastController.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/GridLayoutGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/ui/CongratulationAnim.h"
#include "game/ui/GameBackKey.h"
#include "game/ui/GameMenuController.h"
#include "game/ui/GameRuleDialogController.h"
#include "game/ui/GameMessage.h"
#include "game/ui/GameStartController.h"
#include "game/ui/GameUiTypes.h"
#include "game/ui/GameWinDialogController.h"
#include "game/ui/ItemPlayer.h"
#include "game/ui/RemovePlayerDialogController.h"
#include "game/ui/WinParticle.h"
#include "game/ui/WinnerItem.h"
#include "game/ui/YourTurnItem.h"
#include "support/TestGameServices.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::testing {
namespace {

using namespace gameui;
using app::Game;
using app::GameType;
using engine::AudioLogEntry;

// Shared base for the screen tests. SetUp loads the scene, installs the services the screens call
// and starts an audio manager, so a test only has to create its prefab with Make, move virtual
// time and look at nodes or at the audio log. Time moves only when a test asks for it, through
// Advance, Frame, Step or Wait, which is why the tests can check tight windows such as 4.68 s
// against 4.72 s.
class GameUiTest : public DialogFixture {
protected:
    // The game's own node types are registered through the callback handed to the base fixture.
    // Without them the prefabs could not be created as GameStartController, WinnerItem and so on.
    GameUiTest() : DialogFixture([](engine::TypeRegistry& r) { RegisterGameUiTypes(r); }) {}
    // The installed confirmation service captures this fixture. Clearing the services in the
    // destructor body removes that callback before the fixture's members and its base part are
    // destroyed, and leaves nothing installed for the next test.
    ~GameUiTest() override { game::GameServices::Clear(); }

    void SetUp() override {
        DialogFixture::SetUp();
        // The screens reach pictures and the yes/no question through the services the program installs.
        game::GameServices services;
        services.LoadPicture = ShowLoadedPicture;
        // The service carries only a "yes" callback, so an empty one is passed for "no". Declining
        // therefore runs nothing, which the menu tests rely on when they expect no call after the
        // cancel button.
        services.ConfirmDialog = [this](const std::string& title, const std::string& message, const std::string& yes,
                                        const std::string& no, std::function<void()> onYes) {
            manager->ShowConfirmationDialog(title, message, yes, no, std::move(onYes), {});
        };
        game::GameServices::Install(std::move(services));
        ASSERT_TRUE(h->Load("_Game")) << Errors();
        // Both switches answer true, so neither of them mutes a sound and the plays reach the
        // backend's log, where Plays counts them.
        audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res(),
                                                    app::AudioManager::Switches{[] { return true; }, [] { return true; }});
        // Drops whatever was logged during loading and set-up, so counts in a test start from
        // zero.
        h->Backend().ClearAudioLog();
    }

    // Creates the prefab under the scene root, so the scene must be loaded first. T has to be the
    // type of the prefab's root node. The caller gets a reference to a node in the scene and must
    // not delete it.
    template <class T>
    T& Make(const char* prefab) {
        T* node = h->Scenes().InstantiateAs<T>(prefab, *h->Scenes().SceneRoot());
        EXPECT_NE(node, nullptr) << prefab;
        return *node;
    }

    // Counts the Play entries since the log was last cleared. The name is matched as a substring
    // of the file path, so "clock_tick" works without folder or extension, but a short name could
    // match more than one sound. Entries of other kinds are ignored.
    int Plays(const char* file) const {
        return static_cast<int>(std::count_if(h->Backend().AudioLog().begin(), h->Backend().AudioLog().end(),
                                              [&](const AudioLogEntry& e) {
                                                  return e.kind == AudioLogEntry::Kind::Play &&
                                                         e.file.find(file) != std::string::npos;
                                              }));
    }

    // Long waits in larger frames (nothing drawn matters; timers stay exact).
    void Wait(double seconds) {
        // The backend's clock and the engine are advanced by the same amount, so that code reading
        // either of them sees the same time pass.
        h->Backend().AdvanceClock(seconds);
        h->GetEngine().AdvanceBy(seconds, 0.25);
    }

    // Runs frames of 1/60 s until `seconds` have passed, calling check after each.
    template <class F>
    void Step(double seconds, F check) {
        // Adding 0.5 before the cast rounds to the nearest frame count: 8.0 s gives 480 frames. A
        // plain cast could lose a frame when the product falls just below a whole number.
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            h->Frame();
            check();
        }
    }

    // Held for its lifetime only. No test calls it; they read its effect from the backend's audio
    // log.
    std::unique_ptr<app::AudioManager> audio;
};

// Each digit lasts 0.9 s, so the three digits end at 2.7 s. The words then stay for 2.0 s, which
// gives the 4.7 s total.
TEST_F(GameUiTest, CountdownShowsThreeDigitsThenTheWordsAndHidesAfterFourPointSevenSeconds) {
    auto& panel = Make<GameStartController>("GameUI/GameStartPanel");
    auto& digit = *panel.FindDeepAs<engine::Image>("TimerCount");
    auto& word = *panel.FindDeepAs<engine::Image>("Game");
    panel.SetActive(true);
    ASSERT_TRUE(digit.GetSprite());
    EXPECT_EQ(digit.GetSprite()->Path(), "GamePlay/Count/3");

    // Times are counted from the panel's activation, while the expected scale depends on the time
    // within the current digit. At 1.0 s the second digit is 0.1 s old, hence 0.1 in its formula.
    // At 0.65 s the fade has run 0.25 of its 0.5 s, so alpha is 1 - 0.8 * 0.5 = 0.6.
    struct Probe {
        double at;
        const char* sprite;
        float alpha;
        float scaleX;
    };
    // From the panel's start: hold 0.4 s, fade to 0.2 over 0.5 s, scale to 0.7 over 0.9 s.
    const std::vector<Probe> probes{{0.4, "GamePlay/Count/3", 1.0f, 1.0f - 0.3f * 0.4f / 0.9f},
                                    {0.65, "GamePlay/Count/3", 0.6f, 1.0f - 0.3f * 0.65f / 0.9f},
                                    {1.0, "GamePlay/Count/2", 1.0f, 1.0f - 0.3f * 0.1f / 0.9f},
                                    {1.9, "GamePlay/Count/1", 1.0f, 1.0f - 0.3f * 0.1f / 0.9f}};
    double now = 0;
    for (const Probe& p : probes) {
        // The probes hold absolute times, so only the difference to the previous one is advanced.
        // They must stay in ascending order.
        h->Advance(p.at - now);
        now = p.at;
        EXPECT_EQ(digit.GetSprite()->Path(), p.sprite) << "at " << p.at;
        EXPECT_NEAR(digit.Alpha(), p.alpha, 0.03f) << "at " << p.at;
        EXPECT_NEAR(digit.Scale().x, p.scaleX, 0.03f) << "at " << p.at;
    }
    // 2.72 s is just past the last digit's end at 2.7 s. The following steps reach 3.88 s and 3.92
    // s, which lie on either side of the voice at 2.7 + 1.2 = 3.9 s.
    h->Advance(2.72 - now);
    EXPECT_TRUE(word.ActiveSelf()) << "the words come after the last digit";
    EXPECT_EQ(Plays("lets_play"), 0);
    h->Advance(1.2 - 0.04);
    EXPECT_EQ(Plays("lets_play"), 0) << "before 1.2 s into the words";
    h->Advance(0.04);
    EXPECT_EQ(Plays("lets_play"), 1);
    // Brings the clock to 4.68 s, and the next step to 4.72 s, so the hiding is pinned to a window
    // of 0.04 s around 4.7 s.
    h->Advance(4.7 - 3.92 - 0.02);
    EXPECT_TRUE(panel.ActiveSelf()) << "still shown just before 4.7 s";
    h->Advance(0.04);
    EXPECT_FALSE(panel.ActiveSelf()) << "hidden at 4.7 s";
}

// The tick also sounds for the number shown at once. Counting from 5 to 0 shows six numbers and so
// gives six ticks, not five. Running 8 s leaves about three seconds after the zero, in which
// neither the text nor the tick count may change.
TEST_F(GameUiTest, WaitingToastCountsDownWithATickPerSecondAndStaysOnZero) {
    auto& message = Make<GameMessage>("GameUI/GameMessage");
    message.ShowGameWaitingToast("Starting in ", 5);
    // Starts with the text shown right after the call, then grows only when a frame brings a
    // different text. A number that is skipped, repeated out of order or written below zero would
    // show up in the comparison.
    std::vector<std::string> seen{message.WaitingText()};
    Step(8.0, [&] {
        if (message.WaitingText() != seen.back()) seen.push_back(message.WaitingText());
    });
    const std::vector<std::string> expected{"Starting in 5", "Starting in 4", "Starting in 3",
                                            "Starting in 2", "Starting in 1", "Starting in 0"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Plays("clock_tick"), 6);
    EXPECT_TRUE(message.IsWaitingToastShown());
}

TEST_F(GameUiTest, WaitingToastTextChangesAtOneSecondSteps) {
    auto& message = Make<GameMessage>("GameUI/GameMessage");
    message.ShowGameWaitingToast("", 3);
    EXPECT_EQ(message.WaitingText(), "3");
    h->Advance(0.99);
    EXPECT_EQ(message.WaitingText(), "3");
    h->Advance(0.02);
    EXPECT_EQ(message.WaitingText(), "2");
}

// The countdown from 10 is stopped after 2.5 s, in the middle of a second. The first toast does
// not hide by itself, so its absence shows that the second one replaced it. The tick count is
// taken after the replacement and must not rise in the next 5 s.
TEST_F(GameUiTest, AToastStopsTheCountdownAndOnlyOneToastStays) {
    auto& message = Make<GameMessage>("GameUI/GameMessage");
    message.ShowGameWaitingToast("Waiting ", 10);
    h->Advance(2.5);
    message.ShowToast("first", false);
    message.ShowToast("second", true);
    h->Frame();
    EXPECT_FALSE(message.IsWaitingToastShown());
    ASSERT_EQ(message.ToastObjectList().size(), 1u);
    EXPECT_EQ(message.ToastObjectList()[0]->Message(), "second");
    const int ticks = Plays("clock_tick");
    h->Advance(5.0);
    EXPECT_EQ(Plays("clock_tick"), ticks) << "countdown stopped";
    EXPECT_TRUE(message.ToastObjectList().empty()) << "the auto-hiding toast went by itself";
}

TEST_F(GameUiTest, WaitingToastWithoutSecondsShowsOnlyTheMessage) {
    auto& message = Make<GameMessage>("GameUI/GameMessage");
    // Also after a countdown of an earlier message: that one must not write over this message.
    message.ShowGameWaitingToast("Starting in ", 10);
    h->Advance(1.5);
    // The earlier countdown has already ticked by now. Clearing the log makes the later zero count
    // speak only for the message without seconds.
    h->Backend().ClearAudioLog();
    message.ShowGameWaitingToast("Waiting for opponent", 0);
    h->Advance(3.0);
    EXPECT_EQ(message.WaitingText(), "Waiting for opponent");
    EXPECT_EQ(Plays("clock_tick"), 0);
    message.HideGameWaitingToast();
    EXPECT_FALSE(message.IsWaitingToastShown());
}

// Adds a menu whose actions only write a "game:action" entry. A wrong game and a wrong action both
// give a different string, so one comparison checks both.
class MenuTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        menu = &Make<GameMenuController>("GameUI/GameMenu");
        for (Game g : {Game::LUDO, Game::SNAKE_AND_LADDERS}) {
            GameMenuController::Actions a;
            // The game is captured by value because the loop variable is gone by the time a button
            // is pressed. Capturing it by reference would leave the callbacks with a dangling
            // name.
            a.OpenSettings = [this, g] { calls.push_back(Name(g) + ":settings"); };
            a.GameRules = [this, g] { calls.push_back(Name(g) + ":rules"); };
            a.LeaveNow = [this, g] { calls.push_back(Name(g) + ":leave"); };
            a.RequestLeave = [this, g] { calls.push_back(Name(g) + ":request"); };
            menu->SetActions(g, a);
        }
    }
    static std::string Name(Game g) { return g == Game::LUDO ? "ludo" : "snakes"; }
    void Press(const char* button) {
        // A click is placed on the button's position, so the menu must have reached its final size
        // first.
        h->Advance(0.4);  // past the pop-in
        ClickNode(*menu->FindDeep(button));
    }
    GameMenuController* menu = nullptr;
    std::vector<std::string> calls;
};

// One menu serves both games. Show decides which set of actions the next press uses, so
// alternating the games in the cases also shows that nothing of the previous game is kept.
TEST_F(MenuTest, ButtonsHideTheMenuAndReachTheControllerOfTheGamePlayed) {
    struct Case {
        Game game;
        const char* button;
        const char* call;
    };
    for (const Case& c : std::vector<Case>{{Game::LUDO, "BtnSettings", "ludo:settings"},
                                           {Game::SNAKE_AND_LADDERS, "BtnSettings", "snakes:settings"},
                                           {Game::LUDO, "BtnGameRule", "ludo:rules"},
                                           {Game::SNAKE_AND_LADDERS, "BtnGameRule", "snakes:rules"}}) {
        calls.clear();
        menu->Show(c.game, GameType::ONLINE);
        Press(c.button);
        EXPECT_FALSE(menu->ActiveSelf()) << c.call;
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
    }
    menu->Show(Game::LUDO, GameType::LOCAL);
    Press("BtnClose");
    EXPECT_FALSE(menu->ActiveSelf());
}

// Computer and local games run the LeaveNow action straight away. Online and private games open
// the confirmation and run RequestLeave only after a yes. The two paths must stay apart: the
// recorded calls are "ludo:leave" and "snakes:request".
TEST_F(MenuTest, ExitLeavesAtOnceOnTheDeviceAndAsksFirstOnline) {
    for (GameType t : {GameType::COMPUTER, GameType::LOCAL}) {
        calls.clear();
        menu->Show(Game::LUDO, t);
        Press("BtnExit");
        EXPECT_EQ(calls, std::vector<std::string>{"ludo:leave"});
        EXPECT_FALSE(manager->ConfirmationDialog().ActiveSelf());
    }
    for (GameType t : {GameType::ONLINE, GameType::PRIVATE}) {
        calls.clear();
        menu->Show(Game::SNAKE_AND_LADDERS, t);
        Press("BtnExit");
        auto& ask = manager->ConfirmationDialog();
        ASSERT_TRUE(ask.ActiveSelf());
        EXPECT_EQ(ask.Title().GetText(), "Exit to Lobby");
        EXPECT_EQ(ask.MessageText().GetText(), "Are you sure you want to leave the game?");
        EXPECT_TRUE(calls.empty()) << "nothing before the answer";
        h->Advance(0.4);
        ClickNode(ask.ConfirmButton());
        EXPECT_EQ(calls, std::vector<std::string>{"snakes:request"});
    }
    calls.clear();
    menu->Show(Game::LUDO, GameType::ONLINE);
    Press("BtnExit");
    h->Advance(0.4);
    ClickNode(manager->ConfirmationDialog().CancelButton());
    EXPECT_TRUE(calls.empty()) << "\"No\" does nothing";
}

// The game screen's own dialogs and back key: the menu without a settings action of its
// game opens the scene's settings dialog; the rules dialog shows the rules of the game.
class GameScreenTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        // The menu starts hidden, because the back key closes an open menu and opens it only when
        // no dialog is up.
        menu = &Make<GameMenuController>("GameUI/GameMenu");
        menu->SetActive(false);
        settings = &Make<wallet::SettingsDialogController>("Settings/SettingsDialog");
        rules = &Make<GameRuleDialogController>("GameUI/GameRuleDialog");
        GameMenuController::Actions a;
        // Both games get the same actions, so the rules action cannot know its game from the
        // capture. It asks the menu at the time of the press which game is being played.
        // OpenSettings is left unset on purpose, to reach the fallback to the scene's settings
        // dialog.
        a.GameRules = [this] { GameRuleDialogController::OpenIn(*menu, menu->CurrentGame()); };
        a.LeaveNow = [this] { ++leaves; };
        menu->SetActions(Game::LUDO, a);
        menu->SetActions(Game::SNAKE_AND_LADDERS, a);
        // The button is created inactive, as before the game offers it. The back key goes by its
        // active state, and pressing it here opens the menu for a computer game.
        btnMenu = dynamic_cast<engine::Button*>(h->Scenes().BuildFromJson(
            nlohmann::json::parse(R"({"type": "Button", "name": "BtnMenu", "sprite": "button_white", "size": [96, 96], "active": false})"),
            *h->Scenes().SceneRoot(), "test"));
        ASSERT_NE(btnMenu, nullptr);
        btnMenu->OnClick.AddListener([this] { menu->Show(Game::LUDO, GameType::COMPUTER); });
        h->Scenes().BuildFromJson(nlohmann::json::parse(R"({"type": "GameBackKey", "name": "GameBackKey"})"),
                                  *h->Scenes().SceneRoot(), "test");
        h->Frame();
    }
    void Back() {
        h->PressKey(engine::Key::Escape);
        h->Advance(0.4);  // past any pop-in
    }
    GameMenuController* menu = nullptr;
    wallet::SettingsDialogController* settings = nullptr;
    GameRuleDialogController* rules = nullptr;
    engine::Button* btnMenu = nullptr;
    int leaves = 0;
};

// The settings dialog is reached without any settings action. Closing it by its own button then
// proves that it was opened through its set-up and not merely made visible. For the rules, each
// text must contain a phrase of its own game, so mixing up the two texts would fail.
TEST_F(GameScreenTest, MenuOpensTheSettingsDialogAndTheRulesOfTheGamePlayed) {
    menu->Show(Game::SNAKE_AND_LADDERS, GameType::COMPUTER);
    h->Advance(0.4);
    ClickNode(*menu->FindDeep("BtnSettings"));
    EXPECT_FALSE(menu->ActiveSelf());
    ASSERT_TRUE(settings->ActiveSelf()) << "Settings must open the settings dialog";
    h->Advance(0.4);
    ClickNode(*settings->FindDeep("BtnClose"));
    EXPECT_FALSE(settings->ActiveSelf()) << "its listeners were wired when it opened";

    for (Game g : {Game::LUDO, Game::SNAKE_AND_LADDERS}) {
        menu->Show(g, GameType::ONLINE);
        h->Advance(0.4);
        ClickNode(*menu->FindDeep("BtnGameRule"));
        ASSERT_TRUE(rules->ActiveSelf());
        const std::string text = rules->FindDeepAs<engine::Text>("TxtRules")->GetText();
        EXPECT_EQ(text, GameRuleDialogController::RulesText(g));
        EXPECT_NE(text.find(g == Game::LUDO ? "four pawns" : "ladder"), std::string::npos) << text;
        h->Advance(0.4);
        ClickNode(*rules->FindDeep("BtnClose"));
        EXPECT_FALSE(rules->ActiveSelf());
    }
}

TEST_F(GameScreenTest, BackKeyClosesTheTopDialogOrOpensTheMenu) {
    Back();
    EXPECT_FALSE(menu->ActiveSelf()) << "no menu before its button is offered";
    btnMenu->SetActive(true);
    Back();
    EXPECT_TRUE(menu->ActiveSelf()) << "no dialog open: the menu opens";
    Back();
    EXPECT_FALSE(menu->ActiveSelf()) << "the open menu closes";

    // A dialog over the game closes first; the next press opens the menu.
    settings->InitDialog();
    h->Advance(0.4);
    Back();
    EXPECT_FALSE(settings->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());
    rules->InitDialog(Game::LUDO);
    Back();
    EXPECT_FALSE(rules->ActiveSelf());
    Back();
    EXPECT_TRUE(menu->ActiveSelf());
    Back();

    // The shared confirmation closes without running either answer.
    int answers = 0;
    // Both answers raise the same counter, so the zero below covers "yes" and "no" together: the
    // back key only dismisses the question.
    manager->ShowConfirmationDialog("Exit to Lobby", "Sure?", "Yes", "No", [&] { ++answers; }, [&] { ++answers; },
                                    engine::TextAlign::MiddleCenter);
    h->Advance(0.4);
    Back();
    EXPECT_FALSE(manager->ConfirmationDialog().ActiveSelf());
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(menu->ActiveSelf());

    // A blocking loader keeps the key waiting.
    manager->ShowLoader("Exit To Lobby");
    Back();
    EXPECT_TRUE(manager->LoaderDialog().ActiveInHierarchy());
    EXPECT_FALSE(menu->ActiveSelf());
    manager->HideLoader();
    EXPECT_EQ(leaves, 0);
}

// The list index is the item's index in the dialog. Clicking item 2 must report the id "u2",
// exactly once. The fourth entry has its last flag false, so its line stays nameless and its
// button cannot be pressed.
TEST_F(GameUiTest, RemovingThirdPlayerReportsThatPlayerOnly) {
    auto& dialog = Make<RemovePlayerDialogController>("GameUI/RemovePlayerDialog");
    std::vector<std::string> removed;
    dialog.Init({{"Asha", "u0", 0, true}, {"Bela", "u1", 1, true}, {"Chandu", "u2", 2, true}, {"Dev", "u3", 3, false}},
                [&](const std::string& id) { removed.push_back(id); });
    h->Advance(0.4);
    EXPECT_EQ(dialog.Item(2).TxtName().GetText(), "Chandu");
    EXPECT_EQ(dialog.Item(3).TxtName().GetText(), "") << "a seat not playing shows no name";
    EXPECT_FALSE(dialog.Item(3).BtnRemove().IsInteractable());
    ClickNode(dialog.Item(2).BtnRemove());
    EXPECT_EQ(removed, std::vector<std::string>{"u2"});
}

// Only amounts above zero get a plus sign. Zero counts as a loss in colour but carries no sign,
// and 12.5 shows no padding zeros.
TEST_F(GameUiTest, ResultLineAmounts) {
    struct Case {
        double amount;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{40, "+40"}, {12.5, "+12.5"}, {0, "<color=red>0</color>"},
                                           {-10, "<color=red>-10</color>"}})
        EXPECT_EQ(WinnerItem::FormatWinAmount(c.amount), c.text);
}

class ResultDialogTest : public GameUiTest {
protected:
    void SetUp() override {
        GameUiTest::SetUp();
        dialog = &Make<GameWinDialogController>("GameUI/GameWinDialog");
        dialog->SetLocalUserId("me");
    }
    // "me" comes first with 40 and "u2" second with 0. The same rows therefore serve both views:
    // which banner appears depends only on the local user id set before InitDialog.
    std::vector<LWinningDataModel> Rows() const {
        return {{"me", "Asha", 1, 0, 40, "1"}, {"u2", "Bela", 2, 1, 0, "2"}};
    }
    GameWinDialogController* dialog = nullptr;
    int backs = 0;
};

// The last argument marks a local game. The row still carries an amount of 40, so the empty amount
// texts show that the flag suppresses them, not missing data.
TEST_F(ResultDialogTest, LocalGameShowsVictoryAndNoGameIdOrAmounts) {
    dialog->InitDialog(Rows(), [this] { ++backs; }, "", "", true);
    h->Frame();
    ASSERT_EQ(dialog->Items().size(), 2u);
    EXPECT_EQ(dialog->Items()[0]->txtName->GetText(), "Asha");
    EXPECT_EQ(dialog->Items()[0]->txtRank->GetText(), "1");
    EXPECT_EQ(dialog->Items()[0]->txtWinAmount->GetText(), "");
    EXPECT_EQ(dialog->Items()[1]->txtWinAmount->GetText(), "");
    EXPECT_EQ(dialog->HandIdText().GetText(), "");
    EXPECT_TRUE(dialog->Banners().VictoryPanel->ActiveSelf());
    EXPECT_FALSE(dialog->Banners().YouWinPanel->ActiveSelf());
    EXPECT_FALSE(dialog->Effect(0).IsPlaying());
}

TEST_F(ResultDialogTest, OnlineGameShowsGameIdAmountsAndTheWinnersBanner) {
    dialog->InitDialog(Rows(), [this] { ++backs; }, "H-778", "Commission 10%", false);
    h->Frame();
    ASSERT_EQ(dialog->Items().size(), 2u);
    EXPECT_EQ(dialog->Items()[0]->txtWinAmount->GetText(), "+40");
    EXPECT_EQ(dialog->Items()[1]->txtWinAmount->GetText(), "<color=red>0</color>");
    EXPECT_EQ(dialog->HandIdText().GetText(), "Game Id: H-778");
    EXPECT_EQ(dialog->CommissionText().GetText(), "Commission 10%");
    EXPECT_TRUE(dialog->Banners().YouWinPanel->ActiveSelf());
    EXPECT_TRUE(dialog->Effect(0).IsPlaying());
    EXPECT_TRUE(dialog->Effect(1).IsPlaying());
    auto* grid = dialog->FindDeepAs<engine::GridLayoutGroup>("GridLayoutPanel");
    EXPECT_FLOAT_EQ(grid->GetPadding().top, 70.0f);

    // A loser sees the lose banner; the lines of the earlier call are gone.
    dialog->SetLocalUserId("u2");
    dialog->InitDialog(Rows(), [this] { ++backs; }, "H-779", "", false);
    h->Frame();
    EXPECT_EQ(dialog->Items().size(), 2u);
    EXPECT_EQ(dialog->FindAllOfType<WinnerItem>().size(), 3u) << "two lines and the template";
    EXPECT_TRUE(dialog->Banners().YouLosePanel->ActiveSelf());
    EXPECT_FALSE(dialog->Banners().YouWinPanel->ActiveSelf());
}

// The steps land at 29.95 s and 30.05 s around the limit. The further 60 s would reveal a timer
// that repeats.
TEST_F(ResultDialogTest, LeftAloneItReturnsToTheLobbyAfterThirtySeconds) {
    dialog->InitDialog(Rows(), [this] { ++backs; }, "H-1", "", false);
    Wait(29.95);
    EXPECT_EQ(backs, 0);
    Wait(0.1);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(dialog->Effect(0).IsPlaying()) << "effects stopped";
    EXPECT_TRUE(dialog->Effect(0).ActiveSelf()) << "but still shown";
    Wait(60.0);
    EXPECT_EQ(backs, 1) << "once only";
}

TEST_F(ResultDialogTest, BackButtonLeavesAtOnceAndCancelsTheAutoClose) {
    dialog->InitDialog(Rows(), [this] { ++backs; }, "H-1", "", false);
    h->Advance(1.0);
    ClickNode(*dialog->FindDeep("BtnBackToLobby"));
    EXPECT_EQ(backs, 1);
    // The clock is now at 41 s, well past the automatic return at 30 s. A timer left running would
    // have raised the count to 2.
    Wait(40.0);
    EXPECT_EQ(backs, 1);
}

// The banner reaches its destination by 0.3 s at 1.3 times its size, and by 0.5 s it has shrunk to
// normal.
TEST_F(ResultDialogTest, BannerArrivesBigThenSettles) {
    dialog->InitDialog(Rows(), [] {}, "", "", true);
    auto& banner = *dialog->Banners().VictoryPanel;
    const auto target = dialog->Banners().destination->WorldPosition();
    h->Advance(0.3);
    EXPECT_NEAR(banner.WorldPosition().x, target.x, 0.5f);
    EXPECT_NEAR(banner.WorldPosition().y, target.y, 0.5f);
    EXPECT_NEAR(banner.Scale().x, 1.3f, 0.01f);
    h->Advance(0.2);
    EXPECT_NEAR(banner.Scale().x, 1.0f, 0.01f);
}

// One pulse takes a second: 1.12 at half way, 1.0 at the end. The banner is hidden at 1.25 s,
// between the two, so a scale of exactly 1.0 right after SetActive, with no frame run, shows that
// hiding itself resets it. The last wait shows that the pulse no longer runs.
TEST_F(GameUiTest, YourTurnPulsesWhileShownAndRestsWhenHidden) {
    auto& banner = Make<YourTurnItem>("GameUI/YourTurn");
    banner.SetActive(true);
    h->Advance(0.5);
    EXPECT_NEAR(banner.Scale().x, 1.12f, 0.005f);
    h->Advance(0.5);
    EXPECT_NEAR(banner.Scale().x, 1.0f, 0.005f);
    h->Advance(0.25);
    banner.SetActive(false);
    EXPECT_FLOAT_EQ(banner.Scale().x, 1.0f);
    h->Advance(0.5);
    EXPECT_FLOAT_EQ(banner.Scale().x, 1.0f);
}

}  // namespace
}  // namespace pellino::testing
