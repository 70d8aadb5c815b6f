// The lobby on its own (no server): the online checks in their order, the mandatory PIN change,
// the set-up reopened once after a game, the profile on screen, the game choice, the back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "app/Constant.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ApplicationDialogManager.h"
#include "app/dialogs/ConfirmationDialogController.h"
#include "engine/Engine.h"
#include "engine/resources/Sprite.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "lobby/LobbyController.h"
#include "lobby/LobbyServices.h"

namespace pellino::testing {
namespace {

using app::Game;
using app::GameType;
using app::PlayType;
using app::PreferenceManager;
using app::UserType;
using lobby::LobbyController;

// Options for a client without a server address. What the lobby believes about the network is set
// by reachable, and config adds configuration lines that are read as the client starts.
ClientDriver::Options Offline(bool reachable, std::vector<std::string> config = {}) {
    ClientDriver::Options o;
    o.networkReachable = reachable;
    o.configLines = std::move(config);
    return o;
}

// The path of the picture a named image shows. A missing image or sprite gives an empty string, so
// the comparison fails instead of the test crashing.
std::string SpritePath(ClientDriver& d, const char* name) {
    auto* img = d.FindAs<engine::Image>(name);
    return img && img->GetSprite() ? img->GetSprite()->Path() : std::string();
}

// Several rows fail more than one check at once, and what appears shows which check came first.
// The first row has no network, a guest and an untrusted device, yet only the network toast may
// show; with a network, the same guest and device must get the login offer.
TEST(LobbyOnlineChecks, NetworkThenGuestGateThenDeviceIntegrityThenThePlayTypeDialog) {
    struct Case {
        const char* what;
        bool reachable;
        UserType user;
        bool trusted;
        const char* button;
        std::string toast;     // shown instead of the dialog; empty: none
        bool guestDialog;      // the login offer
        std::string opened;    // after choosing fun chips in the play-type dialog
    };
    const std::string noNet(LobbyController::MsgNoInternet);
    const std::string untrusted(LobbyController::MsgUntrustedDevice);
    const Case cases[] = {
        {"no network beats the guest gate", false, UserType::Guest, false, "BtnPlayOnlineGame", noNet, false, ""},
        {"no network, private", false, UserType::Registered, true, "BtnPlayPrivateGame", noNet, false, ""},
        {"guest gate beats an untrusted device", true, UserType::Guest, false, "BtnPlayOnlineGame", "", true, ""},
        {"guest gate, private", true, UserType::Guest, true, "BtnPlayPrivateGame", "", true, ""},
        {"untrusted device", true, UserType::Registered, false, "BtnPlayOnlineGame", untrusted, false, ""},
        {"untrusted device, private", true, UserType::Registered, false, "BtnPlayPrivateGame", untrusted, false, ""},
        {"online", true, UserType::Registered, true, "BtnPlayOnlineGame", "", false, "OnlineGameSettings LUDO FUN"},
        {"private", true, UserType::Registered, true, "BtnPlayPrivateGame", "", false, "PrivateGameSettings LUDO FUN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a client of its own, because the network state and the device line are
        // fixed when the client is made.
        LobbyDriver lobby(Offline(c.reachable, {c.trusted ? "device_trusted = true" : "device_trusted = false"}));
        OpenedScreens screens;
        // The registered PIN contains letters. An all-digit one would open the mandatory change
        // dialog over the buttons tapped below.
        ASSERT_TRUE(lobby.OpenLobby(StoredProfile(c.user, c.user == UserType::Guest ? app::NullableString() : "pass1234"),
                                    &screens));
        auto& d = lobby.d();
        // From here LastToast can only report what the tap causes, and an empty expected text
        // means that no toast came.
        d.ClearToasts();
        ASSERT_TRUE(d.Tap(c.button));
        d.Advance(0.5);
        EXPECT_EQ(d.LastToast(), c.toast);
        auto& confirm = app::ApplicationDialogManager::Instance().ConfirmationDialog();
        EXPECT_EQ(confirm.ActiveInHierarchy(), c.guestDialog);
        if (c.guestDialog) {
            EXPECT_EQ(confirm.MessageText().GetText(), LobbyController::MsgGuest);
        }
        // The play-type dialog shows only when all three checks have passed, which are the rows
        // that name a screen to open.
        EXPECT_EQ(d.IsShown("GamePlayTypeDialog"), !c.opened.empty());
        if (c.guestDialog && c.trusted) KeepScreenshot(d, "lobby_guest_gate");
        if (!c.opened.empty()) {
            if (c.opened.starts_with("Online")) KeepScreenshot(d, "lobby_play_type");
            ASSERT_TRUE(d.Tap("ToggleFun"));
            d.Advance(0.5);
            EXPECT_FALSE(d.IsShown("GamePlayTypeDialog"));
            // The whole list is compared, so a second opening or the wrong screen fails as well.
            EXPECT_EQ(screens.calls, std::vector<std::string>{c.opened});
        } else {
            EXPECT_TRUE(screens.calls.empty());
        }
    }
}

TEST(LobbyPlayType, TheDialogClosesWithoutAChoiceAndOpensEmptyEveryTime) {
    LobbyDriver lobby(Offline(true));
    OpenedScreens screens;
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "pass1234"), &screens));
    auto& d = lobby.d();
    auto* cash = d.FindAs<engine::Toggle>("ToggleCash");
    auto* fun = d.FindAs<engine::Toggle>("ToggleFun");
    ASSERT_TRUE(cash && fun);
    // The close button and the background leave without a choice.
    for (const char* away : {"GamePlayTypeDialog/Panel/BtnClose", "GamePlayTypeDialog/BtnOff"}) {
        SCOPED_TRACE(away);
        ASSERT_TRUE(d.Tap("BtnPlayOnlineGame"));
        d.Advance(0.5);
        ASSERT_TRUE(d.IsShown("GamePlayTypeDialog"));
        // The background button lies behind the panel, and a tap at its centre could land on the
        // panel instead. A point near the edge of the screen reaches the background.
        if (std::string(away).ends_with("BtnOff")) d.TapAt({60, 1860});
        else ASSERT_TRUE(d.Tap(away));
        d.Advance(0.5);
        EXPECT_FALSE(d.IsShown("GamePlayTypeDialog"));
    }
    EXPECT_TRUE(screens.calls.empty());
    // A choice hands over and the next opening shows both choices off again.
    ASSERT_TRUE(d.Tap("ToggleGame"));  // Snakes and Ladders
    // Cash is chosen here for a private table, so the next opening has an earlier choice that it
    // must have cleared.
    ASSERT_TRUE(d.Tap("BtnPlayPrivateGame"));
    d.Advance(0.5);
    ASSERT_TRUE(d.Tap("ToggleCash"));
    d.Advance(0.5);
    ASSERT_TRUE(d.Tap("BtnPlayOnlineGame"));
    d.Advance(0.5);
    // A toggle still on from the last choice would make the tap on cash below a switch-off instead
    // of a new choice.
    EXPECT_FALSE(cash->IsOn());
    EXPECT_FALSE(fun->IsOn());
    ASSERT_TRUE(d.Tap("ToggleCash"));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"PrivateGameSettings SNAKE_AND_LADDERS CASH",
                                                        "OnlineGameSettings SNAKE_AND_LADDERS CASH"}));
}

// Two of the gated buttons are answered with cancel, which must leave the lobby in place. The
// third is answered with confirm, the only answer that changes the scene.
TEST(LobbyOnlineChecks, TheGuestDialogSendsTheOfflineGuestToTheLoginOnYesOnly) {
    LobbyDriver lobby(Offline(true));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Guest, {})));
    auto& d = lobby.d();
    // The profile is gated too.
    for (const char* button : {"BtnProfile", "BtnPlayOnlineGame"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(d.Tap(button));
        d.Advance(0.5);
        ASSERT_TRUE(d.IsShown("ConfirmationDialog"));
        ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnCancel"));
        d.Advance(0.5);
        EXPECT_FALSE(d.IsShown("ConfirmationDialog"));
        EXPECT_EQ(d.SceneName(), "_Lobby");
    }
    ASSERT_TRUE(d.Tap("BtnPlayPrivateGame"));
    d.Advance(0.5);
    ASSERT_TRUE(d.Tap("ConfirmationDialog/Panel/BtnConfirm"));
    // The scene change needs some frames, so the test waits up to two seconds for it.
    EXPECT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Login"; }, 2, "the login scene"));
}

// The dialog is asked for when the stored PIN holds nothing but digits. One letter or an asterisk
// is enough to avoid it, so pass1234 does not open it while 1234 does.
TEST(LobbyPin, AnAllDigitPinOpensTheChangeDialogThatCannotBeClosedAndNothingElseDoes) {
    struct Case {
        const char* what;
        UserType user;
        // Null and empty are different here: null is a user without a PIN, while an empty PIN
        // passes the digit test because no character in it fails.
        app::NullableString pin;
        bool asked;
    };
    // The third row uses the Arabic-Indic digits one to four, so a test for the characters 0 to 9
    // alone would miss it.
    const Case cases[] = {
        {"four digits", UserType::Registered, "1234", true},
        {"the server's placeholder of a digits-only PIN", UserType::Registered, "000000", true},
        {"digits of another script", UserType::Registered, "\u0661\u0662\u0663\u0664", true},
        {"an empty PIN counts as digits", UserType::Registered, "", true},
        {"letters and digits", UserType::Registered, "pass1234", false},
        {"the placeholder of a password", UserType::Registered, "********", false},
        {"the offline guest has no PIN", UserType::Guest, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LobbyDriver lobby(Offline(true));
        ASSERT_TRUE(lobby.OpenLobby(StoredProfile(c.user, c.pin)));
        auto& d = lobby.d();
        d.Advance(0.5);
        // The default name and balances are on screen either way.
        EXPECT_EQ(d.Text("TxtUsername"), c.user == UserType::Guest ? "Guest" : "Asha");
        // Stops the test on a mismatch, because the steps below look up nodes inside the dialog
        // and dereference them.
        ASSERT_EQ(d.IsShown("ChangePasswordDialog"), c.asked);
        if (!c.asked) continue;
        if (std::string(c.what) == "four digits") KeepScreenshot(d, "lobby_pin_change");
        // Mandatory: no close button; neither the background nor the back key closes it (the back
        // key may only offer to quit the application).
        EXPECT_FALSE(d.IsShown("ChangePasswordDialog/Panel/BtnClose"));
        // The centre of the background is covered by the form, so the tap goes 900 units away from
        // it to land on the background itself.
        d.TapAt(ClientDriver::CenterOf(*d.Find("ChangePasswordDialog/BtnOff")) + engine::Vec2{0, 900});
        d.Press(engine::Key::Escape);
        d.Advance(0.5);
        // The quit question is allowed but not required. It is cancelled when it appears, so that
        // the last check sees the lobby as the user would find it afterwards.
        if (d.IsShown("ExitGameDialog")) {
            ASSERT_TRUE(d.Tap("ExitGameDialog/Panel/BtnCancel"));
            d.Advance(0.5);
        }
        EXPECT_TRUE(d.IsShown("ChangePasswordDialog"));
    }
}

TEST(LobbyPin, TheRequiredChangeStaysAboveTheSetUpReopenedForTheLastGame) {
    LobbyDriver lobby(Offline(true));
    // Stored before the lobby loads, since the lobby reads it while opening. No hooks are given to
    // OpenLobby here, so the real set-up screen opens and competes with the password form for the
    // top place.
    ASSERT_TRUE(PreferenceManager::SetGameType(GameType::COMPUTER));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "1234")));
    auto& d = lobby.d();
    d.Advance(0.5);
    ASSERT_TRUE(d.IsShown("PlayVsComputerGameSettings"));
    ASSERT_TRUE(d.IsShown("ChangePasswordDialog"));
    // What takes a tap in the middle of the screen is the password form.
    engine::Node* hit = d.Scenes().ReceiverAt(ClientDriver::CenterOf(*d.Find("ChangePasswordDialog/Panel")));
    bool inDialog = false;
    for (engine::Node* n = hit; n; n = n->Parent()) inDialog = inDialog || n->Name() == "ChangePasswordDialog";
    EXPECT_TRUE(inDialog) << (hit ? hit->Name() : std::string("nothing"));
}

// Each row loads the lobby twice in the same client. The first load must reopen the stored game's
// set-up, and the second must find nothing left to reopen.
TEST(LobbyReturn, TheSetUpOfTheLastGameReopensOnceAndNotAgain) {
    struct Case {
        GameType type;
        Game game;
        PlayType play;
        bool reachable;
        std::string opened;  // empty: nothing
        std::string toast;
    };
    const std::string noNet(LobbyController::MsgNoInternet);
    // The last two rows separate the two stored values. A missing game falls back to Ludo and its
    // set-up still opens. A missing game type opens nothing, although the stored game still
    // decides which artwork is shown.
    const Case cases[] = {
        {GameType::ONLINE, Game::LUDO, PlayType::CASH, true, "OnlineGameSettings LUDO CASH", ""},
        {GameType::ONLINE, Game::SNAKE_AND_LADDERS, PlayType::FUN, true, "OnlineGameSettings SNAKE_AND_LADDERS FUN", ""},
        // Without a network the toast says so and the set-up still opens (its requests wait).
        {GameType::PRIVATE, Game::LUDO, PlayType::FUN, false, "PrivateGameSettings LUDO FUN", noNet},
        {GameType::COMPUTER, Game::SNAKE_AND_LADDERS, PlayType::FUN, false, "PlayVsComputerGameSettings SNAKE_AND_LADDERS", ""},
        {GameType::LOCAL, Game::LUDO, PlayType::FUN, true, "PlayOfflineSettings LUDO", ""},
        {GameType::LOCAL, Game::NONE, PlayType::FUN, true, "PlayOfflineSettings LUDO", ""},
        {GameType::NONE, Game::SNAKE_AND_LADDERS, PlayType::FUN, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(app::EnumToString(c.type)) + " " + std::string(app::EnumToString(c.game)));
        LobbyDriver lobby(Offline(c.reachable));
        auto& d = lobby.d();
        // What the game scene stores when it starts.
        ASSERT_TRUE(PreferenceManager::SetGameType(c.type));
        ASSERT_TRUE(PreferenceManager::SetGame(c.game));
        ASSERT_TRUE(PreferenceManager::SetPlayType(c.play));
        OpenedScreens screens;
        ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "pass1234"), &screens));
        d.Advance(0.5);
        EXPECT_EQ(screens.calls, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        // Only the private game without a network brings the toast; a computer game without one
        // opens silently.
        EXPECT_EQ(d.LastToast(), c.toast);
        const bool snakes = c.game == Game::SNAKE_AND_LADDERS;
        EXPECT_EQ(d.IsShown("SnakesAndLadders"), snakes);
        EXPECT_EQ(d.IsShown("Ludo"), !snakes);
        EXPECT_FALSE(d.IsShown("GameNone"));
        EXPECT_TRUE(d.IsShown("ButtonsSubGameType"));
        EXPECT_EQ(lobby.Lobby().CurrentGame(), snakes ? Game::SNAKE_AND_LADDERS : Game::LUDO);
        // The lobby clears the stored type once it has used it. This is what keeps the second load
        // from opening the set-up again.
        EXPECT_EQ(PreferenceManager::GetGameType(), GameType::NONE);

        // Back in the lobby without playing: nothing reopens.
        OpenedScreens again;
        // The reload makes a new lobby, so it is given its own recorder, and calls from the first
        // load cannot be mistaken for new ones.
        ASSERT_TRUE(lobby.LoadLobby(&again));
        d.Advance(0.5);
        EXPECT_TRUE(again.calls.empty());
        // The stored game is forgotten too: even a row that began with Snakes and Ladders ends on
        // Ludo.
        EXPECT_TRUE(d.IsShown("Ludo"));
    }
}

// The same return as in the test above, but here the game itself stores the values. That checks
// that what the game scene writes is what the lobby reads.
TEST(LobbyReturn, AGameStartedFromTheSetUpComesBackToThatSetUpOnce) {
    // A guest without a network is enough, since a game against the computer passes through none
    // of the online checks.
    LobbyDriver lobby(Offline(false));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Guest, {})));
    auto& d = lobby.d();
    ASSERT_TRUE(d.Tap("ToggleGame"));  // Snakes and Ladders
    ASSERT_TRUE(d.Tap("BtnPlayVsComputerGame"));
    d.Advance(0.5);
    ASSERT_TRUE(d.IsShown("PlayVsComputerGameSettings"));
    KeepScreenshot(d, "lobby_computer_setup");
    ASSERT_TRUE(d.Tap("BtnStart"));
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Game"; }, 5, "the game scene"));
    d.Advance(1);  // the game has started
    // Leaving the game loads the lobby, which opens the set-up of that game again, once.
    d.Scenes().LoadScene("_Lobby");
    // LoadScene only asks for the change, unlike the LoadSceneNow used by LoadLobby, so frames
    // have to pass before the lobby is there.
    ASSERT_TRUE(d.AdvanceUntil([&] { return d.SceneName() == "_Lobby"; }, 5, "the lobby"));
    d.Advance(0.5);
    EXPECT_TRUE(d.IsShown("PlayVsComputerGameSettings"));
    EXPECT_TRUE(d.IsShown("SnakesAndLadders"));
    ASSERT_TRUE(lobby.LoadLobby());
    d.Advance(0.5);
    EXPECT_FALSE(d.IsShown("PlayVsComputerGameSettings"));
    EXPECT_TRUE(d.IsShown("Ludo"));
}

TEST(LobbyProfile, NamePictureAndBalancesOnScreen) {
    struct Case {
        app::NullableString pic;
        std::string sprite;  // the picture shown
    };
    // The length of the text decides how it is read. "5.png" has five characters and loses its
    // ending, "comp_1" has exactly six and still counts as built-in, and "12345.png" has nine and
    // is taken as an address. Empty and null both leave the default picture.
    const Case cases[] = {
        {"5.png", "default/User/5"},  // up to six characters: a built-in picture
        {"3", "default/User/3"},
        {"comp_1", "default/User/comp_1"},
        {"12345.png", "default/User/1"},  // longer: an address, which cannot be fetched here; unchanged
        {"", "default/User/1"},
        {{}, "default/User/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pic.value_or("(null)"));
        LobbyDriver lobby(Offline(false));
        auto profile = StoredProfile(UserType::Registered, "pass1234");
        profile.PPic = c.pic;
        profile.Coins = 1500;
        profile.FunCoins = 12.5;
        ASSERT_TRUE(lobby.OpenLobby(profile));
        auto& d = lobby.d();
        // An address that cannot be fetched must leave the picture as it was, so the client runs
        // without a network here.
        EXPECT_EQ(SpritePath(d, "ImgProfilePic"), c.sprite);
        EXPECT_EQ(d.Text("TxtUsername"), "Asha");
        // Both balances are numbers with a possible fraction: 1500 is shown without a decimal
        // point, 12.5 with its fraction.
        EXPECT_EQ(d.Text("TxtCoins"), "1500");
        EXPECT_EQ(d.Text("TxtFunCoins"), "12.5");
    }
}

TEST(LobbyGameChoice, HomeShowsTheChoiceAndEachWayToChooseShowsItsArtwork) {
    LobbyDriver lobby(Offline(false));
    OpenedScreens screens;
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Guest, {}), &screens));
    auto& d = lobby.d();
    // Names the visible parts in the order of the array, not of the screen, so one string
    // comparison also proves that the other parts are hidden.
    auto shown = [&] {
        std::string s;
        for (const char* n : {"GameNone", "Ludo", "SnakesAndLadders", "ButtonsGameType", "ButtonsSubGameType"})
            if (d.IsShown(n)) s += std::string(s.empty() ? "" : " ") + n;
        return s;
    };
    EXPECT_EQ(shown(), "Ludo ButtonsSubGameType") << "a new lobby shows Ludo";
    KeepScreenshot(d, "lobby_ludo");
    ASSERT_TRUE(d.Tap("BtnHome"));
    // Home leaves no game chosen: the artwork of both games goes, and the buttons for choosing a
    // game replace the buttons for choosing how to play.
    EXPECT_EQ(shown(), "GameNone ButtonsGameType");
    d.Advance(0.5);
    KeepScreenshot(d, "lobby_home");
    ASSERT_TRUE(d.Tap("BtnSnakeAndLadders"));
    EXPECT_EQ(shown(), "SnakesAndLadders ButtonsSubGameType");
    d.Advance(0.5);
    KeepScreenshot(d, "lobby_snakes");
    // The toggle has to follow a choice made with a button. Off stands for Snakes and Ladders, so
    // the next tap on it leads to Ludo.
    EXPECT_FALSE(d.FindAs<engine::Toggle>("ToggleGame")->IsOn());
    // The device games need no network and no account; they open for the chosen game.
    ASSERT_TRUE(d.Tap("BtnPlayVsComputerGame"));
    ASSERT_TRUE(d.Tap("ToggleGame"));
    EXPECT_EQ(shown(), "Ludo ButtonsSubGameType");
    ASSERT_TRUE(d.Tap("BtnPlayOfflineGame"));
    ASSERT_TRUE(d.Tap("BtnHome"));
    ASSERT_TRUE(d.Tap("BtnLudo"));
    EXPECT_EQ(shown(), "Ludo ButtonsSubGameType");
    // Going home and choosing Ludo again adds nothing to the list; only the two play buttons open
    // something.
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"PlayVsComputerGameSettings SNAKE_AND_LADDERS",
                                                        "PlayOfflineSettings LUDO"}));
}

TEST(LobbySharing, TheReferralTextWithTheUsersCodeGoesToTheClipboardAndShareAlsoMakesThePicture) {
    struct Case {
        const char* button;
        bool reachable;
        bool shared;
        bool picture;
    };
    const Case cases[] = {
        {"BtnRefer", false, true, false},  // the referral text needs no network
        {"BtnShare", false, false, false},
        {"BtnShare", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.reachable ? " online" : " offline"));
        LobbyDriver lobby(Offline(c.reachable));
        ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "pass1234")));
        auto& d = lobby.d();
        d.ClearToasts();
        ASSERT_TRUE(d.Tap(c.button));
        // The clipboard is read right after the tap. Every row has a new client, so a refused
        // share must find it without any text.
        const auto clip = d.Backend().GetClipboardText();
        if (!c.shared) {
            EXPECT_FALSE(clip.has_value());
            EXPECT_EQ(d.LastToast(), LobbyController::MsgNoInternet);
            // A refused share has no text to look at, so the checks below are only for the rows
            // that copied something.
            continue;
        }
        ASSERT_TRUE(clip.has_value());
        EXPECT_TRUE(clip->starts_with("Please use my Referral Code for registration in Pellino"));
        EXPECT_TRUE(clip->ends_with(" \nReferral Code: ASHA42")) << *clip;
        // Only the fixed part of the store link is looked for, so the test does not depend on the
        // application id that follows it.
        EXPECT_NE(clip->find("/store/apps/details?id="), std::string::npos);
        EXPECT_EQ(d.LastToast(), app::Constant::MESSAGE_SHARE_COPIED);
        // The file's absence is checked too. A capture.png left in this directory from earlier
        // would make the referral row fail, so the directory must start without one.
        const auto picture = std::filesystem::path(lobby::LobbyServices::Get().TemporaryCachePath) / "capture.png";
        EXPECT_EQ(std::filesystem::exists(picture), c.picture);
    }
}

TEST(LobbyProfile, TheProfileButtonOpensTheProfileOfARegisteredUser) {
    LobbyDriver lobby(Offline(true));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "pass1234")));
    auto& d = lobby.d();
    ASSERT_TRUE(d.Tap("BtnProfile"));
    d.Advance(0.5);
    EXPECT_TRUE(d.IsShown("ProfileDialog"));
    // The lobby has a TxtUsername of its own, so the search starts at the dialog. A lookup through
    // the whole scene could find the lobby's text and pass without the profile being filled in.
    auto* name = d.Find("ProfileDialog") ? d.Find("ProfileDialog")->FindDeepAs<engine::Text>("TxtUsername") : nullptr;
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Asha");
}

TEST(LobbyButtons, TheRewardedVideoOnlyOnAStoreInstallAndTheShopOnlyWhenTheServerSaysSo) {
    struct Case {
        std::string installer;
        bool addCoinVisible;
    };
    // The rows keep the two buttons apart: both shown, neither shown, and the shop without the
    // video. Neither condition can therefore stand in for the other.
    const Case cases[] = {{lobby::LobbyServices::StoreInstaller, true}, {"file", false}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("installer \"" + c.installer + "\"");
        LobbyDriver lobby(Offline(false));
        // Installer and contact record are set before OpenLobby, because the lobby has already
        // opened by the time that call returns. The lambda keeps its own copy of the row.
        lobby::LobbyServices::Get().InstallerName = [c] { return c.installer; };
        ASSERT_TRUE(PreferenceManager::SetContactUsData(c.addCoinVisible ? R"({"IsAddCoinVisible": true})" : "{}"));
        ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Registered, "pass1234")));
        EXPECT_EQ(lobby.d().IsShown("BtnEarnCoins"), c.installer == lobby::LobbyServices::StoreInstaller);
        EXPECT_EQ(lobby.d().IsShown("BtnAddCoin"), c.addCoinVisible);
        if (c.addCoinVisible && !c.installer.empty()) KeepScreenshot(lobby.d(), "lobby_all_buttons");
    }
}

TEST(LobbyBackKey, OpensTheExitDialogWhichQuitsOnlyOnConfirm) {
    LobbyDriver lobby(Offline(false));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Guest, {})));
    auto& d = lobby.d();
    d.Press(engine::Key::Escape);
    d.Advance(0.5);
    ASSERT_TRUE(d.IsShown("ExitGameDialog"));
    ASSERT_TRUE(d.Tap("ExitGameDialog/Panel/BtnCancel"));
    d.Advance(0.5);
    EXPECT_FALSE(d.IsShown("ExitGameDialog"));
    // Cancel must only close the dialog. The key is then pressed once more to show that the dialog
    // can be opened again and that confirming it is what asks the engine to quit.
    EXPECT_FALSE(d.GetEngine().QuitRequested());
    d.Press(engine::Key::Escape);
    d.Advance(0.5);
    ASSERT_TRUE(d.Tap("ExitGameDialog/Panel/BtnConfirm"));
    EXPECT_TRUE(d.GetEngine().QuitRequested());
}

TEST(LobbyMusic, TheSwitchShowsAndStoresTheMusicSetting) {
    LobbyDriver lobby(Offline(false));
    // Stored as off before the lobby opens, so the switch has to take its state from the setting
    // and the first tap has to turn the music on.
    ASSERT_TRUE(PreferenceManager::SetBgMusicStatus(app::EnableStatus::DISABLE));
    ASSERT_TRUE(lobby.OpenLobby(StoredProfile(UserType::Guest, {})));
    auto& d = lobby.d();
    auto* music = d.FindAs<engine::Toggle>("ToggleBackgroundMusic");
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->IsOn());
    ASSERT_TRUE(d.Tap("ToggleBackgroundMusic"));
    // The setting is read back after each tap, which shows that both directions are stored at once
    // and not only when the lobby closes.
    EXPECT_TRUE(PreferenceManager::GetBgMusicStatus());
    ASSERT_TRUE(d.Tap("ToggleBackgroundMusic"));
    EXPECT_FALSE(PreferenceManager::GetBgMusicStatus());
}

}  // namespace
}  // namespace pellino::testing
