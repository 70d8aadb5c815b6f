#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/social/FbUserProfileModel.h"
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

// Facebook sign-in on the desktop. The system browser opens the sign-in page; its answer comes
// back as a redirect to a one-shot listener on 127.0.0.1 (an ephemeral port). The returned state
// must be the one sent; the code is then exchanged (with the PKCE verifier) for an access token,
// and the Graph path "/me?fields=id,first_name,last_name,email" gives the user. Everything runs on
// the update thread: the listener and the requests live on the frame-polled network loop, the
// time limit on the scheduler's real clock. The access token is kept for the registration that
// follows and never logged.
//
// The composition root creates the one instance when online services exist; screens test
// SocialLogin::HasInstance() first.
class SocialLogin : public app::SingleInstance<SocialLogin> {
public:
    // Where the sign-in happens (settings; see app::Config).
    struct Settings {
        std::string AuthorizeUrl;  // the sign-in page
        std::string TokenUrl;      // code -> access token
        std::string GraphUrl;      // the Graph host, e.g. "https://graph.example" (no trailing "/")
        std::string ClientId;
        bool AllowPlainHttp = false;  // http addresses besides https (the configuration's switch)
        double TimeoutSeconds = 300;  // the sign-in is given up after this long
    };
    struct Services {
        platform::http::NetworkService* network = nullptr;
        platform::http::HttpClient* http = nullptr;
        engine::Scheduler* scheduler = nullptr;
        // Opens the address in the system browser; false when it could not be opened. Tests play the
        // browser here.
        std::function<bool(const std::string& url)> openBrowser;
        // Hides the loading dialog (a cancelled or failed sign-in, a reconnection).
        std::function<void()> hideLoader;
    };

    using Handler = std::function<void(const FbUserProfileModel&)>;

    SocialLogin(Settings settings, Services services);
    ~SocialLogin();

    // The settings from the configuration file (facebook_* keys); an address left empty is the room
    // server's test sign-in page.
    static Settings FromConfig(const app::Config& config);

    // Starts a sign-in and keeps both handlers (a sign-in still running is given up first).
    // `success` gets the user when the whole path worked; `failed` is never called (a cancelled or
    // failed sign-in is only logged and hides the loader).
    void FacebookLogin(Handler success, Handler failed);

    // The access token of the last successful sign-in (empty before one). The Facebook
    // registration carries it so that the server can check who signed in.
    const std::string& AccessToken() const { return accessToken_; }

    // Gives up a running sign-in: logs "User cancelled login", hides the loader, closes the listener.
    void Cancel();
    // The room connection came back: the loader is hidden.
    void OnReconnectedToServer();

    bool IsSigningIn() const;
    // The loopback port of the running sign-in's listener (tests).
    std::optional<std::uint16_t> RedirectPort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string accessToken_;
};

}  // namespace pellino::account
