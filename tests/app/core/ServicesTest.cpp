#include <gtest/gtest.h>

#include <map>

#include "support/TempDir.h"
#include "app/ApplicationManager.h"
#include "app/Config.h"
#include "app/DeviceManager.h"
#include "app/LocalizationManager.h"
#include "app/PixelPerfect.h"
#include "app/SafeArea.h"
#include "app/UIScaleManager.h"

using namespace pellino::app;

namespace {
// Builds a lookup over a fixed set of variables, so the tests do not depend on the real process
// environment. The map is captured by value because the function outlives the argument, and an
// unknown name gives no value instead of an empty one.
Config::EnvGetter Env(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}
// Exactly 32 characters, the length that the short-key error asks for.
const std::string kKey = "0123456789abcdefABCDEF0123456789";
}  // namespace

TEST(Config, FileValuesAndEnvironmentOverrides) {
    // The empty environment leaves the file as the single source of these values.
    auto r = Config::Parse(R"(
        room_server = "http://127.0.0.1:5080"
        allow_plain_http = true
        payload_key = "0123456789abcdefABCDEF0123456789"
        control_panel = "http://127.0.0.1:5081"
        advert_unit = "unit-1"
        address_echo = "https://echo.example"
    )", Env({}));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->RoomServer, "http://127.0.0.1:5080");
    EXPECT_TRUE(r.value->AllowPlainHttp);
    EXPECT_EQ(r.value->ControlPanel, "http://127.0.0.1:5081");
    EXPECT_EQ(r.value->AdvertUnit, "unit-1");
    EXPECT_EQ(r.value->AddressEcho, "https://echo.example");
    EXPECT_EQ(Config(*r.value).PayloadKey().value, kKey);

    // The environment wins over the file in both directions: it replaces the address and also
    // turns a true switch off with "0".
    auto o = Config::Parse(R"(room_server = "http://a"
allow_plain_http = true)",
                           Env({{"PELLINO_ROOM_SERVER", "https://b"}, {"PELLINO_ALLOW_PLAIN_HTTP", "0"},
                                {"PELLINO_PAYLOAD_KEY", kKey}, {"PELLINO_CONTROL_PANEL", "https://c"},
                                {"PELLINO_ADVERT_UNIT", "u"}, {"PELLINO_ADDRESS_ECHO", "https://e"}}));
    ASSERT_TRUE(o) << o.error;
    EXPECT_EQ(o.value->RoomServer, "https://b");
    EXPECT_FALSE(o.value->AllowPlainHttp);
    EXPECT_EQ(o.value->PayloadKey, kKey);
    EXPECT_EQ(o.value->ControlPanel, "https://c");
    EXPECT_EQ(o.value->AdvertUnit, "u");
    EXPECT_EQ(o.value->AddressEcho, "https://e");
}

TEST(Config, NoBuiltInPayloadKey) {
    // Parsing succeeds without a key. The lack of one is reported only when PayloadKey is asked
    // for it, so parts that need no key can still start.
    auto r = Config::Parse("", Env({}));
    ASSERT_TRUE(r);
    {
        Config c(*r.value);
        auto key = c.PayloadKey();
        EXPECT_FALSE(key);
        // The message names the variable to set, so the user can act on it.
        EXPECT_NE(key.error.find("PELLINO_PAYLOAD_KEY"), std::string::npos);
    }
    auto shortKey = Config(*Config::Parse("", Env({{"PELLINO_PAYLOAD_KEY", "short"}})).value).PayloadKey();
    EXPECT_FALSE(shortKey);
    // The message states the required length, which helps without revealing what was entered.
    EXPECT_NE(shortKey.error.find("32"), std::string::npos);
    EXPECT_EQ(shortKey.error.find("short"), std::string::npos);  // the key itself is never echoed
}

TEST(Config, MalformedInputIsAnError) {
    // Three separate failures: incomplete syntax, a number where text is wanted, and text where a
    // switch is wanted. No text is converted to a flag in the file.
    EXPECT_FALSE(Config::Parse("room_server = ", Env({})));
    EXPECT_FALSE(Config::Parse("room_server = 5", Env({})));
    EXPECT_FALSE(Config::Parse("allow_plain_http = \"yes\"", Env({})));
    // A bad environment value is rejected alone (see tests/main/ConfigTest.cpp).
    auto badEnv = Config::Parse("allow_plain_http = true", Env({{"PELLINO_ALLOW_PLAIN_HTTP", "maybe"}}));
    ASSERT_TRUE(badEnv);
    // The file's value survives the unusable variable, and the problem is passed on as one
    // warning.
    EXPECT_TRUE(badEnv.value->AllowPlainHttp);
    EXPECT_EQ(badEnv.warnings.size(), 1u);
    // An unknown setting does not make the file invalid.
    EXPECT_TRUE(Config::Parse("unknown_setting = 1", Env({})));
}

TEST(Config, UpdateSettings) {
    auto r = Config::Parse(R"(
        release_public_key = "file-key"
        update_installer = ["/usr/bin/pkexec", "/usr/bin/apt-get", "install", "-y"]
    )", Env({{"PELLINO_RELEASE_PUBLIC_KEY", "env-key"}}));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->ReleasePublicKey, "env-key");
    EXPECT_EQ(r.value->UpdateInstaller, (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/apt-get", "install", "-y"}));
    // The installer is never looked up through PATH.
    EXPECT_FALSE(Config::Parse("update_installer = [\"apt-get\", \"install\"]", Env({})));
    // A single string is refused even with a full path, because the setting must be a list of
    // program and arguments.
    EXPECT_FALSE(Config::Parse("update_installer = \"/usr/bin/xdg-open\"", Env({})));
    // One element that is no string makes the whole list invalid; it is not dropped from the
    // command.
    EXPECT_FALSE(Config::Parse("update_installer = [\"/usr/bin/x\", 5]", Env({})));
}

TEST(Config, FileOnDiskAndMissingFile) {
    TempDir dir;
    TempDir::Write(dir.File("p.toml"), "room_server = \"https://rooms.example\"\n");
    auto r = Config::Load(dir.File("p.toml"), Env({}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value->RoomServer, "https://rooms.example");
    // A missing file counts as an empty one, so a start without any configuration gives default
    // values and not an error.
    auto missing = Config::Load(dir.File("none.toml"), Env({}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing.value->RoomServer, "");
    // An explicit path in PELLINO_CONFIG is used as it stands. Without it, the path is built below
    // the home directory.
    EXPECT_EQ(Config::DefaultPath(Env({{"PELLINO_CONFIG", "/x/y.toml"}})), "/x/y.toml");
    EXPECT_EQ(Config::DefaultPath(Env({{"HOME", "/home/u"}})), "/home/u/.config/pellino/pellino.toml");
}

TEST(Config, PlainAddressesNeedTheSwitch) {
    Config::Values v;
    {
        Config strict(v);
        EXPECT_TRUE(strict.IsAllowedAddress("https://rooms.example"));
        EXPECT_TRUE(strict.IsAllowedAddress("wss://rooms.example"));
        // With the switch off, the unencrypted scheme is refused whatever the host is. The ftp
        // address fails as well, since it is neither https nor wss.
        EXPECT_FALSE(strict.IsAllowedAddress("http://rooms.example"));
        EXPECT_FALSE(strict.IsAllowedAddress("ftp://rooms.example"));
    }
    v.AllowPlainHttp = true;
    EXPECT_TRUE(Config(v).IsAllowedAddress("http://127.0.0.1:5080"));
}

namespace {
// Keeps the last text it was given, so a test can see what the manager assigned.
struct Label : ILocalizedLabel {
    std::string key, text;
    explicit Label(std::string k) : key(std::move(k)) {}
    const std::string& Key() const override { return key; }
    void SetText(const std::string& t) override { text = t; }
};
struct Root : ILocalizedRoot {
    std::vector<Label*> labels;
    // Builds a new list of interface pointers from the concrete ones, because a vector of Label
    // pointers does not convert to a vector of ILocalizedLabel pointers.
    std::vector<ILocalizedLabel*> LocalizedLabels() override { return {labels.begin(), labels.end()}; }
};
bool HasDevanagari(const std::string& s) {
    // U+0900..U+097F are E0 A4 80 .. E0 A5 BF in UTF-8.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xE0 &&
            (static_cast<unsigned char>(s[i + 1]) == 0xA4 || static_cast<unsigned char>(s[i + 1]) == 0xA5))
            return true;
    return false;
}
}  // namespace

TEST(Localization, BothLanguagesLoadWithTheSameKeys) {
    LocalizationManager loc(LocalizationManager::ReadLanguageFiles(std::string(PELLINO_TEST_ASSET_DIR) + "/text"));
    ASSERT_EQ(loc.Languages().size(), 2u);
    const auto& en = loc.Languages()[0];
    const auto& hi = loc.Languages()[1];
    EXPECT_EQ(en.languageID, 0);
    EXPECT_EQ(hi.languageID, 1);
    EXPECT_EQ(hi.languageString, "Hindi");
    // Equal sizes are asserted first because the loop below uses one index for both lists. The
    // lists must also agree in order, not just in their set of keys.
    ASSERT_EQ(en.textKeyValueList.size(), hi.textKeyValueList.size());
    // Guards against a nearly empty pair of files, which would otherwise pass the comparison
    // below.
    ASSERT_GT(en.textKeyValueList.size(), 50u);
    for (std::size_t i = 0; i < en.textKeyValueList.size(); ++i) {
        EXPECT_EQ(en.textKeyValueList[i].key, hi.textKeyValueList[i].key);
        EXPECT_FALSE(en.textKeyValueList[i].value.empty()) << en.textKeyValueList[i].key;
        EXPECT_FALSE(hi.textKeyValueList[i].value.empty()) << hi.textKeyValueList[i].key;
    }
    // Language 0 is already in use before InitializeLanguage is called.
    EXPECT_EQ(loc.GetText("KEY_LOGIN"), "Login");
    EXPECT_EQ(loc.GetText("KEY_NO_SUCH_KEY"), "Undefined");
    EXPECT_EQ(loc.GetText("key_login"), "Undefined");  // keys match exactly
}

TEST(Localization, ChangeLanguageRelabelsEveryLabelUnderTheRoot) {
    LocalizationManager loc(LocalizationManager::ReadLanguageFiles(std::string(PELLINO_TEST_ASSET_DIR) + "/text"));
    Label login("KEY_LOGIN"), settings("KEY_SETTINGS"), missing("KEY_MISSING");
    Root root;
    root.labels = {&login, &settings, &missing};
    // This call applies the current language to the labels; ChangeLanguage later does the same
    // after switching.
    loc.InitializeLanguage(root);
    EXPECT_EQ(login.text, "Login");
    EXPECT_EQ(missing.text, "Undefined");
    loc.ChangeLanguage(static_cast<int>(LanguageCode::HINDI), root);
    EXPECT_EQ(loc.CurrentLanguageID(), 1);
    EXPECT_TRUE(HasDevanagari(login.text)) << login.text;
    EXPECT_TRUE(HasDevanagari(settings.text)) << settings.text;
    EXPECT_EQ(missing.text, "Undefined");
    loc.ChangeLanguage(7, root);  // no such language
    // An unknown language is not ignored: the labels lose their earlier text and show the
    // placeholder.
    EXPECT_EQ(login.text, "Undefined");
}

TEST(Localization, DocumentsThatAreNoLanguageAreSkipped) {
    // Of the four documents, the one with another root element and the broken one are dropped,
    // which leaves two languages. The element names inside a language do not matter, since A, B
    // and X are all found by their key attribute.
    LocalizationManager loc({"<Language ID=\"0\" LANG=\"English\"><A key=\"k\">v</A><B key=\"k\">second</B></Language>",
                             "<NotLanguage/>", "<broken", "<Language ID=\"1\"><X key=\"k\">&lt;b&gt;</X></Language>"});
    ASSERT_EQ(loc.Languages().size(), 2u);
    EXPECT_EQ(loc.GetText("k"), "v");  // the first entry wins
    Root root;
    loc.ChangeLanguage(1, root);
    // Entities are decoded while reading, so "&lt;b&gt;" comes out as plain text.
    EXPECT_EQ(loc.GetText("k"), "<b>");
}

TEST(UIScale, DefaultFactorTable) {
    // The factor depends on both sides of the screen: at a width of 1200 a height of 1920 gives
    // 0.7, but 2000 gives 0.57. Sizes near each other can therefore differ sharply, and changing
    // one rule needs the whole table checked again.
    struct Case { int w, h; float f; } cases[] = {
        {1080, 2340, 0.7f}, {1080, 1920, 0.68f}, {1000, 2000, 0.8f}, {2340, 1080, 0.7f},  // landscape
        {320, 480, 0.14f},  {480, 854, 0.31f},   {480, 800, 0.29f},  {640, 1136, 0.4f},
        {640, 960, 0.34f},  {768, 1280, 0.47f},  {768, 1024, 0.37f}, {1200, 1920, 0.7f},
        {1200, 2000, 0.57f}, {1440, 2560, 0.9f}, {1440, 2960, 0.9f}, {1440, 3200, 0.78f},
        {2048, 2732, 1.0f}, {2048, 3000, 0.65f}, {2048, 1536, 0.75f}, {1824, 2432, 1.0f}, {720, 1280, 0.45f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(UIScaleManager::DefaultFactor(c.w, c.h), c.f) << c.w << "x" << c.h;
}

namespace {
// Keeps the full history of factors, so a test can detect a repeated or missing call as well as a
// wrong value.
struct Canvas : ICanvasScaler {
    std::vector<float> set;
    void SetConstantPixelScale(float f) override { set.push_back(f); }
};
struct Canvases : ICanvasRegistry {
    std::vector<Canvas*> all;
    std::vector<ICanvasScaler*> AllCanvases() override { return {all.begin(), all.end()}; }
};
}  // namespace

TEST(UIScale, DefaultOnFirstShowThenTheServerFactor) {
    float ratio = 0;
    ApplicationManager::Services s;
    // The variable is captured by reference, so changing it later in the test acts like a new
    // factor arriving from the server.
    s.readScaleRatio = [&] { return ratio; };
    ApplicationManager app(s, "");
    Canvas a, b;
    Canvases reg;
    reg.all = {&a, &b};
    UIScaleManager scale(app, reg);
    // The ratio is still 0, which means no server factor is known, so the default for 1080 by 2340
    // applies.
    scale.OnFirstShown(1080, 2340);
    // A second run would have added 0.45 for this size; the history below has one entry.
    scale.OnFirstShown(720, 1280);  // once only
    EXPECT_EQ(a.set, (std::vector<float>{0.7f}));
    ratio = 0.55f;
    // The scene change makes the application manager read the ratio and pass it on through the
    // scale manager to both canvases.
    app.OnActiveSceneChanged("_Lobby");
    EXPECT_EQ(a.set, (std::vector<float>{0.7f, 0.55f}));
    EXPECT_EQ(b.set, a.set);
    // Zero is no usable factor and is ignored, so the history stays at two entries.
    scale.Apply(0);
    EXPECT_EQ(a.set.size(), 2u);
}

TEST(PixelPerfect, ScaleModes) {
    PixelPerfect::Input in;
    in.screenSize = {540, 960};
    in.referenceResolution = {1080, 1920};
    // Both ratios agree here: 540 / 1080 and 960 / 1920 are 0.5, so the match setting has no
    // effect.
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 0.5f);
    in.screenSize = {1080, 960};  // width ratio 1, height ratio 0.5
    in.matchWidthOrHeight = 0.5f;
    // The two ratios are blended on a logarithmic scale. Halfway between 1 and 0.5 is the square
    // root of 0.5, about 0.707, and not the plain average of 0.75.
    EXPECT_NEAR(PixelPerfect::ScaleFactor(in), std::sqrt(0.5f), 1e-6);
    in.mode = PixelPerfect::ScreenMatchMode::Expand;
    // Expand takes the smaller of the ratios 1 and 0.5, and Shrink below takes the larger.
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 0.5f);
    in.mode = PixelPerfect::ScreenMatchMode::Shrink;
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 1.0f);
    // A camera size replaces the screen size: 2160 / 1080 and 3840 / 1920 both give 2.
    in.cameraPixelSize = pellino::engine::Vec2{2160, 3840};
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 2.0f);
    in.targetDisplay = 1;
    // A valid target display comes before the camera. Entry 1 is 540 by 960, which gives 0.5
    // again.
    in.displayRenderingSizes = {{100, 100}, {540, 960}};
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 0.5f);
    in.targetDisplay = 5;  // no such display
    // An index past the end of the list falls back to the camera size and does not read outside
    // the list.
    EXPECT_FLOAT_EQ(PixelPerfect::ScaleFactor(in), 2.0f);
}

TEST(SafeArea, AnchorsOnlyWhenTheAreaChanges) {
    SafeArea area;
    auto a = area.Update({0, 100, 1080, 2140}, 1080, 2340);
    ASSERT_TRUE(a);
    // The area is given as x, y, width and height, and the anchors are fractions of the screen.
    // The lower edge is 100 / 2340, and the upper edge is (100 + 2140) / 2340.
    EXPECT_FLOAT_EQ(a->min.y, 100.0f / 2340);
    EXPECT_FLOAT_EQ(a->max.x, 1.0f);
    EXPECT_FLOAT_EQ(a->max.y, 2240.0f / 2340);
    // The same area again yields nothing, so a caller that updates on each frame need not redo the
    // layout.
    EXPECT_FALSE(area.Update({0, 100, 1080, 2140}, 1080, 2340));
    EXPECT_TRUE(area.Update({0, 0, 1080, 2340}, 1080, 2340));
}

namespace {
// Counts requests and keeps the callback, so the test decides when a reply arrives and can look at
// the state in between. The getter captures this object's address, so it is declared before the
// manager that uses it.
struct Echo {
    int requests = 0;
    std::function<void(HttpResult)> pending;
    HttpGetter Getter() {
        return [this](const std::string&, std::function<void(HttpResult)> done) {
            ++requests;
            pending = std::move(done);
        };
    }
};
// On failure the same text serves as the error message, so one helper builds both kinds of reply.
HttpResult Body(bool ok, std::string text) { return HttpResult{ok, {text.begin(), text.end()}, ok ? "" : text}; }
}  // namespace

TEST(DeviceManager, PublicAddressIsLookedUpOnce) {
    Echo echo;
    DeviceManager dm("https://echo.example", {[] { return true; }, echo.Getter(), nullptr});
    EXPECT_FALSE(dm.IpAddress());
    dm.Start();
    // The first request is still waiting for its reply, and a second start must not send another.
    dm.Start();
    EXPECT_EQ(echo.requests, 1);
    echo.pending(Body(true, "203.0.113.7\n"));
    // The line break after the address is trimmed, since echo services often end their reply with
    // one.
    EXPECT_EQ(dm.IpAddress(), "203.0.113.7");
}

TEST(DeviceManager, OnlyAWholeAddressCountsAndItIsKeptNormalised) {
    using namespace std::string_literals;
    struct Case { std::string body; std::optional<std::string> expected; } cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {" 203.0.113.7\r\n", "203.0.113.7"},
        {"2001:DB8:0:0::1", "2001:db8::1"},
        {"::FFFF:203.0.113.7", "::ffff:203.0.113.7"},
        {"203.0.113.7\0<html>evil</html>"s, std::nullopt},
        {"203.0.113.7\0"s, std::nullopt},
        {"2001:db8::1\0x"s, std::nullopt},
        {"203.0.113.7 trailing", std::nullopt},
        {"203.0.113.7/24", std::nullopt},
        {"203.0.113.256", std::nullopt},
        {"", std::nullopt},
    };
    // Spaces and line ends around the address are dropped, but anything else beside it rejects the
    // whole text. Accepted addresses come back in one form, so 2001:DB8:0:0::1 and 2001:db8::1
    // compare equal as text.
    for (const auto& c : cases) EXPECT_EQ(DeviceManager::ParseAddress(c.body), c.expected) << c.body;
}

TEST(DeviceManager, FailureUsesTheConnectionAddressOrStaysNull) {
    // The third case is a successful reply whose body is a login page, which must count as a
    // failure because it holds no address. The last shows that no fallback is needed when the
    // lookup works.
    struct Case { bool ok; std::string body; std::optional<std::string> fallback; std::optional<std::string> expected; } cases[] = {
        {false, "timeout", std::nullopt, std::nullopt},
        {false, "timeout", "10.0.0.5", "10.0.0.5"},
        {true, "<html>login to wifi</html>", std::nullopt, std::nullopt},
        {true, "2001:db8::1", std::nullopt, "2001:db8::1"},
    };
    for (const auto& c : cases) {
        Echo echo;
        // The fallback function captures its own copy of this value. When the case has none, a
        // null function is passed, which covers a manager set up without a fallback.
        auto fb = c.fallback;
        DeviceManager dm("https://echo.example",
                         {[] { return true; }, echo.Getter(), fb ? std::function<std::optional<std::string>()>([fb] { return fb; }) : nullptr});
        dm.Start();
        echo.pending(Body(c.ok, c.body));
        EXPECT_EQ(dm.IpAddress(), c.expected) << c.body;
    }
}

TEST(DeviceManager, NoNetworkNoLookup) {
    Echo echo;
    DeviceManager dm("https://echo.example", {[] { return false; }, echo.Getter(), nullptr});
    dm.Start();
    // The network check comes before the request, so being offline sends nothing and leaves the
    // address unset.
    EXPECT_EQ(echo.requests, 0);
    EXPECT_FALSE(dm.IpAddress());
}
