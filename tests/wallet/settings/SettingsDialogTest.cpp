// The settings dialog: switches follow and persist the preferences, music order, links.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "support/ScreenPixels.h"
#include "app/CoreServices.h"
#include "app/PreferenceManager.h"
#include "app/audio/AudioManager.h"
#include "app/models/TableInfoModel.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"
#include "wallet/settings/SettingsDialogController.h"

namespace pellino::testing {
namespace {

using app::EnableStatus;
using app::PreferenceManager;
using wallet::SettingsDialogController;

// Clicks through a settings dialog in a test scene and compares what it shows with what
// PreferenceManager returns. SetUp opens the preference store in a temporary folder, starts the
// base fixture, then builds the audio manager and one dialog whose link hook fills a list. Toggles
// and Stored give the switches and their preferences in the same order, so tests match them by
// index. Tests call InitDialog and run a frame before they click. The logout test loads its own
// scenes and makes a new dialog in each.
class SettingsDialogTest : public DialogFixture {
protected:
    SettingsDialogTest() : DialogFixture([](engine::TypeRegistry& r) { wallet::RegisterSettingsTypes(r); }) {}
    // Opens (or, a second time, reopens as a restart would) the data folder the way the program does.
    void OpenStore() {
        // The old services go first; assignment alone would destroy them only after Open had
        // already opened the same folder a second time.
        core.reset();
        std::string error;
        core = app::CoreServices::Open(dir.File("data"), error);
        ASSERT_NE(core, nullptr) << error;
    }
    void SetUp() override {
        // A fatal assertion leaves only the function it stands in, so this wrapper is what makes
        // SetUp stop when the store did not open.
        ASSERT_NO_FATAL_FAILURE(OpenStore());
        DialogFixture::SetUp();
        // The same holds for the base SetUp: without this return the lines below would use a
        // fixture that did not come up.
        if (HasFatalFailure()) return;
        audio = std::make_unique<app::AudioManager>(h->Backend().Audio(), h->Res());
        dialog = h->Scenes().InstantiateAs<SettingsDialogController>("Settings/SettingsDialog", *h->Scenes().SceneRoot());
        ASSERT_NE(dialog, nullptr);
        // Only the link hook is filled; the other two stay empty. It records each link instead of
        // opening it.
        dialog->SetHooks({[this](const std::string& link) { opened.push_back(link); }, {}, {}});
    }
    std::vector<engine::Toggle*> Toggles() const {
        return {&dialog->MusicToggle(), &dialog->SoundToggle(), &dialog->VibrationToggle(), &dialog->ChatToggle(),
                &dialog->EmojiToggle()};
    }
    // Keep this order the same as in Toggles: index 0 is music in both, index 4 emoji.
    std::vector<bool> Stored() const {
        return {PreferenceManager::GetBgMusicStatus(), PreferenceManager::GetAudioStatus(),
                PreferenceManager::GetVibrationStatus(), PreferenceManager::GetChatStatus(),
                PreferenceManager::GetEmojiStatus()};
    }

    // Declared first and so destroyed last: the folder is removed only after the services that
    // opened their data inside it are gone.
    TempDir dir;
    std::unique_ptr<app::CoreServices> core;
    std::unique_ptr<app::AudioManager> audio;
    SettingsDialogController* dialog = nullptr;
    std::vector<std::string> opened;
};

TEST_F(SettingsDialogTest, EachSwitchIsStoredUnderItsOwnKeyAndSurvivesARestart) {
    PreferenceManager::SetDefaultSetting(EnableStatus::ENABLE);
    // All five start on, so each click below is a switch-off and a change in a neighbouring
    // preference shows.
    for (auto s : {&PreferenceManager::SetBgMusicStatus, &PreferenceManager::SetAudioStatus,
                   &PreferenceManager::SetVibrationStatus, &PreferenceManager::SetChatStatus,
                   &PreferenceManager::SetEmojiStatus})
        s(EnableStatus::ENABLE);
    // Switches go off one by one and stay off. In pass 2 the dialog must open as off, off, on, on,
    // on, and after the click the store must hold off, off, off, on, on.
    for (size_t i = 0; i < 5; ++i) {
        dialog->InitDialog();
        h->Frame();
        std::vector<bool> expected(5, true);
        for (size_t j = 0; j < i; ++j) expected[j] = false;
        for (size_t j = 0; j < 5; ++j) EXPECT_EQ(Toggles()[j]->IsOn(), expected[j]) << "switch " << j;
        // Turn switch i off; only its own key changes.
        ClickNode(*Toggles()[i]);
        expected[i] = false;
        EXPECT_EQ(Stored(), expected) << "after switch " << i;
        dialog->HideDialog();
    }
    // From here the values come from the reopened store, so a preference held only in memory would
    // fail the check.
    ASSERT_NO_FATAL_FAILURE(OpenStore());
    EXPECT_EQ(Stored(), std::vector<bool>(5, false)) << "persisted";
    dialog->InitDialog();
    for (auto* t : Toggles()) EXPECT_FALSE(t->IsOn());
}

TEST_F(SettingsDialogTest, SwitchesShowTheirStateOnTheFrameTheDialogOpens) {
    // On and off alternate, so both looks are checked; all five start from the layout's off.
    const std::vector<bool> state = {true, false, true, false, true};
    const std::vector<decltype(&PreferenceManager::SetBgMusicStatus)> setters = {
        &PreferenceManager::SetBgMusicStatus, &PreferenceManager::SetAudioStatus, &PreferenceManager::SetVibrationStatus,
        &PreferenceManager::SetChatStatus, &PreferenceManager::SetEmojiStatus};
    // The second round inverts each value: state[0] is true, and true != true gives false, so
    // music is stored as off.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first open" : "reopened with every switch flipped");
        for (size_t i = 0; i < 5; ++i)
            setters[i](state[i] != (round == 1) ? EnableStatus::ENABLE : EnableStatus::DISABLE);
        dialog->InitDialog();
        h->Frame();
        // Only one frame has run since opening, so a knob still sliding to its end would be caught
        // here.
        const engine::PixelImage frame = h->RenderFrame();
        for (size_t i = 0; i < 5; ++i) {
            engine::Toggle& t = *Toggles()[i];
            const bool on = state[i] != (round == 1);
            SCOPED_TRACE(t.Name());
            ASSERT_EQ(t.IsOn(), on);
            const engine::Node* knob = t.FindDeep("Knob");
            ASSERT_NE(knob, nullptr);
            // The knob already stands at its end: right of the track's centre when on, left when off.
            const engine::Vec2 end = on ? t.KnobOnPosition() : t.KnobOffPosition();
            // The knob's end positions are offsets from the middle of the track, so both the node
            // and the pixel checks measure from this point.
            const engine::Vec2 centre = t.LocalRect().Center();
            EXPECT_NEAR(t.WorldToLocal(h->CenterOf(*knob)).x - centre.x, end.x, 0.01f);
            // And the picture agrees: the knob is drawn on that side, the track's colour shows on the other.
            const auto pixel = [&](float dx) {
                return PixelAt(frame, h->GetCanvas().CanvasToPixels(t.LocalToWorld({centre.x + dx, centre.y})));
            };
            // The mirrored offset lands on bare track: with the knob at +x, the sample is taken at
            // -x.
            const Rgb track = pixel(-end.x);
            const Rgb knobSide = pixel(end.x);
            const Rgb want = on ? Rgb{0x03, 0x95, 0x43} : Rgb{0xB9, 0xB6, 0xCF};
            // The limits leave a gap on purpose: under 60 tolerates blending and rounding in the
            // track, over 120 demands a clearly different colour at the knob.
            EXPECT_LT(ColourDistance(track, want), 60) << "track shows " << track.Hex();
            EXPECT_GT(ColourDistance(knobSide, want), 120) << "knob side shows " << knobSide.Hex();
        }
        if (const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(h->SaveScreenshot(std::string(keep) + "/settings_switches_" + std::to_string(round) + ".png"));
        }
        // Hiding first makes the next InitDialog a real reopening that has to pick up the flipped
        // values.
        dialog->HideDialog();
    }
}

TEST_F(SettingsDialogTest, MusicStopsBeforeSwitchingOffAndStartsAfterSwitchingOn) {
    PreferenceManager::SetBgMusicStatus(EnableStatus::ENABLE);
    audio->PlayBgMusic();
    ASSERT_TRUE(audio->IsBgMusicPlaying());
    dialog->InitDialog();
    h->Frame();
    // One click must change both the player and the stored preference, and the second click must
    // bring both back.
    ClickNode(dialog->MusicToggle());
    EXPECT_FALSE(audio->IsBgMusicPlaying()) << "stopped while the switch was still on";
    EXPECT_FALSE(PreferenceManager::GetBgMusicStatus());
    ClickNode(dialog->MusicToggle());
    EXPECT_TRUE(PreferenceManager::GetBgMusicStatus());
    EXPECT_TRUE(audio->IsBgMusicPlaying());
}

TEST_F(SettingsDialogTest, HiddenDialogNoLongerWritesAndLinksAreEmptyWithoutAContactRecord) {
    PreferenceManager::SetChatStatus(EnableStatus::ENABLE);
    dialog->InitDialog();
    h->Frame();
    ClickNode(*dialog->FindDeep("BtnPrivacyPolicy"));
    ClickNode(*dialog->FindDeep("BtnContactUs"));
    // Without a contact record each click still reaches the hook, with an empty link, hence two
    // entries and not none.
    EXPECT_EQ(opened, (std::vector<std::string>{"", ""}));
    ClickNode(*dialog->FindDeep("BtnClose"));
    EXPECT_FALSE(dialog->ActiveSelf());
    // The switch is set directly because a hidden dialog cannot be clicked. The preference stays
    // on only if nothing listens to the switch any more.
    dialog->ChatToggle().SetIsOn(false);
    EXPECT_TRUE(PreferenceManager::GetChatStatus()) << "listeners removed on hide";
}

TEST_F(SettingsDialogTest, EveryButtonLabelFitsOnOneLineInsideItsButton) {
    dialog->InitDialog();
    h->Frame();
    // Counts the labels really checked, so the test cannot pass by finding no buttons or only
    // empty texts.
    int labels = 0;
    for (auto* button : dialog->FindAllOfType<engine::Button>()) {
        auto* label = button->FindDeepAs<engine::Text>("Txt");
        if (!label || label->GetText().empty()) continue;
        ++labels;
        EXPECT_EQ(label->LineCount(), 1) << button->Name() << ": \"" << label->GetText() << "\" wraps";
        // Text no wider than its box, and box no wider than the button, together keep the words
        // inside the button.
        EXPECT_LE(label->PreferredSize().x, label->Size().x) << button->Name();
        EXPECT_LE(label->Size().x, button->Size().x) << button->Name();
    }
    EXPECT_GE(labels, 5) << "privacy, terms, contact, change password, logout";
    // PELLINO_SCREENSHOT_DIR keeps a picture of the dialog for a look by eye.
    if (const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(h->SaveScreenshot(std::string(keep) + "/settings_dialog.png"));
    }
}

TEST_F(SettingsDialogTest, LogoutIsOfferedOnlyWhereThereIsALoginToForget) {
    struct Case {
        const char* name;
        const char* scene;
        bool loggedIn;
        // The table stored last. The first lobby row keeps a computer table and still expects
        // Logout, so a leftover table must not decide it in the lobby.
        app::GameType table;
        bool offered;
    };
    const Case cases[] = {
        {"lobby with a saved login", "_Lobby", true, app::GameType::COMPUTER, true},
        {"lobby without a login", "_Lobby", false, app::GameType::NONE, false},
        {"game against the computer", "_Game", true, app::GameType::COMPUTER, false},
        {"pass-and-play game", "_Game", true, app::GameType::LOCAL, false},
        {"computer game started without a login", "_Game", false, app::GameType::COMPUTER, false},
        {"online game", "_Game", true, app::GameType::ONLINE, true},
        {"private game", "_Game", true, app::GameType::PRIVATE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing nullopt clears the login of the row before, so the rows do not depend on their
        // order.
        PreferenceManager::SaveLoginCred(c.loggedIn ? std::optional<app::LoginReqModel>(app::LoginReqModel{
                                                          "9876543210", std::nullopt, "pin", std::nullopt, std::nullopt})
                                                    : std::nullopt);
        app::TableInfoModel table;
        table.gameType = c.table;
        ASSERT_TRUE(PreferenceManager::SetTableInfo(table));
        ASSERT_TRUE(h->Load(c.scene)) << Errors();
        // A new dialog for the scene just loaded; the fixture's own dialog was made in the earlier
        // scene and is not used here.
        auto* shown = h->Scenes().InstantiateAs<SettingsDialogController>("Settings/SettingsDialog", *h->Scenes().SceneRoot());
        ASSERT_NE(shown, nullptr);
        shown->InitDialog();
        h->Frame();
        auto* logout = shown->FindDeep("BtnLogout");
        ASSERT_NE(logout, nullptr);
        EXPECT_EQ(logout->ActiveInHierarchy(), c.offered);
        // The other account action and the links stay, and the panel ends the same distance
        // below its last button either way (no empty Logout row).
        EXPECT_TRUE(shown->FindDeep("BtnChangePassword")->ActiveInHierarchy());
        EXPECT_TRUE(shown->FindDeep("BtnContactUs")->ActiveInHierarchy());
        const engine::Node* panel = shown->FindDeep("Panel");
        const engine::Node* last = c.offered ? logout : shown->FindDeep("BtnChangePassword");
        // Positions count downwards from the panel's middle. For example, a panel 1000 high with a
        // last button 80 high at y 335 gives 500 - (335 + 40) = 125. With Logout hidden the panel
        // must therefore be shorter.
        EXPECT_FLOAT_EQ(panel->Size().y / 2 - (last->Position().y + last->Size().y / 2), 125.0f);
        const engine::Node* title = shown->FindDeep("TitleBar");
        EXPECT_FLOAT_EQ(title->Position().y + panel->Size().y / 2, 65.0f) << "title bar stays on the top edge";
    }
}

}  // namespace
}  // namespace pellino::testing
