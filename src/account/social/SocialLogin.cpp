/*
 * Signs a user in with Facebook in two steps: BrowserSignIn obtains an access token, then a Graph
 * request made with that token fills an FbUserProfileModel for the success handler. FacebookLogin
 * drives both steps, and Impl holds what they share: settings, services, handlers and the id of
 * the Graph request. IsSigningIn and Cancel have to look at both steps, because the browser part
 * is over once the Graph request is sent. A failure in either step is logged and hides the loader.
 */
#include "account/social/SocialLogin.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/social/BrowserSignIn.h"
#include "app/Config.h"
#include "platform/http/HttpClient.h"
#include "platform/http/Url.h"

namespace pellino::account {

namespace {
constexpr const char* kLog = "SocialLogin";
constexpr const char* kGraphMe = "/me?fields=id,first_name,last_name,email";

// Strips all trailing slashes, not just one; an empty string stays empty.
std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Reads one field leniently: a string as it is, a number as its JSON text (42 becomes "42"), and
// no value for a missing, null or otherwise typed field. The type is tested first because
// get<std::string>() throws on anything but a string.
app::NullableString Member(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return std::nullopt;
}
}  // namespace

struct SocialLogin::Impl {
    Settings settings;
    Services services;
    Handler success;
    Handler failed;
    std::unique_ptr<BrowserSignIn> signIn;
    // Zero means that no Graph request is pending; IsSigningIn, Cancel and the destructor rely on
    // this.
    std::uint64_t graphRequest = 0;
};

SocialLogin::Settings SocialLogin::FromConfig(const app::Config& config) {
    const auto& v = config.Get();
    // The slash is cut here so that appending "/dev/..." or "/graph" below gives exactly one.
    const std::string base = WithoutTrailingSlash(v.RoomServer);
    auto pick = [](const std::string& configured, const std::string& fallback) { return configured.empty() ? fallback : configured; };
    Settings s;
    s.AuthorizeUrl = pick(v.FacebookAuthUrl, base + "/dev/facebook/dialog/oauth");
    s.TokenUrl = pick(v.FacebookTokenUrl, base + "/dev/facebook/oauth/access_token");
    s.GraphUrl = WithoutTrailingSlash(pick(v.FacebookGraphUrl, base + "/graph"));
    s.ClientId = pick(v.FacebookClientId, "pellino-desktop");
    s.AllowPlainHttp = v.AllowPlainHttp;
    return s;
}

SocialLogin::SocialLogin(Settings settings, Services services) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    // Done again because Settings need not come from FromConfig, and paths that begin with "/" are
    // appended to GraphUrl later.
    impl_->settings.GraphUrl = WithoutTrailingSlash(impl_->settings.GraphUrl);
    impl_->services = std::move(services);
    BrowserSignIn::Endpoints e;
    e.AuthorizeUrl = impl_->settings.AuthorizeUrl;
    e.TokenUrl = impl_->settings.TokenUrl;
    e.ClientId = impl_->settings.ClientId;
    e.Scope = "email";
    e.AllowPlainHttp = impl_->settings.AllowPlainHttp;
    e.TimeoutSeconds = impl_->settings.TimeoutSeconds;
    // The desktop's counterpart of initialising the Facebook client: usable addresses.
    if (!BrowserSignIn::IsUsableAddress(impl_->settings.AuthorizeUrl, impl_->settings.AllowPlainHttp) ||
        !BrowserSignIn::IsUsableAddress(impl_->settings.TokenUrl, impl_->settings.AllowPlainHttp) ||
        !BrowserSignIn::IsUsableAddress(impl_->settings.GraphUrl, impl_->settings.AllowPlainHttp))
        spdlog::warn("{}::Failed to Initialize the Facebook SDK", kLog);
    // Built even after the warning above, since the other methods use signIn without a null test.
    impl_->signIn = std::make_unique<BrowserSignIn>(
        BrowserSignIn::Services{impl_->services.network, impl_->services.http, impl_->services.scheduler, impl_->services.openBrowser},
        std::move(e));
}

SocialLogin::~SocialLogin() {
    // The reply callback captures a bare this, so a pending request must be cancelled before the
    // object goes away.
    if (impl_->graphRequest && impl_->services.http) impl_->services.http->Cancel(impl_->graphRequest);
    // Released while the rest of Impl still exists, because its callback reaches into impl_ as
    // well.
    impl_->signIn.reset();
}

bool SocialLogin::IsSigningIn() const { return impl_->signIn->IsRunning() || impl_->graphRequest != 0; }
std::optional<std::uint16_t> SocialLogin::RedirectPort() const { return impl_->signIn->RedirectPort(); }

void SocialLogin::OnReconnectedToServer() {
    if (impl_->services.hideLoader) impl_->services.hideLoader();
}

void SocialLogin::Cancel() {
    // With a Graph request pending the browser step has already ended, so the logging and the
    // loader are handled here instead of by signIn.
    if (impl_->graphRequest && impl_->services.http) {
        impl_->services.http->Cancel(impl_->graphRequest);
        impl_->graphRequest = 0;
        spdlog::info("{}::User cancelled login", kLog);
        if (impl_->services.hideLoader) impl_->services.hideLoader();
        return;
    }
    impl_->signIn->Cancel();
}

void SocialLogin::FacebookLogin(Handler success, Handler failed) {
    Impl& m = *impl_;
    if (m.graphRequest && m.services.http) m.services.http->Cancel(m.graphRequest);
    m.graphRequest = 0;
    // A sign-in still waiting is given up first (logged as cancelled); the new handlers replace its.
    m.signIn->Cancel();
    m.success = std::move(success);
    m.failed = std::move(failed);
    // Dropped at once, so that the token of an earlier sign-in cannot pass for the result of this
    // one.
    accessToken_.clear();
    auto notSignedIn = [this] {
        spdlog::info("{}::User cancelled login", kLog);
        if (impl_->services.hideLoader) impl_->services.hideLoader();
    };
    std::string error;
    bool started = m.signIn->Start(
        [this, notSignedIn](const BrowserSignIn::Result& r) {
            spdlog::info("{}::FB LOGIN RESULT : {}", kLog, r.Error);
            if (r.Outcome != BrowserSignIn::Result::Kind::Token) {
                notSignedIn();
                return;
            }
            accessToken_ = r.AccessToken;
            platform::http::HttpRequest request;
            request.url = impl_->settings.GraphUrl + kGraphMe;
            request.headers = {{"Authorization", "Bearer " + r.AccessToken}, {"Accept", "application/json"}};
            request.timeout = 30;
            request.maxBodyBytes = 64 * 1024;
            request.maxRedirects = 0;  // the token goes to the Graph host and nowhere else
            impl_->graphRequest = impl_->services.http->Send(std::move(request), [this](platform::http::HttpResponse reply) {
                // Cleared before anything else, so IsSigningIn() no longer counts this request
                // when the success handler runs.
                impl_->graphRequest = 0;
                // With exceptions switched off, malformed text gives a discarded value, which the
                // next test catches.
                auto j = nlohmann::json::parse(reply.body, nullptr, false);
                if (!reply.Ok() || j.is_discarded() || !j.is_object() || j.contains("error")) {
                    // A Graph error ends the sign-in without a word to the user.
                    spdlog::info("{}::Graph request failed: {}", kLog, reply.Ok() ? "the reply is an error" : reply.Describe());
                    if (impl_->services.hideLoader) impl_->services.hideLoader();
                    return;
                }
                FbUserProfileModel user;
                user.UserId = Member(j, "id");
                user.FirstName = Member(j, "first_name");
                user.LastName = Member(j, "last_name");
                user.Email = Member(j, "email");
                // Without an id there is no picture path, and ProfileUrl stays unset. An id of
                // "42" gives GraphUrl followed by "/42/picture?type=large&return_ssl_resources=1".
                if (user.UserId && !user.UserId->empty())
                    user.ProfileUrl = impl_->settings.GraphUrl + "/" + platform::http::PercentEncode(*user.UserId) +
                                      "/picture?type=large&return_ssl_resources=1";
                Handler onSuccess = impl_->success;  // the handler may start another sign-in
                if (onSuccess) onSuccess(user);
            });
        },
        error);
    if (!started) {
        spdlog::warn("{}::FB LOGIN RESULT : {}", kLog, error);
        notSignedIn();
    }
}

}  // namespace pellino::account
