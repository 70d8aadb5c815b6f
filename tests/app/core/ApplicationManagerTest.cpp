/*
 * Checks the static validators, picture paths and scaling of ApplicationManager, then the
 * behaviour of a live manager. The live tests share a fixture that builds the manager over a
 * temporary folder and gives it function services that record calls or answer from test variables.
 * A picture request waits in the fake web client until the test calls Complete, which runs the
 * manager's handler inside that call, so results can be checked on the next line. Tests that need
 * other services drop the fixture's manager first and then build their own.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

#include <filesystem>

#include "support/TempDir.h"
#include "app/ApplicationManager.h"
#include "app/Constant.h"
#include "platform/device/Device.h"

using namespace pellino::app;

TEST(Validators, Password) {
    // Lengths 8 and 14 pass while 6 and 15 fail, and a letter and a digit are both needed. A space
    // is accepted but a line feed is not. The last literal is split in two because a hex escape
    // takes in every hex digit after it, so "\x86" would otherwise swallow the "abc1234" that
    // follows.
    struct Case { const char* text; bool ok; } cases[] = {
        {"abcd1234", true},        {"ABCDEFG1", true},        {"a1b2c3d4e5f6g7", true},   // 14
        {"abcdefgh", false},       {"12345678", false},       {"abc123", false},          // 6
        {"a1b2c3d4e5f6g7h", false},  // 15
        {"abc 1234", true},        {"abc\n1234", false},      {"", false},
        {"\xE0\xA4\x85\xE0\xA4\x86" "abc1234", true},  // 9 characters, more bytes
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationManager::IsValidPassword(c.text), c.ok) << c.text;
}

TEST(Validators, Email) {
    // The refused rows each break one rule: a dot may not start, end or double in the part before
    // the @, and the domain needs a dot, no empty label, no hyphen at the edge of a label and no
    // underscore.
    struct Case { const char* text; bool ok; } cases[] = {
        {"ravi@example.com", true},          {"Ravi.Kumar@Example.CO.in", true},
        {"a!#$%&'*+/=?^_`{|}~-@x.io", true}, {"a.b.c@sub-domain.example.com", true},
        {"ravi@example", false},             {"ravi.example.com", false},
        {"ravi@@example.com", false},        {".ravi@example.com", false},
        {"ravi.@example.com", false},        {"ra..vi@example.com", false},
        {"ravi@-example.com", false},        {"ravi@example-.com", false},
        {"ravi@example..com", false},        {"ravi@example.com.", false},
        {"ravi kumar@example.com", false},   {"", false},
        {"ravi@exa_mple.com", false},        {"@example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationManager::IsEmailValid(c.text), c.ok) << c.text;
}

TEST(Validators, IdentifierIsTenDigitsOrAnEmail) {
    // Nine and eleven digits fail, so the length is exact. The Devanagari row holds ten digits in
    // 30 bytes, so a check that counted bytes or knew only ASCII digits would refuse it.
    struct Case { const char* text; bool ok; } cases[] = {
        {"9876543210", true},
        {"987654321", false},
        {"98765432101", false},
        {"\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB\xE0\xA5\xAA\xE0\xA5\xA9\xE0\xA5\xA8\xE0\xA5\xA7\xE0\xA5\xA6", true},  // Devanagari digits
        {"98765 43210", false},
        {"ravi@example.com", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationManager::IsValidIdentifier(c.text), c.ok) << c.text;
}

TEST(BuiltInPictures, Paths) {
    EXPECT_EQ(ApplicationManager::GetPawnSprite(PinColor::red), "GamePlay/pawn_red");
    EXPECT_EQ(ApplicationManager::GetPawnSprite(PinColor::blue), "GamePlay/pawn_blue");
    // A value outside the known colours gives no path at all instead of a path to a picture that
    // does not exist. The -1 checks the low end, which a test against the upper bound alone would
    // let through.
    EXPECT_EQ(ApplicationManager::GetPawnSprite(static_cast<PinColor>(4)), std::nullopt);
    EXPECT_EQ(ApplicationManager::GetPawnSprite(static_cast<PinColor>(-1)), std::nullopt);
    EXPECT_EQ(ApplicationManager::GetRadioIcon(true), "radio_button");
    EXPECT_EQ(ApplicationManager::GetRadioIcon(false), "radio_button_bg");
    EXPECT_EQ(ApplicationManager::GetHandIcon(true), "GamePlay/hand_icon_left");
    EXPECT_EQ(ApplicationManager::GetWinnerRank(2), "GamePlay/Rank/2");
    EXPECT_EQ(ApplicationManager::GetNetworkIcon(), "network_icon");

    // A blank code falls back to the default flag. A plain code loses its extension, so "IN.png"
    // becomes "Flags/IN", but a full web address comes back unchanged with its extension kept.
    EXPECT_EQ(ApplicationManager::GetCountryFlag(""), "Flags/default_country");
    EXPECT_EQ(ApplicationManager::GetCountryFlag("  "), "Flags/default_country");
    EXPECT_EQ(ApplicationManager::GetCountryFlag("IN.png"), "Flags/IN");
    EXPECT_EQ(ApplicationManager::GetCountryFlag("US"), "Flags/US");
    EXPECT_EQ(ApplicationManager::GetCountryFlag("https://x/IN.png"), "https://x/IN.png");

    // The picture name wins over the address when both are given. Only a blank name, including one
    // made of spaces, lets the address through.
    EXPECT_EQ(ApplicationManager::GetDefaultUserImagePath("2.png", "https://pic"), "default/User/2");
    EXPECT_EQ(ApplicationManager::GetDefaultUserImagePath("comp_1", ""), "default/User/comp_1");
    EXPECT_EQ(ApplicationManager::GetDefaultUserImagePath("", "https://pic/a.jpg"), "https://pic/a.jpg");
    EXPECT_EQ(ApplicationManager::GetDefaultUserImagePath(" ", "https://pic/a.jpg"), "https://pic/a.jpg");
}

TEST(BuiltInPictures, SeatColours) {
    auto red = ApplicationManager::GetColor(PinColor::red);
    // Colours are fractions of 255, so the byte 0xBC (188) becomes about 0.737. The tolerance
    // allows for rounding in the stored value.
    EXPECT_NEAR(red.r, 0xBC / 255.0, 1e-6);
    EXPECT_NEAR(red.g, 0x14 / 255.0, 1e-6);
    EXPECT_NEAR(red.b, 0x19 / 255.0, 1e-6);
    auto blue = ApplicationManager::GetColor(PinColor::blue);
    EXPECT_NEAR(blue.b, 0xE4 / 255.0, 1e-6);
    EXPECT_NEAR(ApplicationManager::GetColor(PinColor::yellow).g, 0xD0 / 255.0, 1e-6);
    EXPECT_NEAR(ApplicationManager::GetColor(PinColor::green).g, 0x95 / 255.0, 1e-6);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and does not depend on the version number.
    EXPECT_EQ(ApplicationManager::GetAppVersion(true).rfind("Version ", 0), 0u);
    EXPECT_EQ(ApplicationManager::GetRupeeSymbol(), "\u20B9");
}

namespace {

// Ids start at 1 and are not reused, so destroying by id removes exactly one toast and onScreen
// holds what a player would still see.
struct FakeToasts : IToastHost {
    int next = 0;
    std::vector<std::pair<int, std::string>> onScreen;
    int CreateToast(const std::string& m, bool) override {
        onScreen.push_back({++next, m});
        return next;
    }
    void DestroyToast(int id) override {
        std::erase_if(onScreen, [id](const auto& t) { return t.first == id; });
    }
};

// A web client whose requests wait until the test completes them.
struct FakeWeb {
    std::vector<std::string> requested;
    // Handlers still waiting, oldest first. This list shrinks as requests complete, while
    // requested keeps every address so that tests can count requests.
    std::vector<std::function<void(HttpResult)>> pending;
    // The returned function holds a pointer to this object, so the fake must stay in place for as
    // long as a manager may send requests through it.
    HttpGetter Getter() {
        return [this](const std::string& url, std::function<void(HttpResult)> done) {
            requested.push_back(url);
            pending.push_back(std::move(done));
        };
    }
    // Answers the oldest waiting request. The handler is taken out of the list before it runs, so
    // a handler that starts another request can append to the list without disturbing the one
    // being run. At least one request must be waiting, since front() on an empty vector is
    // undefined.
    void Complete(HttpResult r) {
        auto f = std::move(pending.front());
        pending.erase(pending.begin());
        f(std::move(r));
    }
};

// The order of the members matters. The services capture the fixture, so the folder, the web fake
// and the recorded values are declared before app: they are built first and destroyed after it.
// GoogleTest makes a new fixture for each test, so nothing carries over.
struct Manager : ::testing::Test {
    TempDir dir;
    FakeWeb web;
    std::vector<bool> offlineCalls;
    // Zero means that no ratio has been stored yet.
    float storedRatio = 0;
    // Returns a new set on each call, so a test can add a device, codecs or an upload function to
    // its own copy before building a manager from it.
    ApplicationManager::Services Services() {
        ApplicationManager::Services s;
        s.httpGet = web.Getter();
        // Decides by path prefix alone, so no picture files are needed to test the built-in case.
        s.hasBuiltInImage = [](std::string_view p) { return p.rfind("default/User/", 0) == 0; };
        s.onOfflineModeChanged = [this](bool v) { offlineCalls.push_back(v); };
        s.readScaleRatio = [this] { return storedRatio; };
        return s;
    }
    // Services() is called while the fixture is still being built. That works because the members
    // it uses are declared above and already initialised.
    std::unique_ptr<ApplicationManager> app = std::make_unique<ApplicationManager>(Services(), dir.Path());
};

}  // namespace

TEST_F(Manager, ASecondToastReplacesTheFirst) {
    FakeToasts toasts;
    app->SetToastHost(&toasts);
    app->ShowToast("first", true);
    app->ShowToast("second", false);
    // The screen and the manager's own list are checked separately, as a toast removed from one
    // but left in the other would put them out of step.
    ASSERT_EQ(toasts.onScreen.size(), 1u);
    EXPECT_EQ(toasts.onScreen[0].second, "second");
    EXPECT_EQ(app->ToastObjectList().size(), 1u);
}

TEST_F(Manager, OfflineSwitchIsHandedToTheRoomConnection) {
    EXPECT_FALSE(app->IsOfflineMode());
    app->SetOfflineMode(true);
    app->SetOfflineMode(false);
    // Both switches arrive with their values and in order, not just the final state.
    EXPECT_EQ(offlineCalls, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ApplicationManager::HasInstance());
    EXPECT_EQ(&ApplicationManager::Instance(), app.get());
}

TEST_F(Manager, ForegroundEventOnlyOnResumeOutsideOfflineMode) {
    int raised = 0;
    app->OnApplicationForground.Subscribe([&] { ++raised; });
    app->OnApplicationPause(true);
    EXPECT_EQ(raised, 0);
    app->OnApplicationPause(false);
    EXPECT_EQ(raised, 1);
    // The same resume call that raised the event a moment ago now leaves the count at 1.
    app->SetOfflineMode(true);
    app->OnApplicationPause(false);
    EXPECT_EQ(raised, 1);
}

TEST_F(Manager, ScaleFactorIsPassedOnOutsideTheSplashAndNeverZero) {
    std::vector<float> got;
    app->OnSceneChanged.Subscribe([&](float f) { got.push_back(f); });
    app->OnActiveSceneChanged("_Lobby");  // nothing stored yet
    EXPECT_TRUE(got.empty());
    // With a ratio now stored, silence on the splash scene can only come from the scene itself,
    // not from a missing value.
    storedRatio = 0.7f;
    app->OnActiveSceneChanged("_Splash");
    EXPECT_TRUE(got.empty());
    app->OnActiveSceneChanged("_Lobby");
    app->OnActiveSceneChanged("_Game");  // factor already read: not read again
    // The stored ratio changes after the factor has been read, so the third value is still 0.7.
    // Changing scene alone does not pick up a new ratio.
    storedRatio = 0.5f;
    app->OnActiveSceneChanged("_Lobby");
    EXPECT_EQ(got, (std::vector<float>{0.7f, 0.7f, 0.7f}));
    // This call reads the ratio again and raises the event at once, without waiting for a scene
    // change, which gives the fourth value.
    app->OnScaleRatioChanged();  // a new ratio from the maintenance check
    EXPECT_EQ(got.back(), 0.5f);
    // A zero ratio must not reach the subscribers, so the count stays at four.
    storedRatio = 0;
    app->OnScaleRatioChanged();
    EXPECT_EQ(got.size(), 4u);
}

TEST_F(Manager, BuiltInPictureIsShownWithoutARequest) {
    std::vector<PictureSource> shown;
    app->GetImageFromURL("default/User/3", [&](const PictureSource& p) { shown.push_back(p); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].builtInPath, "default/User/3");
    EXPECT_TRUE(web.requested.empty());
    // A blank address does nothing: no callback, so the picture on display is left as it was, and
    // no request.
    app->GetImageFromURL("  ", [&](const PictureSource& p) { shown.push_back(p); });
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(web.requested.empty());
}

TEST_F(Manager, DownloadedPictureIsCachedAndServedFromTheCacheNextTime) {
    std::vector<PictureSource> shown;
    auto show = [&](const PictureSource& p) { shown.push_back(p); };
    EXPECT_EQ(app->CachePath(), dir.Path() + "/Resources/Cache/");
    app->GetImageFromURL("https://pics.example/u/asha.png", show);
    ASSERT_EQ(web.requested.size(), 1u);
    web.Complete(HttpResult{true, {1, 2, 3}, ""});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].encoded, (std::vector<std::uint8_t>{1, 2, 3}));
    // The star relies on CacheFileFor returning a path, which it does for a non-empty address.
    EXPECT_TRUE(std::filesystem::exists(*app->CacheFileFor("https://pics.example/u/asha.png")));

    // The same address again comes from the cache: no request.
    app->GetImageFromURL("https://pics.example/u/asha.png", show);
    EXPECT_EQ(web.requested.size(), 1u);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].encoded, (std::vector<std::uint8_t>{1, 2, 3}));

    // Another address with the same file name is its own picture, never the cached one.
    app->GetImageFromURL("https://other.example/x/asha.png", show);
    // The second request shows that the cache is looked up by address and not by the shared name
    // "asha.png".
    EXPECT_EQ(web.requested.size(), 2u);
    web.Complete(HttpResult{true, {7}, ""});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].encoded, std::vector<std::uint8_t>{7});
    EXPECT_EQ(shown[1].encoded, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(Manager, ACacheFileThatCannotBeWrittenWholeLeavesNothingBehind) {
    const std::string url = "https://pics.example/u/ravi.png";
    const std::string cacheFile = *app->CacheFileFor(url);
    std::vector<PictureSource> shown;
    app->GetImageFromURL(url, [&](const PictureSource& p) { shown.push_back(p); });
    ASSERT_EQ(web.requested.size(), 1u);
    // Files may not grow past 2 bytes while the 6-byte picture is stored (a full disk, in small).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the manager can handle.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards without special rights.
    tight.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    web.Complete(HttpResult{true, {1, 2, 3, 4, 5, 6}, ""});
    // Limit and signal handler are put back before the next assertion, because a failing ASSERT
    // leaves the test at once and later tests would run under the 2-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].encoded, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));  // still shown
    // No cut-off copy for the next run to show, and no leftover part.
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
    EXPECT_FALSE(std::filesystem::exists(cacheFile + ".part"));
}

TEST_F(Manager, FailedDownloadLeavesThePictureUnchanged) {
    int shown = 0;
    app->GetImageFromURL("https://pics.example/missing.png", [&](const PictureSource&) { ++shown; });
    // The callback does not run on failure, so the caller keeps whatever picture it was showing,
    // and the empty body is not cached as if it were a picture.
    web.Complete(HttpResult{false, {}, "HTTP/1.1 404 Not Found"});
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(std::filesystem::exists(*app->CacheFileFor("https://pics.example/missing.png")));
}

TEST_F(Manager, CacheFileNamesStayInsideTheCacheFolder) {
    // Named by the whole address: the same last segment on another host or path is another file.
    auto a = app->CacheFileFor("https://x/a/b.jpg");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rfind(app->CachePath(), 0), 0u);
    // The file name is 64 lower-case hex digits, so no slash or dot from the address can become
    // part of the path.
    EXPECT_EQ(a->size(), app->CachePath().size() + 64);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef", app->CachePath().size()), std::string::npos);
    EXPECT_EQ(app->CacheFileFor("https://x/a/b.jpg"), a);
    EXPECT_NE(app->CacheFileFor("https://evil.example/b.jpg"), a);
    EXPECT_NE(app->CacheFileFor("https://x/other/b.jpg"), a);
    // An empty address has no cache file, so callers must check the result before using it.
    EXPECT_FALSE(app->CacheFileFor(""));
    // An address of any form is shown, and cached only under its digest.
    int shown = 0;
    // Used as a file name, the last segment ".." would point at the folder above the cache.
    app->GetImageFromURL("https://x/..", [&](const PictureSource&) { ++shown; });
    web.Complete(HttpResult{true, {9}, ""});
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Resources/x"));
}

TEST(ScaleTexture, MakesA480HighCopy) {
    RgbaImage src{200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 0)};
    // Each pixel takes four bytes, so this sets red to 200 and alpha to 255 and leaves green and
    // blue at zero.
    for (std::size_t i = 0; i < src.pixels.size(); i += 4) {
        src.pixels[i] = 200;
        src.pixels[i + 3] = 255;
    }
    auto out = ApplicationManager::ScaleTexture(src);
    EXPECT_EQ(out.height, 480);
    // The width keeps the proportions of the source: 480 / 100 * 200 = 960.
    EXPECT_EQ(out.width, 960);
    ASSERT_EQ(out.pixels.size(), 960u * 480u * 4u);
    EXPECT_EQ(out.pixels[0], 200);  // a flat picture stays flat
    // Four bytes before the end is the red channel of the last pixel, so both corners of the
    // picture are checked.
    EXPECT_EQ(out.pixels[out.pixels.size() - 4], 200);
    EXPECT_EQ(out.pixels[3], 255);

    RgbaImage odd{3, 7, std::vector<std::uint8_t>(3 * 7 * 4, 10)};
    // The exact width is about 205.7, so rounding to the nearest pixel instead of down would give
    // 206.
    EXPECT_EQ(ApplicationManager::ScaleTexture(odd).width, 205);  // floor(480 / 7 * 3)
    EXPECT_EQ(ApplicationManager::ScaleTexture(RgbaImage{}).width, 0);
    // A 5 by 5 picture needs 100 bytes of pixels and has none, so an empty picture comes back and
    // no pixel is read.
    EXPECT_EQ(ApplicationManager::ScaleTexture(RgbaImage{5, 5, {}}).width, 0);  // too few pixels
}

TEST_F(Manager, SocialPictureIsUploadedAndTheCallbackRunsAtOnce) {
    auto s = Services();
    std::vector<std::pair<std::string, std::string>> uploads;
    // The decoder ignores its input and returns a 4 by 4 picture. The encoder writes 'J' and then
    // 1 only if the picture it got is 480 high, so the uploaded bytes show whether scaling came
    // first.
    s.decodeImage = [](const std::vector<std::uint8_t>&) { return std::optional<RgbaImage>(RgbaImage{4, 4, std::vector<std::uint8_t>(64, 1)}); };
    s.encodeJpeg = [](const RgbaImage& img) { return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'J', static_cast<std::uint8_t>(img.height == 480)}); };
    s.uploadProfilePic = [&](const std::string& id, const std::string& b64) { uploads.push_back({id, b64}); };
    // Assigning directly would build the second manager while the first still exists. Resetting
    // first means that only one is alive at a time, as the shared Instance() expects.
    app.reset();
    app = std::make_unique<ApplicationManager>(s, dir.Path());
    int called = 0;
    app->UploadSocialProfile("https://graph.example/pic", "u42", [&] { ++called; });
    web.Complete(HttpResult{true, {1}, ""});
    EXPECT_EQ(called, 1);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].first, "u42");
    // The bytes 0x4A 0x01 split into groups of six bits with the values 18, 32 and 4, which are S,
    // g and E, plus one padding sign.
    EXPECT_EQ(uploads[0].second, "SgE=");  // Base64 of "J\x01": scaled to 480 high first

    // A failed download runs neither the upload nor the callback, so a caller cannot count on
    // being called back.
    app->UploadSocialProfile("https://graph.example/pic", "u42", [&] { ++called; });
    web.Complete(HttpResult{false, {}, "timeout"});
    EXPECT_EQ(called, 1);
    EXPECT_EQ(uploads.size(), 1u);
}

TEST_F(Manager, VibrateAndLikeAppGoThroughTheDevice) {
    std::vector<std::vector<std::string>> launched;
    pellino::platform::Device::Options o;
    o.dataDir = dir.Path();
    // Records the command and reports success without starting a program.
    o.launcher = [&](const std::vector<std::string>& argv) { launched.push_back(argv); return true; };
    pellino::platform::Device device(o);
    bool vibration = false;
    std::optional<std::string> fb = "https://facebook.example/pellino";
    auto s = Services();
    s.device = &device;
    // The setting is read through a reference each time, so changing the variable takes effect
    // without building a new manager.
    s.vibrationEnabled = [&] { return vibration; };
    s.facebookUrl = [&] { return fb; };
    app.reset();
    app = std::make_unique<ApplicationManager>(s, dir.Path());
    app->Vibrate();
    EXPECT_EQ(device.VibrationCount(), 0);
    vibration = true;
    app->Vibrate();
    EXPECT_EQ(device.VibrationCount(), 1);
    app->LikeApp();
    ASSERT_EQ(launched.size(), 1u);
    // Element 0 is the program to run and element 1 is the address handed to it.
    EXPECT_EQ(launched[0][1], "https://facebook.example/pellino");
    // Without an address nothing is launched, so the count stays at one.
    fb = std::nullopt;
    app->LikeApp();
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(app->GetDeviceId(), device.DeviceId());
    // Forces the device to report no connection, which shows that the manager asks the device for
    // its answer.
    device.SetReachabilityOverride(false);
    EXPECT_FALSE(app->GetInternetStatus());
}

TEST_F(Manager, RewardedVideoCallbackReceivesTheServiceAnswers) {
    // Keeps the callback so that the test can play the part of the advert service and answer when
    // it likes.
    struct FakeAds : IRewardedVideo {
        std::function<void(bool)> cb;
        void ShowAd(std::function<void(bool)> f) override { cb = std::move(f); }
    } ads;
    app->SetRewardedVideo(&ads);
    std::vector<bool> answers;
    app->ShowGoogleAd([&](bool b) { answers.push_back(b); });
    // One request may be answered more than once, and each answer is passed on as it comes.
    ads.cb(true);
    ads.cb(false);
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}
