// The desktop Facebook and Google sign-in layers against the real pellino-server and its test
// sign-in pages. The test plays the browser: it reads the page it is sent to, submits the form
// and follows the redirect to the loopback listener.
#include "account/social/SocialLogin.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "account/social/GoogleLogin.h"
#include "app/Config.h"
#include "app/PreferenceManager.h"
#include "e2e/rpc/ServerProcess.h"
#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "net/OnlineServices.h"
#include "platform/crypto/SecretBox.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"
#include "platform/prefs/KeyValueStore.h"
#include "support/TestSignInBrowser.h"

using namespace pellino;
using namespace pellino::account;
using platform::http::HttpRequest;
using platform::http::HttpResponse;
using pellino::testing::QueryValue;

namespace {

// Ignores what the network layer asks of the screen, except toasts, which are kept so that a
// failed registration can print the last one.
class QuietUi : public net::INetUi {
public:
    void ShowLoader(const std::string&) override {}
    void HideLoader() override {}
    void ShowDataLoader() override {}
    void HideDataLoader() override {}
    void ShowToast(const std::string& text) override { toasts.push_back(text); }
    void ShowInfoDialog(const std::string&, const std::string&, const std::string&, const std::string&, std::function<void()>) override {}
    void LoadScene(const std::string&) override {}
    // A fixed answer: LoadScene does nothing here, so the scene never changes.
    std::string ActiveScene() const override { return "_Login"; }
    std::vector<std::string> toasts;
};

// A loopback port that accepts connections into its backlog but never answers: a token endpoint
// that shows whether anybody tried it.
struct SilentPort {
    int fd = -1;
    std::uint16_t port = 0;
    // Binding to port 0 lets the system pick a free port, and getsockname reads back which one it
    // was. If a step fails, port stays 0.
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd); }
    // A listening socket becomes readable when a connection waits to be accepted. Nothing accepts
    // here, so an attempt stays in the backlog and can be seen later. The timeout of 0 makes this
    // a look without waiting.
    bool WasTried() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
};

// Tells whether anything listens on a loopback port. It makes a real connection, so using it on a
// SilentPort would itself count as a try there.
bool CanConnect(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Runs the sign-in code against a started server, with the test as the browser and a clock the
// test moves. The client and the browser share one network service and one thread, so nothing
// progresses unless RunUntil turns the loop. The members are in dependency order: the scheduler
// refers to time, and prefs to the store.
struct Social : ::testing::Test {
    pellino::testing::ServerProcess server;
    platform::http::NetworkService network;
    engine::Time time;
    engine::Scheduler scheduler{time};
    std::shared_ptr<const platform::SecretBox> box = platform::SecretBox::FromKey(platform::Bytes(32, 5));
    // Kept in memory under a fixed key, so nothing carries over between tests.
    std::unique_ptr<platform::KeyValueStore> store = platform::KeyValueStore::OpenInMemory(box);
    app::PreferenceManager prefs{*store};
    QuietUi ui;
    // Declared before online, which is created from it, and so destroyed after it.
    std::unique_ptr<app::Config> config;
    std::unique_ptr<net::OnlineServices> online;
    // Holds the latest 500 lines and drops older ones, so a text is best looked for soon after it
    // should have been written.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> logs = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(500);
    std::shared_ptr<spdlog::logger> previousLogger;

    // The browser: what it was sent to, and what the tester does there.
    pellino::testing::TestSignInBrowser browser;
    std::unique_ptr<platform::http::HttpClient> browserHttp;
    int loaderHidden = 0;

    void SetUp() override {
        // First of all, because the server's address goes into the configuration below.
        ASSERT_TRUE(server.Start()) << server.Error();
        // The default logger is global to the process. It is kept here so that TearDown can put it
        // back for later tests.
        previousLogger = spdlog::default_logger();
        auto logger = std::make_shared<spdlog::logger>("test", logs);
        // Takes in every level, so the search for leaked tokens also covers trace and debug lines.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
        app::Config::Values v;
        v.RoomServer = "http://" + server.Address();
        // The test server is reached over plain http, which the configuration has to permit.
        v.AllowPlainHttp = true;
        // The client has to encrypt with the same key the started server uses.
        v.PayloadKey = pellino::testing::ServerProcess::Key;
        v.ControlPanel = "http://" + server.Address();
        config = std::make_unique<app::Config>(v);
        net::OnlineServices::Options o;
        o.scheduler = &scheduler;
        o.ui = &ui;
        // Reports the network as reachable, so the outcome does not depend on the machine's own
        // connection.
        o.isReachable = [] { return true; };
        o.identity.deviceId = [] { return std::string("social-device-01"); };
        o.identity.ipAddress = [] { return app::NullableString("127.0.0.1"); };
        std::string error;
        online = net::OnlineServices::Create(*config, o, error);
        ASSERT_TRUE(online) << error;
        // Passes messages arriving on the server connection to the rpc object, where the waiting
        // calls get their answers. Without it RegisterUser would never be answered.
        online->server->AttachRpc([this](const net::BaseDataModel& m) { online->rpc->RpcResponse(m); });
        // Uses the client's own network service, so that one loop drives both ends: the sign-in
        // code and the browser that visits its listener.
        browserHttp = std::make_unique<platform::http::HttpClient>(*online->network);
    }
    void TearDown() override {
        // Goes before online, because it was built on the network service that online holds. The
        // logger is restored last, so what both write while closing still lands in the test's
        // buffer.
        browserHttp.reset();
        online.reset();
        spdlog::set_default_logger(previousLogger);
    }

    // Polls the network and moves the virtual clock by `step` per turn; `seconds` of real time is
    // only the give-up limit.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0, double step = 0.05) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is checked before any turn, so one that already holds returns at once with
        // the clock unmoved.
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            online->network->RunFor(0.005);
            // The clock moves before the scheduler runs, so a timer that falls due in this step
            // fires in the same turn. With a step of 1.0, a limit of 300 virtual seconds is
            // reached in about 300 turns.
            time.AdvanceExact(step);
            scheduler.Update();
        }
        return true;
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : logs->last_formatted())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The result goes back to the sign-in code as the answer to its request to open a browser.
    bool PlayBrowser(const std::string& url) { return browser.Open(*browserHttp, server.Address(), url); }

    // Everything comes from the fixture's online object except the two callbacks: the browser is
    // played by the test, and hiding the loader only counts, so a test can demand exactly one
    // call.
    SocialLogin::Services Services() {
        SocialLogin::Services s;
        s.network = online->network;
        s.http = online->http.get();
        s.scheduler = &scheduler;
        s.openBrowser = [this](const std::string& url) { return PlayBrowser(url); };
        s.hideLoader = [this] { ++loaderHidden; };
        return s;
    }
};

TEST_F(Social, FacebookSignInThroughTheBrowserRegistersTheUser) {
    SocialLogin social(SocialLogin::FromConfig(*config), Services());
    std::optional<FbUserProfileModel> user;
    int failed = 0;
    social.FacebookLogin([&](const FbUserProfileModel& u) { user = u; }, [&](const FbUserProfileModel&) { ++failed; });
    // Taken right after the call, before the loop has turned: the listener has to exist by then,
    // and the port is no longer available once the sign-in ends.
    const auto port = social.RedirectPort();
    ASSERT_TRUE(port);
    ASSERT_TRUE(RunUntil([&] { return user.has_value(); })) << browser.returnBody;

    // What the browser was sent to: the page with the loopback return, a state and an S256 challenge.
    EXPECT_TRUE(browser.opened.starts_with("http://" + server.Address() + "/dev/facebook/dialog/oauth?")) << browser.opened;
    EXPECT_EQ(QueryValue(browser.opened, "redirect_uri"), "http://127.0.0.1:" + std::to_string(*port) + "/callback");
    EXPECT_EQ(QueryValue(browser.opened, "code_challenge_method"), "S256");
    // An S256 challenge is a SHA-256 digest of 32 bytes, which is 43 characters in base64url
    // without padding.
    EXPECT_EQ(QueryValue(browser.opened, "code_challenge").size(), 43u);
    EXPECT_GE(QueryValue(browser.opened, "state").size(), 43u);
    EXPECT_EQ(browser.pageStatus, 200);
    EXPECT_EQ(browser.returnStatus, 200);
    EXPECT_FALSE(CanConnect(*port)) << "the listener closes after the return";
    EXPECT_FALSE(social.RedirectPort());

    // Fatal, because the id is dereferenced from here on.
    ASSERT_TRUE(user->UserId);
    EXPECT_EQ(user->UserId->size(), 15u);
    EXPECT_EQ(user->FirstName, "Ravi");
    EXPECT_EQ(user->LastName, "Kumar");
    EXPECT_EQ(user->Email, "ravi.kumar@example.test");
    EXPECT_EQ(user->ProfileUrl, "http://" + server.Address() + "/graph/" + *user->UserId + "/picture?type=large&return_ssl_resources=1");
    EXPECT_EQ(failed, 0);
    // Has to hold before the log check at the end: an empty text is found in every line.
    ASSERT_FALSE(social.AccessToken().empty());

    HttpResponse picture;
    browserHttp->Get(*user->ProfileUrl, [&](HttpResponse r) { picture = std::move(r); });
    // A status or an error ends the wait, so a failed download shows in the checks below and does
    // not run into the time limit.
    ASSERT_TRUE(RunUntil([&] { return picture.status != 0 || !picture.error.empty(); }));
    EXPECT_EQ(picture.Header("Content-Type"), "image/png");
    // The first bytes of the PNG signature. The hex escape ends at the P, which is no hex digit.
    EXPECT_TRUE(picture.body.starts_with("\x89PNG"));

    // The registration the entry screen sends, with the sign-in's token.
    bool connected = false;
    online->server->Connect([&] { connected = true; }, [](std::string) {});
    ASSERT_TRUE(RunUntil([&] { return connected; }));
    net::RegisterReqModel reg;
    // The names are joined without a blank, which is why the registered name is expected as one
    // word.
    reg.UName = *user->FirstName + *user->LastName;
    // The provider's user id travels in the mobile number field. The server is expected to return
    // it with "fb:" in front, which keeps it apart from a real number.
    reg.MobNo = user->UserId;
    reg.PIN = "social-device-01";
    reg.DeviceId = "social-device-01";
    reg.Email = user->Email;
    reg.ReferralCode = "";
    reg.RegType = app::RegType::FACEBOOK;
    reg.AccessToken = social.AccessToken();
    std::optional<app::UserProfileModel> profile;
    online->rpc->RegisterUser(reg, [&](const app::UserProfileModel& p) { profile = p; });
    ASSERT_TRUE(RunUntil([&] { return profile.has_value(); })) << (ui.toasts.empty() ? "" : ui.toasts.back());
    EXPECT_EQ(profile->MobNo, "fb:" + *user->UserId);
    EXPECT_EQ(profile->UName, "RaviKumar");

    // Neither the code nor the token reached the log.
    ASSERT_FALSE(browser.code.empty());
    // Looks at every line still in the buffer for both secrets.
    for (const auto& line : logs->last_formatted()) {
        EXPECT_EQ(line.find(social.AccessToken()), std::string::npos) << line;
        EXPECT_EQ(line.find(browser.code), std::string::npos) << line;
    }
    // Also shows that the buffer really caught the sign-in, so the absence of the secrets above
    // means something.
    EXPECT_TRUE(Logged("SocialLogin::FB LOGIN RESULT : "));
}

TEST_F(Social, AReturnWithAWrongOrMissingStateIsRefusedBeforeAnyExchange) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> alter;
    };
    // One return carries a foreign state, one lacks the parameter, and one differs in a single
    // character at unchanged length, which a check of length or mere presence would let through.
    const Case cases[] = {
        {"another state", [](std::string url) { return std::regex_replace(url, std::regex("state=[^&]*"), "state=forged-state-value"); }},
        {"no state", [](std::string url) { return std::regex_replace(url, std::regex("&state=[^&]*"), ""); }},
        {"state altered by one character", [](std::string url) {
             // Steps over the six characters of "state=" to the first character of the value.
             auto p = url.find("state=") + 6;
             // An A becomes B and anything else becomes A, so the value differs whatever it began
             // with.
             url[p] = url[p] == 'A' ? 'B' : 'A';
             return url;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so an attempt in one cannot be taken for one in the next. It stands
        // in the configured token address below, where a code exchange would have to connect.
        SilentPort tokenEndpoint;
        auto settings = SocialLogin::FromConfig(*config);
        settings.TokenUrl = "http://127.0.0.1:" + std::to_string(tokenEndpoint.port) + "/token";
        SocialLogin social(settings, Services());
        // Clears the previous case's results, above all done, which the wait below depends on.
        browser = {};
        browser.alterReturn = c.alter;
        loaderHidden = 0;
        bool signedIn = false;
        social.FacebookLogin([&](const FbUserProfileModel&) { signedIn = true; }, [](const FbUserProfileModel&) {});
        const auto port = social.RedirectPort();
        ASSERT_TRUE(port);
        // Waits for the browser and not for a callback, since none is expected to come.
        ASSERT_TRUE(RunUntil([&] { return browser.done; }));
        // The condition never holds, so this always uses up its 0.2 s; the result is of no
        // interest.
        RunUntil([] { return false; }, 0.2);  // anything the client would still do
        EXPECT_EQ(browser.returnStatus, 400);
        EXPECT_NE(browser.returnBody.find("refused"), std::string::npos);
        EXPECT_FALSE(signedIn);
        EXPECT_TRUE(social.AccessToken().empty());
        EXPECT_FALSE(tokenEndpoint.WasTried()) << "no code exchange";
        EXPECT_FALSE(CanConnect(*port));
        // Refused or not, the attempt is over, and the loader has to go exactly once.
        EXPECT_EQ(loaderHidden, 1);
        EXPECT_TRUE(Logged("User cancelled login"));
        EXPECT_FALSE(social.IsSigningIn());
    }
}

TEST_F(Social, CancelledTimedOutOrFailedSignInsOnlyLogAndHideTheLoader) {
    struct Case {
        const char* what;
        std::string action;
        std::string graph;  // replaces the Graph host when set
        const char* logged;
    };
    // An empty action makes the browser leave the page without submitting it, so only the time
    // limit can end that sign-in. In the third case the sign-in itself is allowed, and the failure
    // comes from the profile request that follows it.
    const Case cases[] = {
        {"the tester cancels", "cancel", "", "User cancelled login"},
        {"nobody comes back", "", "", "no answer from the browser in time"},
        {"the Graph request fails", "allow", "/graph/nowhere", "Graph request failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto settings = SocialLogin::FromConfig(*config);
        settings.TimeoutSeconds = 300;
        if (!c.graph.empty()) settings.GraphUrl = "http://" + server.Address() + c.graph;
        SocialLogin social(settings, Services());
        browser = {};
        browser.action = c.action;
        loaderHidden = 0;
        // A new buffer for each case, put into the logger already in use. Otherwise a line from an
        // earlier case could satisfy the check for this one.
        logs = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(500);
        spdlog::default_logger()->sinks() = {logs};
        bool signedIn = false;
        social.FacebookLogin([&](const FbUserProfileModel&) { signedIn = true; }, [](const FbUserProfileModel&) {});
        const auto port = social.RedirectPort();
        ASSERT_TRUE(port);
        const double started = time.RealNow();
        // The loader is the one sign common to all three endings. The step of a whole virtual
        // second lets the 300 s limit pass well within the 60 s of real time.
        ASSERT_TRUE(RunUntil([&] { return loaderHidden > 0; }, 60, 1.0));
        if (c.action.empty()) {
            // The tolerance is one step, the finest the clock moves here.
            EXPECT_NEAR(time.RealNow() - started, 300.0, 1.0) << "the time limit";
        }
        // No user may be reported, even in the third case, where the browser part went through.
        EXPECT_FALSE(signedIn);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(loaderHidden, 1);
        EXPECT_FALSE(CanConnect(*port));
        EXPECT_FALSE(social.IsSigningIn());
    }
}

// Google's services have their own type and no loader callback, so they are filled in here and not
// by the fixture's helper.
TEST_F(Social, GoogleSignInAndOutThroughTheBrowser) {
    GoogleLogin::Services s;
    s.network = online->network;
    s.http = online->http.get();
    s.scheduler = &scheduler;
    s.openBrowser = [this](const std::string& url) { return PlayBrowser(url); };
    GoogleLogin google(GoogleLogin::FromConfig(*config), s);
    browser.user = {{"first_name", "Meera"}, {"last_name", "Iyer"}, {"email", "meera@example.test"}};
    std::vector<User> answers;
    google.login([&](const User& u) { answers.push_back(u); });
    ASSERT_TRUE(RunUntil([&] { return !answers.empty(); }));
    EXPECT_TRUE(browser.opened.starts_with("http://" + server.Address() + "/dev/google/auth?"));
    // Refers into answers. The logout below appends to that vector and may move its elements, so
    // this reference must not be used after it.
    const User& in = answers[0];
    EXPECT_TRUE(in.status);
    EXPECT_EQ(in.id.size(), 21u);
    EXPECT_EQ(in.givenName, "Meera");
    EXPECT_EQ(in.familyName, "Iyer");
    EXPECT_EQ(in.displayName, "Meera Iyer");
    EXPECT_EQ(in.email, "meera@example.test");
    EXPECT_EQ(in.grantedScopes, (std::vector<std::string>{"openid", "email", "profile"}));
    EXPECT_FALSE(in.expirationTime.empty());
    // The logged text is the user's JSON, which begins with the id.
    EXPECT_TRUE(Logged("GoogleLogin::LoginCallback={\"id\":\"" + in.id));

    google.logout([&](const User& u) { answers.push_back(u); });
    // Both answers go into the same vector, so the second one belongs to the logout.
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].status);
    EXPECT_EQ(answers[1].event_name, "logout");
    EXPECT_TRUE(Logged("GoogleLogin::LogoutCallback="));
}

}  // namespace

// The receiver's parsing, without a provider: a login text reaches the callback only with a user id.
TEST(GoogleLoginCallbacks, OnlyALoginTextWithAnIdReachesTheCallback) {
    platform::http::NetworkService network;
    engine::Time time;
    engine::Scheduler scheduler{time};
    GoogleLogin::Settings settings;  // no usable addresses: login answers with a failure text
    GoogleLogin::Services services;
    // Nothing but the scheduler is supplied: login has no browser or network to use here, and its
    // failure answer comes as a scheduled task.
    services.scheduler = &scheduler;
    GoogleLogin google(settings, services);

    struct Case {
        const char* what;
        std::string text;
        bool passed;
    };
    // The second text has the letters "id" inside "invalid_grant" but no such field, so searching
    // the text would accept it wrongly; the field has to be parsed. An empty id and a null one
    // count as no id.
    const Case cases[] = {
        {"a signed-in user", R"({"id":"1234","status":true,"event_name":"login","email":"a@example.test","grantedScopes":["email"]})", true},
        {"a failure whose text contains id", R"({"status":false,"event_name":"login","error":"invalid_grant"})", false},
        {"an empty id", R"({"id":"","status":true})", false},
        {"an id that is no text", R"({"id":null,"status":true})", false},
        {"not JSON", "id", false},
    };
    for (const auto& c : cases) {
        std::vector<User> got;
        google.login([&](const User& u) { got.push_back(u); });
        // Delivers the text while the login is waiting and before the clock moves, so it arrives
        // ahead of the scheduled failure.
        google.LoginCallback(c.text);
        time.AdvanceExact(0.1);
        scheduler.Update();  // the scheduled failure answer finds the wait already ended
        // A rejected text leaves the vector empty: the caller is not told of a failure either.
        EXPECT_EQ(got.size(), c.passed ? 1u : 0u) << c.what;
        if (c.passed && !got.empty()) {
            EXPECT_EQ(got[0].id, "1234");
            EXPECT_EQ(got[0].email, "a@example.test");
            EXPECT_EQ(got[0].grantedScopes, std::vector<std::string>{"email"});
        }
    }
    // Logout and iOS texts always reach it, id or not.
    for (const char* name : {"LogoutCallback", "IOSCallback"}) {
        std::vector<User> got;
        // Registers the callback that both receivers below answer to, the iOS one included.
        google.logout([&](const User& u) { got.push_back(u); });
        if (std::string(name) == "LogoutCallback") {
            google.LogoutCallback(R"({"status":true,"event_name":"logout"})");
        } else {
            google.IOSCallback(R"({"status":false,"error":"cancelled"})");
        }
        EXPECT_EQ(got.size(), 1u) << name;
        // Gives the scheduled answer of logout its chance to run; the count must stay at one.
        time.AdvanceExact(0.1);
        scheduler.Update();
        EXPECT_EQ(got.size(), 1u) << name << ": one answer per call";
    }
    // A User writes the text it is read from.
    User u;
    u.id = "7";
    u.status = true;
    u.grantedScopes = {"a", "b"};
    // A round trip: the list survives being written and read again.
    EXPECT_EQ(app::ParseRecord<User>(u.toJson())->grantedScopes, u.grantedScopes);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with these fields in this order.
    EXPECT_EQ(u.toJson().rfind(R"({"id":"7","status":true,)", 0), 0u) << u.toJson();
}

// Configured addresses replace the room server's test pages; the environment wins over the file.
TEST(SocialSignInSettings, ConfiguredAddressesReplaceTheTestPages) {
    // Takes the place of the process environment. It knows one name and has no value for the
    // others, so those come from the file.
    auto env = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "PELLINO_FACEBOOK_CLIENT_ID") return std::string("from-env");
        return std::nullopt;
    };
    // Only some addresses are given, to show that each one is replaced on its own. Two of them end
    // in a slash, which must be neither doubled when a path is added nor kept when the address
    // stands alone.
    auto parsed = app::Config::Parse("room_server = \"https://rooms.example/\"\n"
                                     "facebook_graph_url = \"https://graph.example/\"\n"
                                     "facebook_client_id = \"from-file\"\n"
                                     "google_token_url = \"https://oauth.example/token\"\n",
                                     env);
    ASSERT_TRUE(parsed) << parsed.error;
    app::Config config(*parsed.value);
    auto fb = SocialLogin::FromConfig(config);
    EXPECT_EQ(fb.AuthorizeUrl, "https://rooms.example/dev/facebook/dialog/oauth");
    // Not configured, so it is derived from the room server.
    EXPECT_EQ(fb.TokenUrl, "https://rooms.example/dev/facebook/oauth/access_token");
    EXPECT_EQ(fb.GraphUrl, "https://graph.example");
    // Both sources set this key, and the environment's value is the one used.
    EXPECT_EQ(fb.ClientId, "from-env");
    auto google = GoogleLogin::FromConfig(config);
    // The same rule for Google: the token address is taken from the file, while the user info
    // address still leads to the room server.
    EXPECT_EQ(google.TokenUrl, "https://oauth.example/token");
    EXPECT_EQ(google.UserInfoUrl, "https://rooms.example/dev/google/userinfo");
    // A number where a text belongs makes the whole parse fail; the key is not skipped in favour
    // of its default.
    EXPECT_FALSE(app::Config::Parse("facebook_auth_url = 3\n", env)) << "a key of the wrong type is an error";
}
