// The profile screen, the editor and the country list driven headless (no server): what they
// show for a stored profile, what Save sends, the search and its cancelling, and the referral
// share reaching the clipboard with its toast.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "account/AccountTypes.h"
#include "account/profile/CountryDialogController.h"
#include "account/profile/ItemCountry.h"
#include "account/profile/ItemDefaultPic.h"
#include "account/profile/LedgerDialogController.h"
#include "account/profile/ProfileDialogController.h"
#include "account/profile/ProfileModificationDialogController.h"
#include "app/ApplicationManager.h"
#include "app/CoreServices.h"
#include "app/PreferenceManager.h"
#include "app/dialogs/ExitGameDialogController.h"
#include "app/dialogs/ToastController.h"
#include "engine/resources/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace pellino::testing {
namespace {

using account::CountryDialogController;
using account::ItemCountry;
using account::ProfileDialogController;
using account::ProfileModificationDialogController;
using app::PreferenceManager;

// The profile SetUp stores before the dialog is created. Many expectations repeat its values
// literally (picture 4, country 356, user 42), so a change here has to be carried into them. Tests
// that need another state take a copy, alter it and store that.
app::UserProfileModel Profile() {
    app::UserProfileModel p;
    p.UserId = "42";
    p.UName = "Asha";
    // The stored form has a file extension, while the picture items carry the bare number. The
    // editor is expected to tick the item with Id "4" for this value, and Save turns a chosen "7"
    // back into "7.png".
    p.PPic = "4.png";
    p.CountryId = "356";  // India
    p.RefferalCode = "ASHA42";
    p.Earnings = "120";
    p.Coins = 250;
    p.GWon = "9";
    p.WinR = "45";
    p.TwoPWin = "5";
    p.FourPWin = "3";
    p.PvtTblWin = "1";
    p.userType = app::UserType::Registered;
    return p;
}

// Opens the core services and an application manager around the dialog fixture, stores a profile
// and creates the hidden profile dialog. The editor and the country list are reached through that
// dialog, so a test opens them in that order. The helpers act by clicks and keys where they can,
// as a player would.
class ProfileScreens : public DialogFixture {
protected:
    ProfileScreens() : DialogFixture([](engine::TypeRegistry& r) { account::RegisterAccountTypes(r); }) {}

    // The order matters: the services and the application manager exist before the base fixture
    // starts, and the profile is stored before the dialog is instantiated.
    void SetUp() override {
        std::string error;
        core = app::CoreServices::Open(dir.File("data"), error);
        ASSERT_NE(core, nullptr) << error;
        app::ApplicationManager::Services services;
        // The lambda captures this and reads h only when it is called, so it can be handed over
        // here, ahead of the base SetUp.
        services.hasBuiltInImage = [this](std::string_view path) { return h->Res().HasSprite(path); };
        // Keeps the shared text in a member and reports success, so the referral test can compare
        // it without touching the desktop's clipboard.
        services.setClipboardText = [this](const std::string& text) {
            clipboard = text;
            return true;
        };
        appManager = std::make_unique<app::ApplicationManager>(std::move(services), dir.File("cache"));
        DialogFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would go on with a fixture that is half set up.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PreferenceManager::SetUserProfile(Profile()));
        profile = h->Scenes().InstantiateAs<ProfileDialogController>("Profile/ProfileDialog", *h->Scenes().SceneRoot());
        ASSERT_NE(profile, nullptr) << Errors();
        // Starts hidden, so that each test opens the screen itself through InitDialog after
        // arranging what is stored.
        profile->SetActive(false);
    }
    // The hook is static and outlives the test. The wins test puts a lambda there that refers to a
    // local vector, so it has to be cleared before another test can click a wins button.
    void TearDown() override { ProfileDialogController::OpenGameHistory = nullptr; }

    // A name with a slash, such as "Panel/BtnClose", is looked up as a path from root; a bare name
    // is searched for at depth. Use the path form where a bare name could match more than one
    // node.
    template <class T>
    T& Part(engine::Node& root, std::string_view name) {
        auto* found = name.find('/') != std::string_view::npos ? root.FindAs<T>(name) : root.FindDeepAs<T>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    std::string TextOf(std::string_view name) { return Part<engine::Text>(*profile, name).GetText(); }
    // Does nothing unless the environment variable names a directory, so an ordinary run writes no
    // pictures and the test results do not depend on them.
    void Screenshot(const std::string& name) {
        if (const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(h->SaveScreenshot(std::string(keep) + "/" + name));
        }
    }
    // The template is a ToastController as well and would turn up in the search, so it is left out
    // by its address. What remains are the toasts really shown.
    std::vector<std::string> ToastMessages() {
        std::vector<std::string> out;
        for (auto* t : h->Scenes().PersistentRoot().FindAllOfType<app::ToastController>())
            if (t != &manager->ToastTemplate()) out.push_back(t->Message());
        return out;
    }
    // Opens the country list and waits for its list (read 0.1 s after opening).
    CountryDialogController& OpenCountries() {
        // The editor has to be open already, because the list is opened by a click on the editor's
        // own button.
        auto& editor = profile->Editor();
        auto& countries = editor.Countries();
        ClickNode(Part<engine::Button>(editor, "BtnEditCountry"));
        EXPECT_TRUE(countries.ActiveInHierarchy());
        // Steps past the 0.1 s delay with some margin. Callers read LocalCountries and
        // ShownCountries straight after this, so the list must be filled by then.
        h->Advance(0.15);
        return countries;
    }
    // The click puts the focus into the field, so the typed text lands there, and Enter submits
    // it. The extra frame lets the list take over the result before the caller looks at the rows.
    void Search(CountryDialogController& countries, const std::string& text) {
        auto& field = Part<engine::InputField>(countries, "InputFieldSearch");
        ClickNode(field);
        h->TypeText(text);
        h->PressKey(engine::Key::Enter);
        h->Frame();
    }

    // Declared ahead of core and appManager, so it is destroyed after them: both were given paths
    // inside this directory.
    TempDir dir;
    std::unique_ptr<app::CoreServices> core;
    std::unique_ptr<app::ApplicationManager> appManager;
    // Points into the scene the dialog was instantiated in. Nothing in the fixture deletes it.
    ProfileDialogController* profile = nullptr;
    std::string clipboard;
};

TEST_F(ProfileScreens, ShowsTheStoredProfileWithItsFlagPictureAndWinRate) {
    profile->InitDialog();
    h->Advance(0.5);
    EXPECT_EQ(TextOf("TxtUsername"), "Asha");
    EXPECT_EQ(TextOf("TxtReferralCode"), "ASHA42");
    EXPECT_EQ(TextOf("TxtTotalEarnings"), "120");
    EXPECT_EQ(TextOf("TxtCurrentCoinBalance"), "250");
    EXPECT_EQ(TextOf("TxtPlayerId"), "42");
    EXPECT_EQ(TextOf("TxtGamesWon"), "9");
    EXPECT_EQ(TextOf("TxtWinRate"), "45%");
    EXPECT_EQ(TextOf("TxtTwoPlayersWin"), "5");
    EXPECT_EQ(TextOf("TxtFourPlayersWin"), "3");
    EXPECT_EQ(TextOf("TxtPrivateTableWins"), "1");
    ASSERT_NE(Part<engine::Image>(*profile, "ImgFlag").GetSprite(), nullptr);
    // The numeric country id is resolved through the country list to a flag sprite named by the
    // two-letter code: 356 gives IN.
    EXPECT_EQ(Part<engine::Image>(*profile, "ImgFlag").GetSprite()->Path(), "Flags/IN");
    ASSERT_NE(Part<engine::Image>(*profile, "ImgProfilePic").GetSprite(), nullptr);
    // The extension is dropped to find the built-in sprite. The path is compared exactly and
    // begins in lower case here, while the editor's items report "Default/User/".
    EXPECT_EQ(Part<engine::Image>(*profile, "ImgProfilePic").GetSprite()->Path(), "default/User/4");
    Screenshot("profile.png");

    // The server sends the sign with the number; the screen shows it once.
    struct Case {
        // A value without the sign gains one, and a value that has it stays as it is, so "45%"
        // must not become "45%%".
        app::NullableString stored;
        const char* shown;
    } cases[] = {{"45", "45%"}, {"45%", "45%"}, {"0%", "0%"}, {"100", "100%"}};
    for (const auto& c : cases) EXPECT_EQ(ProfileDialogController::WinRateText(c.stored), c.shown) << *c.stored;

    // No country, or one the list does not know: no flag at all rather than a blank plate.
    for (const app::NullableString& id : {app::NullableString("9999"), app::NullableString()}) {
        // The same dialog instance is opened again for both values. The flag was visible from the
        // run above, so InitDialog has to switch it off and not merely leave it alone.
        auto p = Profile();
        p.CountryId = id;
        ASSERT_TRUE(PreferenceManager::SetUserProfile(p));
        profile->InitDialog();
        EXPECT_FALSE(Part<engine::Image>(*profile, "ImgFlag").ActiveSelf()) << id.value_or("null");
    }
    // The way back: after the two passes that hid the flag, a known country has to switch it on
    // again in the same dialog.
    auto p = Profile();
    ASSERT_TRUE(PreferenceManager::SetUserProfile(p));
    profile->InitDialog();
    EXPECT_TRUE(Part<engine::Image>(*profile, "ImgFlag").ActiveSelf());
}

TEST_F(ProfileScreens, EditorTicksTheStoredBuiltInPictureAndRemembersANewChoice) {
    profile->InitDialog();
    h->Frame();
    ClickNode(Part<engine::Button>(*profile, "BtnEditProfile"));
    h->Advance(0.5);
    auto& editor = profile->Editor();
    ASSERT_TRUE(editor.ActiveInHierarchy());
    ASSERT_EQ(editor.Items().size(), 8u);
    for (auto* item : editor.Items()) {
        ASSERT_NE(item->GetToggle(), nullptr);
        // The comparison covers both directions: item "4" must be on and the seven others off.
        EXPECT_EQ(item->GetToggle()->IsOn(), item->Data().Id == "4") << "picture " << *item->Data().Id;
        EXPECT_EQ(item->Picture()->GetSprite()->Path(), "Default/User/" + *item->Data().Id);
    }
    EXPECT_EQ(Part<engine::InputField>(editor, "InputFieldUsername").GetText(), "Asha");
    EXPECT_EQ(Part<engine::InputField>(editor, "InputFieldCountry").GetText(), "India");
    Screenshot("profile_editor.png");

    // Ticking picture 2 moves the tick and is what Save will send.
    ClickNode(*editor.Items()[1]->GetToggle());
    // The items are in id order starting at 1, so index 1 is picture 2 and index 3 is picture 4,
    // the stored one that loses its tick.
    EXPECT_TRUE(editor.Items()[1]->GetToggle()->IsOn());
    EXPECT_FALSE(editor.Items()[3]->GetToggle()->IsOn());
    // The choice is held as the bare id; the extension is added only when the request is built.
    EXPECT_EQ(editor.ChosenPicture(), "2");
    // The badge is a node of its own beside the toggle's state, so what the player sees is checked
    // apart from what the toggle says.
    EXPECT_TRUE(editor.Items()[1]->FindDeep("Badge")->ActiveSelf());
    EXPECT_FALSE(editor.Items()[3]->FindDeep("Badge")->ActiveSelf()) << "the tick moved";
    // Closing and coming back keeps the choice; the ticks show the stored picture again.
    ClickNode(Part<engine::Button>(editor, "Panel/BtnClose"));
    EXPECT_FALSE(editor.ActiveInHierarchy());
    // Reopens the editor directly, without the button on the profile screen. The choice from
    // before the close must survive this, although nothing was saved.
    editor.InitDialog();
    h->Frame();
    EXPECT_EQ(editor.ChosenPicture(), "2");
    EXPECT_EQ(editor.Items().size(), 8u) << "the previous items are replaced, not added to";
}

TEST_F(ProfileScreens, SaveSendsTheTrimmedNameTheNamedCountryAndTheChosenPicture) {
    const auto countries = account::CountryList::ReadBuiltIn();
    ASSERT_FALSE(countries.empty());
    const auto stored = Profile();
    // Each row is one call: the typed name, the typed country and the picked picture, then the
    // three values expected in the request. Only outer blanks are cut, so the one between two
    // words stays. "Indonesia" is looked up by name and gives 360, while "Atlantis" is not found
    // and leaves the stored 356.
    struct Case {
        const char* what;
        std::string name, country;
        // Without a value the player picked nothing, and the stored picture is sent unchanged.
        std::optional<std::string> picture;
        std::string wantName, wantCountry, wantPicture;
    } cases[] = {
        {"empty name keeps the stored one", "", "India", std::nullopt, "Asha", "356", "4.png"},
        {"blank name keeps the stored one", "   ", "India", std::nullopt, "Asha", "356", "4.png"},
        {"blanks around a name are cut", "  Ravi Kumar \t", "India", std::nullopt, "Ravi Kumar", "356", "4.png"},
        {"a country by its name", "Asha", "Indonesia", std::nullopt, "Asha", "360", "4.png"},
        {"a text naming no country keeps the stored one", "Asha", "Atlantis", std::nullopt, "Asha", "356", "4.png"},
        {"a chosen picture is sent as the stored form", "Asha", "India", std::string("7"), "Asha", "356", "7.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // BuildRequest gets everything as arguments and is called on the class, so no dialog has
        // to be open for these cases.
        auto r = ProfileModificationDialogController::BuildRequest(stored, c.name, c.country, countries, c.picture);
        EXPECT_EQ(r.UserId, "42");
        EXPECT_EQ(r.UName, c.wantName);
        EXPECT_EQ(r.CountryId, c.wantCountry);
        EXPECT_EQ(r.PPic, c.wantPicture);
    }
}

TEST_F(ProfileScreens, SearchShowsNamesStartingWithTheTextAndCancelShowsAllWithTheUsersCountry) {
    profile->InitDialog();
    h->Frame();
    profile->Editor().InitDialog();
    h->Frame();
    auto& countries = OpenCountries();
    // Remembered so that the list after cancelling can be compared with the full one from before
    // the search.
    const size_t all = countries.LocalCountries().size();
    // A lower bound rather than an exact count, so the built-in list can gain or lose an entry
    // without breaking the test.
    ASSERT_GT(all, 200u);
    ASSERT_EQ(countries.ShownCountries().size(), all);
    auto& cancel = Part<engine::Button>(countries, "BtnCancelSearch");
    EXPECT_FALSE(cancel.ActiveSelf());

    // The match is on the start of the name only: names such as China or Finland contain these
    // letters further in and must not appear.
    Search(countries, "in");
    std::vector<std::string> names;
    for (const auto& c : countries.ShownCountries()) names.push_back(*c.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"India", "Indonesia"}));
    EXPECT_TRUE(cancel.ActiveSelf());
    // The rows on screen are those two, India ticked.
    auto rows = countries.List().VisibleRows();
    ASSERT_EQ(rows.size(), 2u);
    // Each visible row is a pair whose first member is the row's node, which is cast to the
    // country item to reach its parts.
    auto* india = dynamic_cast<ItemCountry*>(rows[0].first);
    ASSERT_NE(india, nullptr);
    EXPECT_EQ(india->Name()->GetText(), "India");
    EXPECT_EQ(india->Flag()->GetSprite()->Path(), "Flags/IN");
    // "radio_button" is the ticked picture and "radio_button_bg" the empty one. India is ticked
    // because the stored profile names it, not because it was clicked.
    EXPECT_EQ(india->Check()->GetSprite()->Path(), "radio_button");
    EXPECT_EQ(dynamic_cast<ItemCountry*>(rows[1].first)->Check()->GetSprite()->Path(), "radio_button_bg");
    Screenshot("country_search.png");

    // Case is ignored both ways, also for letters beyond ASCII.
    EXPECT_EQ(account::CountryList::StartingWith(countries.LocalCountries(), "ÅLAND").size(), 1u);
    EXPECT_EQ(account::CountryList::StartingWith(countries.LocalCountries(), "INDIA").size(), 1u);

    // Cancelling has to undo everything the search did: the button hides, the field empties and
    // the full list returns.
    ClickNode(cancel);
    EXPECT_FALSE(cancel.ActiveSelf());
    EXPECT_EQ(Part<engine::InputField>(countries, "InputFieldSearch").GetText(), "");
    ASSERT_EQ(countries.ShownCountries().size(), all);
    // Counting the ticks catches a second ticked entry as well as a missing one; the id check
    // alone would pass with none.
    int ticked = 0;
    for (const auto& c : countries.ShownCountries()) {
        if (!c.Selected()) continue;
        ++ticked;
        EXPECT_EQ(*c.Id, "356");
    }
    EXPECT_EQ(ticked, 1);
}

TEST_F(ProfileScreens, ChoosingARowTicksOnlyItInTheShownAndTheWholeList) {
    profile->InitDialog();
    h->Frame();
    profile->Editor().InitDialog();
    h->Frame();
    auto& countries = OpenCountries();
    Search(countries, "ger");
    auto rows = countries.List().VisibleRows();
    ASSERT_EQ(rows.size(), 1u);
    auto* germany = dynamic_cast<ItemCountry*>(rows[0].first);
    ASSERT_NE(germany, nullptr);
    ClickNode(Part<engine::Button>(*germany, "BtnRow"));
    // The choice is kept as the country's id, 276 for Germany, and not as its row, whose index
    // changes with each search.
    EXPECT_EQ(countries.UpdatedCountry(), "276");
    EXPECT_EQ(germany->Check()->GetSprite()->Path(), "radio_button");
    // Walks the whole list, not the filtered one: India was ticked on opening and is out of sight
    // during the search, yet its tick has to go too.
    for (const auto& c : countries.LocalCountries()) EXPECT_EQ(c.Selected(), *c.Id == "276") << *c.Name;
}

TEST_F(ProfileScreens, ReferralCodeSharesTheInvitationToTheClipboardWithAToast) {
    profile->InitDialog();
    h->Frame();
    ClickNode(Part<engine::Button>(*profile, "BtnReferralCode"));
    // Compared character by character, including the blank before the last line break. The code at
    // the end comes from the stored profile.
    EXPECT_EQ(clipboard,
              "Please use my Referral Code for registration in Pellino & earn extra Fun chips!\nDownload Link: "
              "https://play.google.com/store/apps/details?id=com.pellino.ludo \nReferral Code: ASHA42");
    // Exactly one toast is expected, so a share that announces itself twice fails here.
    EXPECT_EQ(ToastMessages(), (std::vector<std::string>{"Copied to the clipboard: paste it to share!"}));
}

TEST_F(ProfileScreens, EscapeClosesTheTopmostProfileDialogFirst) {
    profile->InitDialog();
    h->Frame();
    profile->Editor().InitDialog();
    h->Frame();
    auto& countries = OpenCountries();
    ASSERT_TRUE(countries.ActiveInHierarchy());
    // Three dialogs are open on top of each other. Each press may close one only, so the ones
    // beneath are checked to be still open after it.
    h->PressKey(engine::Key::Escape);
    EXPECT_FALSE(countries.ActiveInHierarchy());
    EXPECT_TRUE(profile->Editor().ActiveInHierarchy());
    h->PressKey(engine::Key::Escape);
    EXPECT_FALSE(profile->Editor().ActiveInHierarchy());
    EXPECT_TRUE(profile->ActiveInHierarchy());
    h->PressKey(engine::Key::Escape);
    EXPECT_FALSE(profile->ActiveInHierarchy());
    // With every profile dialog closed the key is the lobby's again (the exit question).
    h->PressKey(engine::Key::Escape);
    EXPECT_TRUE(manager->ExitGameDialog().ActiveInHierarchy());
}

TEST_F(ProfileScreens, WinsButtonsCallTheGameHistoryHookWithTheirKind) {
    std::vector<app::GameWinType> opened;
    // The lambda writes into the local vector; TearDown removes it from the static hook
    // afterwards.
    ProfileDialogController::OpenGameHistory = [&](app::GameWinType t) { opened.push_back(t); };
    profile->InitDialog();
    h->Frame();
    for (const char* b : {"BtnTwoPlayersWin", "BtnFourPlayersWin", "BtnPrivateTableWins"}) ClickNode(Part<engine::Button>(*profile, b));
    // The order of the clicks is the order of the expected kinds, so two buttons wired the wrong
    // way round fail as well.
    EXPECT_EQ(opened, (std::vector<app::GameWinType>{app::GameWinType::TWO_PLAYER, app::GameWinType::FOUR_PLAYER,
                                                      app::GameWinType::PRIVATE}));
    // Hidden, the screen answers nothing.
    ClickNode(Part<engine::Button>(*profile, "Panel/BtnClose"));
    EXPECT_FALSE(profile->ActiveInHierarchy());
}

TEST_F(ProfileScreens, LedgerReplyIsReadAndARefusalShowsTheServersReason) {
    std::string reason;
    auto page = account::LedgerDialogController::ParseReply(
        R"({"Status":true,"Data":{"Name":"Asha","Coins":12.5,"FunCoins":100,"Rows":[)"
        R"({"At":"2026-12-24 10:00","Balance":"Fun chips","Amount":100,"After":100,"What":"welcome","Reference":""}]}})",
        reason);
    // The reply is only read further when parsing gave a page; otherwise the reason says why.
    ASSERT_TRUE(page) << reason;
    EXPECT_EQ(page->Name, "Asha");
    ASSERT_EQ(page->Rows.size(), 1u);
    EXPECT_EQ(page->Rows[0].What, "welcome");
    EXPECT_DOUBLE_EQ(page->Rows[0].Amount, 100);
    // A well-formed reply with a false Status gives no page, and its Message is handed out through
    // reason.
    EXPECT_FALSE(account::LedgerDialogController::ParseReply(R"({"Status":false,"Message":"Please open your ledger from the game."})",
                                                             reason));
    EXPECT_EQ(reason, "Please open your ledger from the game.");
    // A body that is not JSON, such as an error page, also ends as an empty result. What reason
    // holds then is left open.
    EXPECT_FALSE(account::LedgerDialogController::ParseReply("<html>", reason));
    // The base address already ends in a slash, and the result must not contain a second one.
    EXPECT_EQ(ProfileDialogController::LedgerUrl("http://127.0.0.1:5000/", "42"), "http://127.0.0.1:5000/user/ledger/?userid=42");
}

}  // namespace
}  // namespace pellino::testing
