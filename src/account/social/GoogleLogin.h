#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/social/User.h"
#include "app/SingleInstance.h"

namespace pellino::platform::http {
class NetworkService;
class HttpClient;
}  // namespace pellino::platform::http
namespace pellino::engine {
class Scheduler;
}
namespace pellino::app {
class Config;
}

namespace pellino::account {

class BrowserSignIn;

// Google sign-in on the desktop. `login` runs the browser sign-in with a loopback redirect (state
// and PKCE checked, as for Facebook), reads the user from the provider's userinfo endpoint and
// answers through LoginCallback with the sign-in layer's JSON text; `logout` revokes the token and
// answers through LogoutCallback. The callbacks are also the receiver's public operations, so any
// source of such a text (the iOS one included) can deliver it. A login text reaches the kept
// callback only when it is a JSON object with a non-empty "id"; logout and iOS texts always do.
// Each callback logs its name, "=" and the text (which never carries a token), and ends the wait.
class GoogleLogin : public app::SingleInstance<GoogleLogin> {
public:
    struct Settings {
        std::string AuthorizeUrl;
        std::string TokenUrl;
        std::string UserInfoUrl;
        std::string RevokeUrl;
        std::string ClientId;
        bool AllowPlainHttp = false;
        double TimeoutSeconds = 300;
    };
    struct Services {
        platform::http::NetworkService* network = nullptr;
        platform::http::HttpClient* http = nullptr;
        engine::Scheduler* scheduler = nullptr;
        std::function<bool(const std::string& url)> openBrowser;
    };
    using Callback = std::function<void(const User&)>;

    GoogleLogin(Settings settings, Services services);
    ~GoogleLogin();

    // The google_* configuration keys; an address left empty is the room server's test page.
    static Settings FromConfig(const app::Config& config);

    void login(Callback callback);
    void logout(Callback callback);

    // The receiver's operations.
    void LoginCallback(const std::string& json);
    void LogoutCallback(const std::string& json);
    void IOSCallback(const std::string& json);

    bool IsWaiting() const { return waiting_; }
    std::optional<std::uint16_t> RedirectPort() const;

private:
    void Deliver(const char* name, const std::string& json, bool needsId);
    void AnswerLater(const char* name, std::string json);

    Settings settings_;
    Services services_;
    std::unique_ptr<BrowserSignIn> signIn_;
    Callback callback_;
    bool waiting_ = false;  // a receiver exists: a call was made and not yet answered
    std::string accessToken_;
    std::uint64_t request_ = 0;
    std::uint64_t answer_ = 0;  // a scheduled answer
};

}  // namespace pellino::account
