/*
 * Turns a browser sign-in into a user record and hands it to whoever asked. login gets an access
 * token through signIn_, uses it to fetch the user's profile and builds a JSON text; logout asks
 * the provider to revoke the token and builds a similar one. These texts end in Deliver, which
 * closes the wait and decides whether callback_ runs. Both operations share callback_, waiting_,
 * request_ and answer_, so each one cancels what is pending before it stores its own callback. An
 * id of 0 in request_ or answer_ means nothing is pending.
 */
#include "account/social/GoogleLogin.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>
#include <sstream>

#include "account/social/BrowserSignIn.h"
#include "app/Config.h"
#include "engine/Scheduler.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"

namespace pellino::account {

namespace {
constexpr const char* kLog = "GoogleLogin";

// Lets FromConfig append paths that begin with a slash: "S//" becomes "S", so the result is
// "S/dev/google/auth" with a single slash.
std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// A missing key and a value of another type, such as a number or null, both give an empty string,
// so callers need only one test.
std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string UtcIn(std::int64_t seconds) {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // With a four-digit year the text takes 20 characters plus the terminator, which fits the 32
    // byte buffer.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The text has no "id" member, so on the login path Deliver ends the wait without running the
// callback. A logout failure does reach it.
std::string Failure(const char* event, const std::string& why) {
    nlohmann::ordered_json j;
    j["status"] = false;
    j["event_name"] = event;
    j["error"] = why;
    return j.dump();
}
}  // namespace

GoogleLogin::Settings GoogleLogin::FromConfig(const app::Config& config) {
    const auto& v = config.Get();
    const std::string base = WithoutTrailingSlash(v.RoomServer);
    // Returns a copy, not a reference, because the fallback passed in is often a temporary such as
    // base + "/dev/google/auth".
    auto pick = [](const std::string& configured, const std::string& fallback) { return configured.empty() ? fallback : configured; };
    Settings s;
    s.AuthorizeUrl = pick(v.GoogleAuthUrl, base + "/dev/google/auth");
    s.TokenUrl = pick(v.GoogleTokenUrl, base + "/dev/google/token");
    s.UserInfoUrl = pick(v.GoogleUserInfoUrl, base + "/dev/google/userinfo");
    s.RevokeUrl = pick(v.GoogleRevokeUrl, base + "/dev/google/revoke");
    s.ClientId = pick(v.GoogleClientId, "pellino-desktop");
    s.AllowPlainHttp = v.AllowPlainHttp;
    return s;
}

GoogleLogin::GoogleLogin(Settings settings, Services services) : settings_(std::move(settings)), services_(std::move(services)) {
    // Filled from settings_, since the parameter has already been moved from.
    BrowserSignIn::Endpoints e;
    e.AuthorizeUrl = settings_.AuthorizeUrl;
    e.TokenUrl = settings_.TokenUrl;
    e.ClientId = settings_.ClientId;
    e.Scope = "openid email profile";
    e.AllowPlainHttp = settings_.AllowPlainHttp;
    e.TimeoutSeconds = settings_.TimeoutSeconds;
    signIn_ = std::make_unique<BrowserSignIn>(
        BrowserSignIn::Services{services_.network, services_.http, services_.scheduler, services_.openBrowser}, std::move(e));
}

GoogleLogin::~GoogleLogin() {
    // The pending request and the scheduled answer both capture this, so neither may outlive the
    // object.
    if (request_ && services_.http) services_.http->Cancel(request_);
    if (answer_ && services_.scheduler) services_.scheduler->Cancel(answer_);
    // Destroyed here while the other members still exist, because its completion handler captures
    // this and uses them.
    signIn_.reset();
}

std::optional<std::uint16_t> GoogleLogin::RedirectPort() const { return signIn_->RedirectPort(); }

// Replaces an answer still scheduled, so at most one is pending. With no scheduler the answer runs
// at once, before this returns.
void GoogleLogin::AnswerLater(const char* name, std::string json) {
    // The sign-in layer answers on a later frame, never inside the call that asked.
    const std::string which = name;
    if (answer_ && services_.scheduler) services_.scheduler->Cancel(answer_);
    answer_ = 0;
    auto answer = [this, which, json = std::move(json)] {
        // Cleared before the callback runs: the callback may start another login or logout, and
        // clearing afterwards would lose the id of an answer scheduled there.
        answer_ = 0;
        if (which == "LoginCallback") LoginCallback(json);
        else LogoutCallback(json);
    };
    if (services_.scheduler) answer_ = services_.scheduler->Invoke({}, "GoogleLoginAnswer", 0.0f, std::move(answer), 0.0f, true);
    else answer();
}

void GoogleLogin::login(Callback callback) {
    if (request_ && services_.http) services_.http->Cancel(request_);
    request_ = 0;
    if (answer_ && services_.scheduler) services_.scheduler->Cancel(answer_);
    answer_ = 0;
    signIn_->Cancel();  // an earlier login's answer (a failure) goes before this one waits
    callback_ = std::move(callback);
    // Set only after the Cancel above, whose failure text passes through Deliver and would clear
    // the flag again.
    waiting_ = true;
    std::string error;
    bool started = signIn_->Start(
        [this](const BrowserSignIn::Result& r) {
            // Cancelled, Refused and Failed are reported alike; only the error text tells them
            // apart.
            if (r.Outcome != BrowserSignIn::Result::Kind::Token) {
                LoginCallback(Failure("login", r.Error));
                return;
            }
            // Kept for logout to revoke. It is stored before the profile is fetched, so a token
            // whose userinfo request fails can still be revoked.
            accessToken_ = r.AccessToken;
            platform::http::HttpRequest request;
            request.url = settings_.UserInfoUrl;
            request.headers = {{"Authorization", "Bearer " + r.AccessToken}, {"Accept", "application/json"}};
            request.timeout = 30;
            request.maxBodyBytes = 64 * 1024;
            // Following no redirects keeps the bearer token from being sent on to another address.
            request.maxRedirects = 0;
            // Copied because the result is only a reference into the sign-in, while the reply
            // arrives after this handler has returned.
            const std::int64_t expiresIn = r.ExpiresIn;
            const std::string scope = r.Scope;
            request_ = services_.http->Send(std::move(request), [this, expiresIn, scope](platform::http::HttpResponse reply) {
                request_ = 0;
                // Parsing without exceptions gives a discarded value for bad JSON. "sub" is
                // required because it becomes the id that Deliver insists on.
                auto j = nlohmann::json::parse(reply.body, nullptr, false);
                if (!reply.Ok() || j.is_discarded() || !j.is_object() || Text(j, "sub").empty()) {
                    LoginCallback(Failure("login", "userinfo request failed: " + reply.Describe()));
                    return;
                }
                User u;
                u.id = Text(j, "sub");
                u.status = true;
                u.event_name = "login";
                u.email = Text(j, "email");
                u.displayName = Text(j, "name");
                u.givenName = Text(j, "given_name");
                u.familyName = Text(j, "family_name");
                u.photoUrl = Text(j, "picture");
                // Counted from the arrival of this reply: 3600 gives a time one hour from now.
                // Without a lifetime from the provider the field stays as it was.
                if (expiresIn > 0) u.expirationTime = UtcIn(expiresIn);
                // An id for this application only, so the account id itself need not travel further.
                auto digest = platform::Crypto::HmacSha256(settings_.ClientId, u.id);
                // The digest is 32 bytes, so 64 hex digits, of which the first 32 (128 bits) are
                // kept. The same user and client id give the same value each time; a changed
                // ClientId changes it for every user.
                u.obfuscatedIdentifier = platform::Crypto::ToHex(digest).substr(0, 32);
                std::istringstream words(scope);
                // Splits on white space: "openid email" gives two entries, an empty scope none.
                for (std::string w; words >> w;) u.grantedScopes.push_back(w);
                LoginCallback(u.toJson());
            });
        },
        error);
    // A Start that fails never runs its handler, so the failure has to be answered here.
    if (!started) AnswerLater("LoginCallback", Failure("login", error));
}

void GoogleLogin::logout(Callback callback) {
    if (request_ && services_.http) services_.http->Cancel(request_);
    request_ = 0;
    if (answer_ && services_.scheduler) services_.scheduler->Cancel(answer_);
    answer_ = 0;
    signIn_->Cancel();
    callback_ = std::move(callback);
    waiting_ = true;
    nlohmann::ordered_json ok;
    ok["status"] = true;
    ok["event_name"] = "logout";
    ok["error"] = "";
    // With no token held, no HTTP client or an unusable revoke address, no request is made: the
    // token is forgotten and the logout is answered as a success.
    if (accessToken_.empty() || !services_.http ||
        !BrowserSignIn::IsUsableAddress(settings_.RevokeUrl, settings_.AllowPlainHttp)) {
        accessToken_.clear();
        AnswerLater("LogoutCallback", ok.dump());
        return;
    }
    platform::http::HttpRequest request;
    request.method = "POST";
    request.url = settings_.RevokeUrl;
    request.contentType = "application/x-www-form-urlencoded";
    request.body = platform::http::FormEncode({{"token", accessToken_}});
    request.timeout = 30;
    request.maxBodyBytes = 16 * 1024;
    request.maxRedirects = 0;
    // Must follow the encoding of the body, which reads the token.
    accessToken_.clear();  // signed out here whatever the provider says
    request_ = services_.http->Send(std::move(request), [this, ok](platform::http::HttpResponse reply) {
        request_ = 0;
        // A failed revoke is reported with status false, although the token is already forgotten
        // here.
        LogoutCallback(reply.Ok() ? ok.dump() : Failure("logout", "revoke failed: " + reply.Describe()));
    });
}

void GoogleLogin::Deliver(const char* name, const std::string& json, bool needsId) {
    spdlog::info("{}::{}={}", kLog, name, json);
    if (!waiting_) return;  // no receiver: nobody asked, or the answer already came
    // Cleared before any callback runs, so that a callback may start a new login or logout and
    // have its wait stand. A login text refused below has ended the wait too.
    waiting_ = false;
    // A login answer counts only with a user id: a member "id" that is a non-empty text (a mere
    // substring "id" would also match "invalid" in an error).
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (needsId) {
        if (parsed.is_discarded() || !parsed.is_object()) return;
        // {"id":7} and {"id":""} are both refused.
        auto id = parsed.find("id");
        if (id == parsed.end() || !id->is_string() || id->get<std::string>().empty()) return;
    }
    // A text that does not parse as a record gives a default User, so a logout or iOS caller is
    // still answered.
    User user = app::ParseRecord<User>(json).value_or(User{});
    // Runs from a copy because the callback may call login or logout, which assigns callback_ and
    // would destroy the function while it runs. No member is touched after the call.
    Callback callback = callback_;
    if (callback) callback(user);
}

void GoogleLogin::LoginCallback(const std::string& json) { Deliver("LoginCallback", json, true); }
void GoogleLogin::LogoutCallback(const std::string& json) { Deliver("LogoutCallback", json, false); }
void GoogleLogin::IOSCallback(const std::string& json) { Deliver("IOSCallback", json, false); }

}  // namespace pellino::account
