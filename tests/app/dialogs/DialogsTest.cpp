// The shared dialogs: loader texts, back key, exit, confirmation and information dialogs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "app/dialogs/DataLoaderDialogController.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "app/dialogs/InfoDialogController.h"
#include "app/dialogs/LoaderDialogController.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::testing {
namespace {

using app::ApplicationDialogManager;
using engine::Key;

// Drives the shared dialogs through the one dialog manager that the base SetUp creates in the
// lobby scene. A test shows something through the manager, runs frames so that layout, input and
// animation catch up, then reads node state or counts callback runs. Buttons and the back key go
// through the harness's input, not the handlers, except for one deliberate direct press. The
// manager sits on the persistent root, so an open dialog outlives a scene load within a test,
// while the next test starts with a new harness.
class DialogsTest : public DialogFixture {};

TEST_F(DialogsTest, TwoLoadersInARowLeaveOneLoaderWithTheSecondText) {
    manager->ShowLoader("Connecting");
    h->Frame();
    manager->ShowLoader("Loading Game");
    h->Frame();
    // Searching the tree, rather than asking the manager for its loader, also finds a first loader
    // left behind by the second call.
    auto loaders = h->Scenes().PersistentRoot().FindAllOfType<app::LoaderDialogController>();
    ASSERT_EQ(loaders.size(), 1u);
    EXPECT_TRUE(loaders[0]->ActiveInHierarchy());
    EXPECT_EQ(loaders[0]->LoadingText().GetText(), "Loading Game");
    EXPECT_TRUE(loaders[0]->LoadingText().ActiveInHierarchy());

    manager->HideLoader();
    h->Frame();
    // The pointer found earlier is read again here, so hiding has to deactivate the loader and not
    // destroy it.
    EXPECT_FALSE(loaders[0]->ActiveInHierarchy());
}

TEST_F(DialogsTest, EmptyTextGivesALoaderWithoutText) {
    manager->ShowLoader("Connecting");
    // No frame runs between the two calls, so the empty text must also win over a text set in the
    // same frame. It hides the text node and leaves the loader itself up.
    manager->ShowLoader("");
    h->Frame();
    auto& loader = manager->LoaderDialog();
    EXPECT_TRUE(loader.ActiveInHierarchy());
    EXPECT_FALSE(loader.LoadingText().ActiveInHierarchy());
}

TEST_F(DialogsTest, LoaderHidesTheLogoOutsideTheSplashOnly) {
    manager->ShowLoader("Connecting");
    EXPECT_FALSE(manager->LoaderDialog().AppLogo().ActiveSelf()) << "lobby";
    manager->HideLoader();

    ASSERT_TRUE(h->Load("_Splash")) << Errors();
    // The test's splash scene is a bare background that never turns the logo on, and the lobby
    // case above left it off. Without this line the last check could not tell "left alone" from
    // "hidden".
    manager->LoaderDialog().AppLogo().SetActive(true);  // as the splash sets it up
    manager->ShowLoader("Loading");
    EXPECT_TRUE(manager->LoaderDialog().AppLogo().ActiveSelf()) << "splash";
}

TEST_F(DialogsTest, DataLoaderShowsAndHidingItTwiceIsHarmless) {
    // Hiding before anything was shown must be harmless too.
    manager->HideDataLoader();
    manager->ShowDataLoader();
    EXPECT_TRUE(manager->DataLoaderDialog().ActiveInHierarchy());
    manager->HideDataLoader();
    manager->HideDataLoader();
    EXPECT_FALSE(manager->DataLoaderDialog().ActiveInHierarchy());
}

TEST_F(DialogsTest, BackKeyOpensTheExitDialogOutsideTheGameSceneOnly) {
    struct Case {
        const char* scene;
        bool opens;
    };
    for (const Case& c : std::vector<Case>{{"_Lobby", true}, {"_Login", true}, {"_Splash", true}, {"_Game", false}}) {
        ASSERT_TRUE(h->Load(c.scene)) << c.scene << ": " << Errors();
        // The manager keeps its dialogs across loads, so the one opened by the previous row is
        // still up. Without this, Escape in the login row would close it instead of opening it,
        // and the game row could pass merely because the key closed a leftover.
        manager->ExitGameDialog().Hide();
        h->PressKey(Key::Escape);
        h->Frame();
        EXPECT_EQ(manager->ExitGameDialog().ActiveInHierarchy(), c.opens) << c.scene;
    }
}

TEST_F(DialogsTest, BackKeyClosesTheQuestionDialogsBeforeAskingToLeave) {
    ASSERT_TRUE(h->Load("_Login")) << Errors();
    int answers = 0;
    // Both answers raise the same counter, so zero at the end proves that neither ran.
    manager->ShowConfirmationDialog("No Internet", "Play offline?", "Yes", "No", [&] { ++answers; }, [&] { ++answers; });
    h->Frame();
    manager->ShowExitDialog();
    h->Frame();
    // The exit question on top goes first, then the confirmation, and neither answer runs.
    h->PressKey(Key::Escape);
    h->Frame();
    EXPECT_FALSE(manager->ExitGameDialog().ActiveInHierarchy());
    EXPECT_TRUE(manager->ConfirmationDialog().ActiveInHierarchy());
    h->PressKey(Key::Escape);
    h->Frame();
    EXPECT_FALSE(manager->ConfirmationDialog().ActiveInHierarchy());
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(h->GetEngine().QuitRequested());
    // With nothing left to close the key asks whether to leave.
    h->PressKey(Key::Escape);
    h->Frame();
    EXPECT_TRUE(manager->ExitGameDialog().ActiveInHierarchy());
}

TEST_F(DialogsTest, ManagerSurvivesSceneLoads) {
    ASSERT_TRUE(h->Load("_Game")) << Errors();
    h->Frame();
    ASSERT_TRUE(h->Load("_Login")) << Errors();
    h->Frame();
    // The same pointer as in SetUp: the loads neither destroyed the manager nor put another in its
    // place.
    EXPECT_EQ(ApplicationDialogManager::TryInstance(), manager);
    manager->ShowLoader("Connecting");
    EXPECT_TRUE(manager->LoaderDialog().ActiveInHierarchy());
}

TEST_F(DialogsTest, ExitDialogComesToTheFrontAndConfirmQuits) {
    // Unlike a confirmation, an open information dialog does not use up the back key: the exit
    // question opens over it.
    manager->ShowInfoDialog("Info", "Something", "OK", [] {});
    h->PressKey(Key::Escape);
    h->Frame();
    auto& exit = manager->ExitGameDialog();
    ASSERT_TRUE(exit.ActiveInHierarchy());
    // Front means last among the siblings: with five children the dialog must be at index 4.
    EXPECT_EQ(exit.Parent()->ChildAt(exit.Parent()->ChildCount() - 1), &exit);

    ClickNode(exit.CancelButton());
    EXPECT_FALSE(exit.ActiveInHierarchy());
    EXPECT_FALSE(h->GetEngine().QuitRequested());

    manager->ShowExitDialog();
    h->Frame();
    // The reference taken before the cancel is used again, so a second show must bring back the
    // same dialog object.
    ClickNode(exit.ConfirmButton());
    EXPECT_TRUE(h->GetEngine().QuitRequested());
}

TEST_F(DialogsTest, ConfirmationButtonsCallOnlyTheirOwnAction) {
    struct Case {
        const char* button;
        int confirms;
        int cancels;
    };
    // Confirm and cancel run one action each; the background and the close button dismiss the
    // dialog without an answer.
    for (const Case& c : std::vector<Case>{{"BtnConfirm", 1, 0}, {"BtnCancel", 0, 1}, {"BtnOff", 0, 0}, {"BtnClose", 0, 0}}) {
        // The counters live for one row and the handlers hold references to them, so a handler
        // kept after hiding would point at dead variables in the next row.
        int confirms = 0, cancels = 0;
        manager->ShowConfirmationDialog("Exit to Lobby", "Are you sure you want to leave the game?", "Yes", "No",
                                        [&] { ++confirms; }, [&] { ++cancels; }, engine::TextAlign::UpperLeft);
        h->Frame();
        auto& dialog = manager->ConfirmationDialog();
        ASSERT_TRUE(dialog.ActiveInHierarchy());
        // UpperLeft was passed in, yet the message has to stay centred.
        EXPECT_EQ(dialog.MessageText().Alignment(), engine::TextAlign::MiddleCenter);
        engine::Button* button = dialog.FindDeepAs<engine::Button>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        if (std::string(c.button) == "BtnOff") {
            // The background: a point outside the panel.
            h->ClickAt({40, 40});
        } else {
            ClickNode(*button);
        }
        EXPECT_FALSE(dialog.ActiveInHierarchy()) << c.button;
        EXPECT_EQ(confirms, c.confirms) << c.button;
        EXPECT_EQ(cancels, c.cancels) << c.button;
        // Handlers are gone once hidden: a stray press does nothing more.
        button->Press();
        // A hidden button cannot be hit by a click, hence the direct press. For BtnConfirm the
        // counts must stay 1 and 0, not become 2 and 0.
        EXPECT_EQ(confirms, c.confirms) << c.button;
        EXPECT_EQ(cancels, c.cancels) << c.button;
    }
}

TEST_F(DialogsTest, SecondInfoDialogReplacesTitleTextAndAction) {
    int first = 0, second = 0;
    // Given an icon so that the second call, which has none, must clear something.
    manager->ShowInfoDialog("First", "one", "OK", [&] { ++first; }, "icon_info");
    EXPECT_TRUE(manager->InfoDialog().Icon().ActiveSelf());
    manager->ShowInfoDialog("Second", "two", "Retry", [&] { ++second; });
    h->Frame();
    auto& dialog = manager->InfoDialog();
    EXPECT_EQ(dialog.Title().GetText(), "Second");
    EXPECT_EQ(dialog.MessageText().GetText(), "two");
    EXPECT_FALSE(dialog.Icon().ActiveSelf()) << "no icon given";
    h->Advance(0.5);  // past the pop-in
    ClickNode(dialog.ActionButton());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(dialog.ActiveInHierarchy());
}

TEST_F(DialogsTest, DialogsPopInFromNinetyPercent) {
    manager->ShowInfoDialog("Info", "text", "OK", [] {});
    engine::Node* panel = manager->InfoDialog().FindChild("Panel");
    ASSERT_NE(panel, nullptr);
    h->Frame();
    EXPECT_LT(panel->Scale().x, 1.0f);
    // The lower bound is inclusive because after one frame the pop may still be at its starting
    // scale.
    EXPECT_GE(panel->Scale().x, 0.9f);
    h->Advance(0.35);
    EXPECT_FLOAT_EQ(panel->Scale().x, 1.0f);
}

TEST_F(DialogsTest, UpdateDialogHidesCloseForAForcedUpdateAndCancelCallsBack) {
    std::string opened;
    // Replaces the link opener, so the press on the update button is recorded here.
    manager->ApplicationUpdateDialog().SetOpenLink([&](const std::string& link) { opened = link; });
    int cancelled = 0;
    // The third value marks the update as forced, which removes the close button.
    manager->ShowUpdateDialog({"https://example.invalid/app", "1.2.0", true}, [&] { ++cancelled; });
    h->Advance(0.5);
    auto& dialog = manager->ApplicationUpdateDialog();
    EXPECT_FALSE(dialog.CloseButton().ActiveSelf());
    ClickNode(dialog.UpdateButton());
    EXPECT_EQ(opened, "https://example.invalid/app");

    manager->ShowUpdateDialog({"https://example.invalid/app", "1.2.0", false}, [&] { ++cancelled; });
    h->Advance(0.5);
    ClickNode(dialog.CloseButton());
    // Both calls share this counter, so 1 also shows that pressing update did not count as a
    // cancel. The click could only land if the second call brought the close button back.
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(dialog.ActiveInHierarchy());
}

}  // namespace
}  // namespace pellino::testing
