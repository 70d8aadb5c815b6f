// The profile screens against a real pellino-server on loopback, driven through the screens:
// a country chosen in the list and confirmed, a name saved in the editor, a picture uploaded
// through the in-app chooser, and the ledger view fetched on the client's own session.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "account/AccountTypes.h"
#include "account/profile/CountryDialogController.h"
#include "account/profile/ImagePicker.h"
#include "account/profile/ImagePickerDialogController.h"
#include "account/profile/ItemCountry.h"
#include "account/profile/LedgerDialogController.h"
#include "account/profile/ProfileDialogController.h"
#include "account/profile/ProfileModificationDialogController.h"
#include "app/ApplicationManager.h"
#include "app/Config.h"
#include "app/CoreServices.h"
#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/Scheduler.h"
#include "engine/resources/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollList.h"
#include "net/OnlineServices.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/picker/PictureFile.h"

namespace pellino::testing {
namespace {

using account::LedgerDialogController;
using account::ProfileDialogController;
using app::PreferenceManager;

// Drives the profile screens by clicks against a server process on loopback and checks both the
// screens and the stored profile. SetUp starts the server, builds the client's services, registers
// a guest and opens the profile dialog; the order matters, as each step uses the ones before it.
// Requests finish asynchronously, so tests click, then call RunUntil, which alternates network
// time and client frames until the awaited state appears. Static hooks replace the folder lookup,
// desktop programs and ledger fetch, and TearDown clears them. The UI class here stands in for the
// client's loaders, dialogs and scene changes, and keeps only toasts.
class NoUi : public net::INetUi {
public:
    void ShowLoader(const std::string&) override {}
    void HideLoader() override {}
    void ShowDataLoader() override {}
    void HideDataLoader() override {}
    void ShowToast(const std::string& text) override { toasts.push_back(text); }
    void ShowInfoDialog(const std::string&, const std::string&, const std::string&, const std::string&,
                        std::function<void()>) override {}
    void LoadScene(const std::string&) override {}
    std::string ActiveScene() const override { return "_Lobby"; }
    std::vector<std::string> toasts;
};

class ProfileAgainstServer : public DialogFixture {
protected:
    // The account types must be registered before the profile dialog can be instantiated with its
    // own controller classes.
    ProfileAgainstServer() : DialogFixture([](engine::TypeRegistry& r) { account::RegisterAccountTypes(r); }) {}

    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Error();
        std::string error;
        core = app::CoreServices::Open(dir.File("data"), error);
        ASSERT_NE(core, nullptr) << error;
        app::ApplicationManager::Services services;
        // Reads h when it is called, not when it is created, so it may be set up ahead of the base
        // fixture's SetUp.
        services.hasBuiltInImage = [this](std::string_view path) { return h->Res().HasSprite(path); };
        appManager = std::make_unique<app::ApplicationManager>(std::move(services), dir.File("cache"));
        DialogFixture::SetUp();
        // A fatal assertion inside the base SetUp only returns from that function. Without this
        // test the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;

        app::Config::Values v;
        v.RoomServer = "http://" + server.Address();
        // The loopback address above uses http, not https, so plain HTTP has to be allowed
        // explicitly.
        v.AllowPlainHttp = true;
        // Client and server must share the same key, so it is taken from the server's own
        // constant.
        v.PayloadKey = ServerProcess::Key;
        v.ControlPanel = "http://" + server.Address();
        config = std::make_unique<app::Config>(v);
        net::OnlineServices::Options o;
        // The same scheduler instance serves the whole process; the services are given a plain
        // pointer to it and to ui, and own neither.
        o.scheduler = &engine::Scheduler::Instance();
        o.ui = &ui;
        o.isReachable = [] { return true; };
        o.identity.deviceId = [] { return std::string("profile-device-01"); };
        o.identity.ipAddress = [] { return app::NullableString("127.0.0.1"); };
        online = net::OnlineServices::Create(*config, o, error);
        ASSERT_TRUE(online) << error;
        // The hook holds a plain pointer to the HTTP client inside online, so it may be used only
        // while online exists; TearDown clears it before releasing the services.
        LedgerDialogController::HttpGet = [http = online->http.get()](const std::string& url, const platform::http::Fields& headers,
                                                                       std::function<void(std::optional<std::string>, int, std::string)> done) {
            platform::http::HttpRequest r;
            r.url = url;
            r.headers = headers;
            http->Send(std::move(r), [done = std::move(done)](platform::http::HttpResponse res) {
                // The first argument is the error: nullopt on success, otherwise a description.
                // Status and body are passed on in both cases.
                done(res.Ok() ? std::nullopt : std::optional<std::string>(res.Describe()), res.status, std::move(res.body));
            });
        };

        // A guest account of this device, announced, with the server's contact record.
        bool connected = false;
        online->server->Connect([&] { connected = true; }, [](std::string) {});
        // Connect only starts the work, so registration has to wait until its callback has run.
        ASSERT_TRUE(RunUntil([&] { return connected; }));
        net::RegisterReqModel r;
        // The same id as the identity given to the services above, so the account belongs to this
        // device.
        r.MobNo = "profile-device-01";
        r.UName = "Guest";
        r.PIN = "guest-credential-0123456789abcdef";
        r.DeviceId = "profile-device-01";
        r.RegType = app::RegType::GUEST;
        std::optional<app::UserProfileModel> me;
        online->rpc->RegisterUser(r, [&](const app::UserProfileModel& p) { me = p; });
        ASSERT_TRUE(RunUntil([&] { return me.has_value(); }));
        // Kept as the id the server assigned; the upload and ledger tests build their expected
        // addresses from it.
        userId = *me->UserId;
        // The record brings the BaseUrl from which ledger addresses are built, so it has to be
        // there before a test opens the ledger.
        online->rpc->GetContactUsData();
        ASSERT_TRUE(RunUntil([] { return PreferenceManager::GetContactUsData().BaseUrl.has_value(); }));

        profile = h->Scenes().InstantiateAs<ProfileDialogController>("Profile/ProfileDialog", *h->Scenes().SceneRoot());
        ASSERT_NE(profile, nullptr) << Errors();
        // Hidden first, so that the screen is shown by InitDialog, the way the upload test reopens
        // it later.
        profile->SetActive(false);
        profile->InitDialog();
        h->Frame();
    }
    // The hooks are static and would outlive this fixture, keeping pointers and folders of a
    // finished test. They are cleared first, then the dialog is hidden, and the services go last.
    void TearDown() override {
        LedgerDialogController::HttpGet = nullptr;
        account::ImagePickerDialogController::Folder = nullptr;
        account::ImagePicker::DesktopPrograms.clear();
        // Null when SetUp stopped before creating the dialog, since TearDown runs in that case
        // too.
        if (profile) profile->HideDialog();
        online.reset();
    }

    // Frames of the client (virtual time) and the network until done; the wall clock only limits.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before each round, so one that already holds costs no frame. On
        // a timeout the result is false, and the caller's ASSERT_TRUE ends the test.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            network.RunFor(0.005);
            h->Frame();
        }
        return true;
    }
    template <class T>
    T& Part(engine::Node& root, std::string_view name) {
        // A name with a slash is taken as a path from root; a bare name such as BtnSave is
        // searched for at any depth.
        auto* found = name.find('/') != std::string_view::npos ? root.FindAs<T>(name) : root.FindDeepAs<T>(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    void Screenshot(const std::string& name) {
        // Pictures are saved only when the variable names a folder; otherwise the call does
        // nothing and the test is unaffected.
        if (const char* keep = std::getenv("PELLINO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(h->SaveScreenshot(std::string(keep) + "/" + name));
        }
    }
    // With no stored profile this gives an empty one, so waiting conditions simply stay false
    // until a reply has been saved.
    app::UserProfileModel Stored() { return PreferenceManager::GetUserProfile().value_or(app::UserProfileModel{}); }

    // Declared first and therefore destroyed last of these members, so the server is still running
    // while the client parts are taken down.
    ServerProcess server;
    platform::http::NetworkService network;  // before the online services, which then use it
    TempDir dir;
    std::unique_ptr<app::CoreServices> core;
    std::unique_ptr<app::ApplicationManager> appManager;
    // The services keep a pointer to it, so it is declared before online and outlives it.
    NoUi ui;
    std::unique_ptr<app::Config> config;
    std::unique_ptr<net::OnlineServices> online;
    ProfileDialogController* profile = nullptr;
    std::string userId;
};

TEST_F(ProfileAgainstServer, AChosenCountryIsSentOnConfirmAndTheScreenFollowsTheReply) {
    auto& editor = profile->Editor();
    ClickNode(Part<engine::Button>(*profile, "BtnEditProfile"));
    h->Frame();
    auto& countries = editor.Countries();
    ClickNode(Part<engine::Button>(editor, "BtnEditCountry"));
    h->Advance(0.15);
    ClickNode(Part<engine::InputField>(countries, "InputFieldSearch"));
    // Names such as Algeria and Niger also contain these letters, so the single row expected below
    // means that names are matched from their start.
    h->TypeText("ger");
    h->PressKey(engine::Key::Enter);
    h->Frame();
    auto rows = countries.List().VisibleRows();
    ASSERT_EQ(rows.size(), 1u);
    ClickNode(Part<engine::Button>(*rows[0].first, "BtnRow"));
    ClickNode(Part<engine::Button>(countries, "BtnConfirm"));
    // The list closes on the click itself; the stored country changes only later, with the
    // server's reply.
    EXPECT_FALSE(countries.ActiveInHierarchy());
    // 276 is Germany's id in the country list, which the flag DE and the name in the editor
    // confirm below.
    ASSERT_TRUE(RunUntil([&] { return Stored().CountryId == "276"; }));
    h->Frame();
    // The reply refreshed the profile screen and closed the editor.
    EXPECT_EQ(Part<engine::Image>(*profile, "ImgFlag").GetSprite()->Path(), "Flags/DE");
    EXPECT_FALSE(editor.ActiveInHierarchy());
    EXPECT_TRUE(profile->ActiveInHierarchy());

    // Saving a name with blanks around it: the server gets it without them.
    ClickNode(Part<engine::Button>(*profile, "BtnEditProfile"));
    h->Frame();
    auto& name = Part<engine::InputField>(editor, "InputFieldUsername");
    // The profile stores only the id; the editor turns 276 back into the name.
    EXPECT_EQ(Part<engine::InputField>(editor, "InputFieldCountry").GetText(), "Germany");
    name.SetText("  Ravi  ");
    ClickNode(Part<engine::Button>(editor, "BtnSave"));
    EXPECT_FALSE(editor.ActiveInHierarchy()) << "Save closes at once";
    ASSERT_TRUE(RunUntil([&] { return Stored().UName == "Ravi"; }));
    // Saving a name must leave the country chosen earlier as it was.
    EXPECT_EQ(Stored().CountryId, "276");
    h->Frame();
    EXPECT_EQ(Part<engine::Text>(*profile, "TxtUsername").GetText(), "Ravi");
}

TEST_F(ProfileAgainstServer, APictureFromTheInAppChooserIsUploadedAndItsAddressStored) {
    const std::string pictures = dir.File("Pictures");
    std::filesystem::create_directories(pictures);
    // One even tone is enough, because only the size is checked later. 1600 by 1200 is larger than
    // what the server keeps, so scaling has to happen.
    platform::picker::RgbaPicture photo{1600, 1200, std::vector<std::uint8_t>(1600u * 1200u * 4, 200)};
    auto jpeg = platform::picker::PictureFile::EncodeJpeg(photo);
    ASSERT_TRUE(jpeg);
    std::ofstream(pictures + "/holiday.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
    // The folder name is captured by copy, so the static hook does not depend on this function's
    // local variable.
    account::ImagePickerDialogController::Folder = [pictures] { return std::optional<std::string>(pictures); };

    std::string announced;
    // The callback writes to a local variable, so it is unsubscribed by its token once the address
    // has arrived.
    auto token = online->rpc->EventDelegateProfilePicUpdated.Subscribe([&](const std::string& url) { announced = url; });
    auto& editor = profile->Editor();
    ClickNode(Part<engine::Button>(*profile, "BtnEditProfile"));
    h->Frame();
    ClickNode(Part<engine::Button>(editor, "BtnUploadPicture"));
    h->Frame();
    auto& chooser = Part<account::ImagePickerDialogController>(editor, "ImagePickerDialog");
    ASSERT_TRUE(chooser.ActiveInHierarchy());
    ASSERT_EQ(chooser.Files(), (std::vector<std::string>{pictures + "/holiday.jpg"}));
    auto rows = chooser.List().VisibleRows();
    ASSERT_EQ(rows.size(), 1u);
    h->Advance(0.5);
    Screenshot("picture_chooser.png");
    ClickNode(Part<engine::Button>(*rows[0].first, "BtnRow"));
    // The chooser closes as soon as a row is picked, before the upload has finished.
    EXPECT_FALSE(chooser.ActiveInHierarchy());
    ASSERT_TRUE(RunUntil([&] { return !announced.empty(); }));
    online->rpc->EventDelegateProfilePicUpdated.Unsubscribe(token);

    const std::string prefix = "http://" + server.Address() + "/uploads/profile/u" + userId + "-";
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // What follows the dash is left open.
    EXPECT_EQ(announced.rfind(prefix, 0), 0u) << announced;
    EXPECT_EQ(Stored().PPic, announced);
    // A finished upload closes both the editor and the profile screen, which is why the second
    // part below has to open them again.
    EXPECT_FALSE(editor.ActiveInHierarchy());
    EXPECT_FALSE(profile->ActiveInHierarchy());

    // What the server keeps is the picture scaled to 480 pixels high, as JPEG.
    platform::http::HttpClient http(network);
    std::optional<platform::http::HttpResponse> got;
    http.Get(announced, [&](platform::http::HttpResponse r) { got = std::move(r); });
    ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got->Ok()) << got->Describe();
    std::string error;
    // The limit of 4096 is far above the expected size, so Decode does not shrink the picture and
    // the sizes below are the server's own.
    auto stored = platform::picker::PictureFile::Decode(std::vector<std::uint8_t>(got->body.begin(), got->body.end()), 4096, error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(static_cast<unsigned char>(got->body[0]), 0xFF);
    EXPECT_EQ(stored->height, 480);
    // 1200 to 480 is a factor of 0.4, and 1600 times 0.4 is 640, so the shape is kept.
    EXPECT_EQ(stored->width, 640);

    // Where the desktop has a file chooser, that one is asked (here a stand-in program that
    // answers with the same photo) and the in-app chooser stays closed.
    const std::string script = dir.File("chooser.sh");
    // The script ends with printf's status, which is 0 on success, so the chooser takes the
    // printed path as a pick.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' '" << pictures << "/holiday.jpg'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* display = std::getenv("DISPLAY");
    // Copied before the variable is changed, because getenv's pointer may not survive setenv.
    const std::string savedDisplay = display ? display : "";
    // A chooser is looked for only where there is a display. The script draws nothing, so no
    // display has to answer at :99.
    setenv("DISPLAY", ":99", 1);
    account::ImagePicker::DesktopPrograms = {{script, platform::picker::DesktopFileChooser::Kind::Zenity}};
    const std::string first = announced;
    // The wait below ends when this is no longer empty, so the first address has to be moved
    // aside.
    announced.clear();
    token = online->rpc->EventDelegateProfilePicUpdated.Subscribe([&](const std::string& url) { announced = url; });
    profile->InitDialog();
    h->Frame();
    ClickNode(Part<engine::Button>(*profile, "BtnEditProfile"));
    h->Frame();
    ClickNode(Part<engine::Button>(editor, "BtnUploadPicture"));
    // Checked right after the click, while the program's answer has not yet been handled.
    EXPECT_TRUE(editor.Picker().DesktopChooserOpen());
    EXPECT_FALSE(chooser.ActiveInHierarchy());
    // The result is kept instead of asserted at once: a failing ASSERT would return before the
    // program list, the display and the subscription are put back.
    const bool uploaded = RunUntil([&] { return !announced.empty(); });
    account::ImagePicker::DesktopPrograms.clear();
    if (display) setenv("DISPLAY", savedDisplay.c_str(), 1); else unsetenv("DISPLAY");
    online->rpc->EventDelegateProfilePicUpdated.Unsubscribe(token);
    ASSERT_TRUE(uploaded);
    EXPECT_NE(announced, first) << "a second upload is a new picture";
    EXPECT_EQ(Stored().PPic, announced);
}

TEST_F(ProfileAgainstServer, TheLedgerViewShowsTheUsersRowsAndAnotherUsersIsRefused) {
    ClickNode(Part<engine::Button>(*profile, "BtnCurrentCoinBalance"));
    auto& ledger = profile->Ledger();
    ASSERT_TRUE(ledger.ActiveInHierarchy());
    // The fetch is asynchronous, so the view opens in its loading state and gets its rows later.
    EXPECT_TRUE(ledger.Loading());
    ASSERT_TRUE(RunUntil([&] { return !ledger.Loading(); }));
    // A page exists only after a successful fetch; otherwise StatusText says why.
    ASSERT_TRUE(ledger.Page()) << ledger.StatusText();
    ASSERT_FALSE(ledger.Page()->Rows.empty()) << "a new account has its welcome chips";
    h->Frame();
    // A new account has few enough rows for all of them to be visible at once.
    EXPECT_EQ(ledger.List().VisibleRows().size(), ledger.Page()->Rows.size());
    // Asks for the label's own switch, so a hidden parent could not make this pass.
    EXPECT_FALSE(Part<engine::Text>(ledger, "TxtStatus").ActiveSelf());
    h->Advance(0.5);
    Screenshot("ledger.png");

    // Appending a digit gives a different id, for example 12 becomes 120, while the request still
    // goes out on the first user's session.
    const std::string other = ProfileDialogController::LedgerUrl(*PreferenceManager::GetContactUsData().BaseUrl, userId + "0");
    ledger.InitDialog(other, "Ledger");
    // This works because InitDialog sets Loading again before it returns; otherwise the wait would
    // end at once.
    ASSERT_TRUE(RunUntil([&] { return !ledger.Loading(); }));
    // The page from the first fetch must be gone too, so that a refusal does not leave old rows
    // behind.
    EXPECT_FALSE(ledger.Page());
    EXPECT_EQ(ledger.StatusText(), "Please open your ledger from the game.");
}

}  // namespace
}  // namespace pellino::testing
