// The development sign-in providers: the authorisation page's checks, the code's bindings, the
// user endpoints behind the access token, and the Facebook registration that trusts only a token.
#include "pages/TestSignIn.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../rpc/HubFixture.h"
#include "pages/PictureCheck.h"
#include "web/HttpTypes.h"

using namespace pellino::server;
using namespace pellino::server::test;

namespace {

// Percent-encodes all but letters, digits and - _ . ~ one byte at a time: & is 0x26 and becomes
// %26. The loop reads unsigned chars because a negative value would be invalid for isalnum and
// would index hex out of bounds.
std::string Enc(const std::string& s) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Splits the query at & and then each part at its first =. Values stay percent-encoded, so tests
// compare them with Enc of the text they sent. A part without = gets an empty value, a repeated
// name keeps its last value, and an address without ? gives an empty map.
std::map<std::string, std::string> QueryOf(const std::string& url) {
    std::map<std::string, std::string> q;
    auto pos = url.find('?');
    if (pos == std::string::npos) return q;
    std::string rest = url.substr(pos + 1);
    std::size_t start = 0;
    while (start < rest.size()) {
        auto amp = rest.find('&', start);
        std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = part.find('=');
        q[part.substr(0, eq)] = eq == std::string::npos ? "" : part.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return q;
}

// An empty result means there is no redirect, which the refusal tests rely on. The header name is
// matched by exact case.
std::string Location(const HttpResponse& r) {
    for (const auto& [k, v] : r.headers)
        if (k == "Location") return v;
    return {};
}

// 54 characters, within the 43 to 128 that PKCE allows. Authorise sends only its S256 hash; the
// text itself first appears in Exchange.
const std::string kVerifier = "verifier-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFG";
const std::string kRedirect = "http://127.0.0.1:41234/callback";

// Fixture that ties the sign-in pages to the hub. A test goes through Submit to get a code and
// Exchange to turn it into an access token, then asks the user endpoints or registers over rpc
// with that token. The pages read their time from now, so a test lets codes and tokens expire by
// adding to it instead of waiting.
struct SignIn : HubFixture {
    std::unique_ptr<TestSignIn> pages;

    void SetUp() override {
        HubFixture::SetUp();
        TestSignInSettings s;
        s.CodeTtl = 60;
        s.TokenTtl = 600;
        pages = std::make_unique<TestSignIn>(s, [this] { return now; });
        // Registration asks the pages whose token it was given; the answer is a Facebook user id
        // or nothing. Without this check no Facebook user can register, as the end of the
        // registration test shows.
        rpc->SetFacebookTokenCheck([this](const std::string& t) { return pages->FacebookUserOf(t); });
    }

    using Params = std::vector<std::pair<std::string, std::string>>;
    // A request with nothing wrong in it. Tests change one field or add form fields, so that a
    // refusal can only come from that change.
    static Params Authorise(const std::string& redirect = kRedirect, const std::string& state = "st-1") {
        return {{"response_type", "code"},           {"client_id", "pellino-desktop"}, {"redirect_uri", redirect},
                {"state", state},                    {"code_challenge", TestSignIn::S256(kVerifier)},
                {"code_challenge_method", "S256"}};
    }
    static HttpRequest Get(const std::string& path, Fields query, const std::string& bearer = "") {
        HttpRequest r;
        r.method = "GET";
        r.path = path;
        r.target = path;
        r.query = std::move(query);
        r.remoteAddress = "127.0.0.1";
        if (!bearer.empty()) r.headers.push_back({"authorization", "Bearer " + bearer});
        return r;
    }
    static HttpRequest Post(const std::string& path, const Params& fields) {
        HttpRequest r;
        r.method = "POST";
        r.path = path;
        r.target = path;
        r.remoteAddress = "127.0.0.1";
        // Names and values are both encoded, so a value holding & or = can't break the body apart.
        // The & goes in only before the second and later fields.
        for (const auto& [k, v] : fields) r.body += (r.body.empty() ? "" : "&") + Enc(k) + "=" + Enc(v);
        r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
        return r;
    }
    // Submits the form as the tester would; the redirect's query.
    std::map<std::string, std::string> Submit(const std::string& provider, const Params& user, Params params = Authorise()) {
        for (const auto& f : user) params.push_back(f);
        params.push_back({"action", "allow"});
        auto r = pages->AuthorizePage(provider, Post(provider == "google" ? "/dev/google/auth" : "/dev/facebook/dialog/oauth", params));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a map. If there was no redirect the map is empty, and so is the code the caller
        // reads from it.
        EXPECT_EQ(r.status, 302) << r.body;
        return QueryOf(Location(r));
    }
    // The defaults are the values that fit Authorise, so a test can make one argument wrong at a
    // time.
    HttpResponse Exchange(const std::string& provider, const std::string& code, const std::string& verifier = kVerifier,
                          const std::string& redirect = kRedirect, const std::string& client = "pellino-desktop") {
        return pages->Token(provider, Post("/token", {{"grant_type", "authorization_code"},
                                                      {"code", code},
                                                      {"redirect_uri", redirect},
                                                      {"client_id", client},
                                                      {"code_verifier", verifier}}));
    }
    Json Login(const std::string& conn, const std::string& id, const std::string& pin, const std::string& device) {
        return Call(conn, "loginuser", {{"MobNo", id}, {"Email", nullptr}, {"Pin", pin}, {"DeviceId", device}, {"DeviceToken", ""}});
    }
    // Runs the whole Facebook flow anew and returns its access token, or an empty string if the
    // answer holds none.
    std::string TokenFor(const std::string& first, const std::string& last, const std::string& email) {
        auto q = Submit("facebook", {{"first_name", first}, {"last_name", last}, {"email", email}});
        auto r = Exchange("facebook", q["code"]);
        EXPECT_EQ(r.status, 200) << r.body;
        return Json::parse(r.body).value("access_token", "");
    }
};

TEST_F(SignIn, FacebookPathFromPageToGraph) {
    // The state holds an angle bracket and a quote, which would garble the form's value attribute
    // if written unescaped.
    auto page = pages->AuthorizePage("facebook", Get("/dev/facebook/dialog/oauth", Authorise(kRedirect, "s<t\"ate")));
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("name=\"first_name\""), std::string::npos);
    EXPECT_NE(page.body.find("value=\"s&lt;t&quot;ate\""), std::string::npos) << "the state travels escaped in the form";

    auto q = Submit("facebook", {{"first_name", "Ravi"}, {"last_name", "Kumar"}, {"email", "ravi@example.test"}},
                    Authorise(kRedirect, "s<t\"ate"));
    // QueryOf doesn't decode, so the expected text is s%3Ct%22ate: the state as sent, now encoded
    // for a URL and no longer for HTML.
    EXPECT_EQ(q["state"], Enc("s<t\"ate"));
    ASSERT_FALSE(q["code"].empty());

    auto token = Exchange("facebook", q["code"]);
    ASSERT_EQ(token.status, 200) << token.body;
    std::string access = Json::parse(token.body)["access_token"];
    EXPECT_EQ(Exchange("facebook", q["code"]).status, 400) << "a code works once";

    auto me = pages->FacebookMe(Get("/graph/me", {{"fields", "id,first_name,last_name,email"}}, access));
    ASSERT_EQ(me.status, 200);
    Json j = Json::parse(me.body);
    const std::string id = TestSignIn::UserIdFor("facebook", "ravi@example.test", "Ravi", "Kumar");
    EXPECT_EQ(j, Json({{"id", id}, {"first_name", "Ravi"}, {"last_name", "Kumar"}, {"email", "ravi@example.test"}}));
    EXPECT_EQ(pages->FacebookUserOf(access), id);
    EXPECT_EQ(id.size(), 15u);
    // The same person signing in again keeps the id (so the account is found again).
    EXPECT_EQ(TestSignIn::UserIdFor("facebook", "RAVI@example.test", "R", "K"), id);

    // No bearer is passed: the picture is found by the id in the path alone.
    auto picture = pages->FacebookPicture(Get("/graph/" + id + "/picture", {{"type", "large"}, {"return_ssl_resources", "1"}}));
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    auto info = CheckPicture(picture.body);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Width, 200);
    EXPECT_EQ(info->Height, 200);
}

TEST_F(SignIn, AuthorisationRequestsThatAreRefusedWithoutARedirect) {
    struct Case {
        const char* what;
        std::string key, value;
    };
    const Case cases[] = {
        {"another host", "redirect_uri", "http://evil.example:41234/callback"},
        {"https", "redirect_uri", "https://127.0.0.1:41234/callback"},
        {"no port", "redirect_uri", "http://127.0.0.1/callback"},
        {"loopback-looking name", "redirect_uri", "http://127.0.0.1.evil.example:80/callback"},
        {"user part", "redirect_uri", "http://evil.example@127.0.0.1:80/callback"},
        {"private address", "redirect_uri", "http://192.168.1.5:41234/callback"},
        {"unknown client", "client_id", "someone-else"},
        {"plain challenge", "code_challenge_method", "plain"},
        {"short challenge", "code_challenge", "abc"},
        {"implicit flow", "response_type", "token"},
    };
    // Each case spoils one field of a good request. The answer is a plain 400 and not a redirect
    // with an error, because nothing may be sent to a return address before the request holds up.
    for (const auto& c : cases) {
        auto params = Authorise();
        for (auto& [k, v] : params)
            if (k == c.key) v = c.value;
        // The form can be posted without loading the page first, so the POST has to repeat the
        // checks of the GET.
        for (const char* method : {"GET", "POST"}) {
            auto req = std::string(method) == "GET" ? Get("/dev/facebook/dialog/oauth", params) : Post("/dev/facebook/dialog/oauth", params);
            auto r = pages->AuthorizePage("facebook", req);
            EXPECT_EQ(r.status, 400) << c.what << " " << method;
            EXPECT_TRUE(Location(r).empty()) << c.what;
        }
    }
    EXPECT_EQ(pages->LiveCodes(), 0u);
    for (const char* ok : {"http://127.0.0.1:1/cb", "http://127.9.9.9:65535/", "http://[::1]:8080/callback", "http://localhost:9/x"})
        EXPECT_TRUE(TestSignIn::IsLoopbackRedirect(ok)) << ok;
}

TEST_F(SignIn, CodeIsBoundToVerifierAddressClientProviderAndTime) {
    const Params user = {{"first_name", "Asha"}, {"last_name", "Rao"}, {"email", ""}};
    struct Case {
        const char* what;
        std::function<HttpResponse(const std::string& code)> exchange;
    };
    const Case cases[] = {
        {"wrong verifier", [&](const std::string& c) { return Exchange("facebook", c, kVerifier + "x"); }},
        {"other return address", [&](const std::string& c) { return Exchange("facebook", c, kVerifier, "http://127.0.0.1:41235/callback"); }},
        {"other client", [&](const std::string& c) { return Exchange("facebook", c, kVerifier, kRedirect, "other"); }},
        {"other provider", [&](const std::string& c) { return Exchange("google", c); }},
        {"expired", [&](const std::string& c) {
             // One more than CodeTtl, so the code itself is right and only too old.
             now += 61;
             return Exchange("facebook", c);
         }},
    };
    for (const auto& c : cases) {
        // Each case needs its own code, as a failed exchange uses the code up as well.
        auto q = Submit("facebook", user);
        auto r = c.exchange(q["code"]);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body;
        EXPECT_EQ(r.body.find("access_token"), std::string::npos) << c.what;
        // Tried once and gone, even with the right verifier afterwards.
        EXPECT_EQ(Exchange("facebook", q["code"]).status, 400) << c.what;
    }
}

TEST_F(SignIn, UserEndpointsNeedALiveTokenOfTheirProvider) {
    std::string fb = TokenFor("Asha", "Rao", "");
    auto me = pages->FacebookMe(Get("/graph/me", {{"fields", "id,first_name,last_name,email"}}, fb));
    ASSERT_EQ(me.status, 200);
    EXPECT_FALSE(Json::parse(me.body).contains("email")) << "a user without an address has no email member";
    EXPECT_EQ(pages->FacebookMe(Get("/graph/me", {})).status, 401);
    EXPECT_EQ(pages->FacebookMe(Get("/graph/me", {}, fb + "0")).status, 401);
    EXPECT_EQ(pages->GoogleUserInfo(Get("/dev/google/userinfo", {}, fb)).status, 401) << "a Facebook token is no Google token";

    auto q = Submit("google", {{"first_name", "Meera"}, {"last_name", "Iyer"}, {"email", "meera@example.test"}});
    auto t = Exchange("google", q["code"]);
    ASSERT_EQ(t.status, 200) << t.body;
    std::string google = Json::parse(t.body)["access_token"];
    EXPECT_FALSE(pages->FacebookUserOf(google)) << "a Google token signs nobody in to Facebook";
    auto info = pages->GoogleUserInfo(Get("/dev/google/userinfo", {}, google));
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(Json::parse(info.body)["given_name"], "Meera");
    EXPECT_EQ(pages->GoogleRevoke(Post("/dev/google/revoke", {{"token", google}})).status, 200);
    EXPECT_EQ(pages->GoogleUserInfo(Get("/dev/google/userinfo", {}, google)).status, 401) << "revoked";

    // The Facebook token was issued at the start and the clock has stood still since, so 601 puts
    // it just past the TokenTtl of 600. Both the endpoint and the check that registration uses
    // must notice.
    now += 601;
    EXPECT_EQ(pages->FacebookMe(Get("/graph/me", {}, fb)).status, 401) << "expired";
    EXPECT_FALSE(pages->FacebookUserOf(fb));
}

TEST_F(SignIn, CancelAndBadInputOnTheForm) {
    auto params = Authorise();
    params.push_back({"action", "cancel"});
    auto r = pages->AuthorizePage("facebook", Post("/dev/facebook/dialog/oauth", params));
    // The request itself is good, so cancelling goes back to the client as a redirect. It carries
    // the state, by which the client matches the answer to its request, and no code.
    ASSERT_EQ(r.status, 302);
    auto q = QueryOf(Location(r));
    EXPECT_EQ(q["error"], "access_denied");
    EXPECT_EQ(q["state"], "st-1");
    EXPECT_EQ(q.count("code"), 0u);

    // An empty first name, an address that isn't one, and a first name of 41 letters. These are
    // mistakes in the form, so the page itself answers 400 and the client isn't told.
    for (const Params& bad : {Params{{"first_name", ""}, {"last_name", "Rao"}}, Params{{"first_name", "Asha"}, {"email", "not-an-address"}},
                              Params{{"first_name", std::string(41, 'a')}}}) {
        auto p = Authorise();
        for (const auto& f : bad) p.push_back(f);
        p.push_back({"action", "allow"});
        auto page = pages->AuthorizePage("facebook", Post("/dev/facebook/dialog/oauth", p));
        EXPECT_EQ(page.status, 400);
        EXPECT_TRUE(Location(page).empty());
    }
    EXPECT_EQ(pages->LiveCodes(), 0u);
}

TEST_F(SignIn, FacebookRegistrationTrustsOnlyTheToken) {
    // The id follows from the address, so knowing it proves nothing. Every registration below
    // sends it in MobNo, and only the token may decide whose account it is.
    const std::string victim = TestSignIn::UserIdFor("facebook", "ravi@example.test", "Ravi", "Kumar");
    // Only device and token vary. With nullopt the request has no AccessToken at all, while an
    // empty string sends it empty. The PIN is the device's own id, which lets the device log in
    // later without asking the user.
    auto reg = [&](const std::string& device, const std::optional<std::string>& token) {
        Json r = {{"MobNo", victim}, {"UName", "RaviKumar"}, {"PIN", device}, {"DeviceId", device}, {"Email", "ravi@example.test"},
                  {"RegType", "FACEBOOK"}};
        if (token) r["AccessToken"] = *token;
        return r;
    };
    Open("forger");
    for (const std::optional<std::string>& forged : {std::optional<std::string>(), std::optional<std::string>(""),
                                                     std::optional<std::string>("made-up-token")}) {
        Json r = Call("forger", "registeruser", reg("dev-forger", forged));
        EXPECT_FALSE(r["Status"].get<bool>()) << r.dump();
    }
    EXPECT_EQ(Rows("users"), 0);

    Open("c1");
    Json first = Call("c1", "registeruser", reg("dev-phone", TokenFor("Ravi", "Kumar", "ravi@example.test")));
    ASSERT_TRUE(first["Status"].get<bool>()) << first.dump();
    EXPECT_EQ(first["Data"]["MobNo"], "fb:" + victim);

    // Another Facebook user's token with the victim's id in MobNo: the token decides who it is.
    Open("c2");
    Json other = Call("c2", "registeruser", reg("dev-forger", TokenFor("Someone", "Else", "else@example.test")));
    ASSERT_TRUE(other["Status"].get<bool>()) << other.dump();
    // Name, address and MobNo in that request were still Ravi's; only the token was someone
    // else's, so a second account must come out.
    EXPECT_NE(other["Data"]["UserId"], first["Data"]["UserId"]);

    // The same person on a second device with a fresh sign-in: the same account, and that device
    // logs in again by itself.
    Open("c3");
    Json again = Call("c3", "registeruser", reg("dev-laptop", TokenFor("Ravi", "Kumar", "ravi@example.test")));
    ASSERT_TRUE(again["Status"].get<bool>()) << again.dump();
    EXPECT_EQ(again["Data"]["UserId"], first["Data"]["UserId"]);
    Open("c4");
    // Works with the laptop's PIN although the account was first registered from dev-phone, so the
    // second registration must have made that PIN valid.
    EXPECT_TRUE(Login("c4", first["Data"]["MobNo"], "dev-laptop", "dev-laptop")["Status"].get<bool>());
    EXPECT_EQ(Rows("users"), 2);

    // Without the pages there is no way to check a token: nobody registers.
    rpc->SetFacebookTokenCheck(nullptr);
    Open("c5");
    // TokenFor still returns a live token, since the pages themselves keep running. The refusal
    // comes from the missing check.
    EXPECT_FALSE(Call("c5", "registeruser", reg("dev-phone", TokenFor("Ravi", "Kumar", "ravi@example.test")))["Status"].get<bool>());
}

}  // namespace

// The pages are on for a loopback server unless switched off, off for an open address unless
// switched on; nonsense values stop the start.
TEST(TestSignInConfig, OnForLoopbackByDefaultAndCheckedWhenSet) {
    TempDir dir;
    auto load = [&](const std::string& toml, const std::string& listen) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before Load reads it. Each call overwrites the file.
        std::ofstream(dir.File("s.toml")) << toml;
        std::string error;
        auto env = [&](const std::string& name) -> std::optional<std::string> {
            if (name == "PELLINO_SERVER_LISTEN") return listen;
            return std::nullopt;
        };
        auto c = ServerConfig::Load(dir.File("s.toml"), env, error);
        return std::make_pair(c, error);
    };
    EXPECT_TRUE(load("", "127.0.0.1:0").first->TestSignInEnabled());
    EXPECT_FALSE(load("", "0.0.0.0:80").first->TestSignInEnabled());
    // An explicit setting wins over the address in both directions: off on loopback here, on for
    // an open address next.
    EXPECT_FALSE(load("[test_sign_in]\nenabled = false\n", "127.0.0.1:0").first->TestSignInEnabled());
    auto on = load("[test_sign_in]\nenabled = true\nclient_id = \"other\"\ncode_ttl = 30\n", "0.0.0.0:80").first;
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->TestSignInEnabled());
    EXPECT_EQ(on->TestSignIn.ClientId, "other");
    EXPECT_EQ(on->TestSignIn.CodeTtl, 30);
    for (const char* bad : {"[test_sign_in]\ncode_ttl = 0\n", "[test_sign_in]\nclient_id = \"\"\n"}) {
        auto [config, error] = load(bad, "127.0.0.1:0");
        EXPECT_FALSE(config) << bad;
        EXPECT_NE(error.find("test_sign_in"), std::string::npos) << error;
    }
}
