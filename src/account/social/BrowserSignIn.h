#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellino::platform::http {
class NetworkService;
class HttpClient;
}  // namespace pellino::platform::http
namespace pellino::engine {
class Scheduler;
}

namespace pellino::account {

// One desktop sign-in with an authorisation code: a loopback listener for the browser's return,
// a random state value and a PKCE verifier (S256 challenge), the system browser opened at the
// provider's page, and on the return the state checked and the code exchanged for an access
// token. A return with a missing or different state is refused (no exchange). The listener always
// closes: on the return, on Cancel, on the time limit and when this object goes. Everything runs
// on the update thread. Neither the code nor the token is ever logged.
class BrowserSignIn {
public:
    struct Endpoints {
        std::string AuthorizeUrl;
        std::string TokenUrl;
        std::string ClientId;
        std::string Scope;
        bool AllowPlainHttp = false;  // http addresses besides https
        double TimeoutSeconds = 300;
    };
    struct Services {
        platform::http::NetworkService* network = nullptr;
        platform::http::HttpClient* http = nullptr;
        engine::Scheduler* scheduler = nullptr;  // the time limit (real time); none without it
        std::function<bool(const std::string& url)> openBrowser;
    };
    struct Result {
        enum class Kind { Token, Cancelled, Refused, Failed };
        Kind Outcome = Kind::Failed;
        std::string AccessToken;  // for Token
        std::string Error;        // why it did not end in a token (never holds a secret)
        std::int64_t ExpiresIn = 0;  // seconds, when the provider said
        std::string Scope;           // granted scopes (space separated), when the provider said
    };
    using Done = std::function<void(const Result&)>;

    BrowserSignIn(Services services, Endpoints endpoints);
    ~BrowserSignIn();
    BrowserSignIn(const BrowserSignIn&) = delete;
    BrowserSignIn& operator=(const BrowserSignIn&) = delete;

    // Starts; `done` runs exactly once later (it may destroy this object). False, with the reason,
    // when it could not start (then `done` never runs). A sign-in still running is cancelled first.
    bool Start(Done done, std::string& error);
    // Ends a running sign-in as cancelled ("cancelled").
    void Cancel();
    bool IsRunning() const;
    std::optional<std::uint16_t> RedirectPort() const;

    // The address the browser is sent to (exposed for tests).
    static std::string AuthorizeAddress(const Endpoints& endpoints, const std::string& redirectUri, const std::string& state,
                                        const std::string& challenge);
    // base64url without padding of SHA-256 of the verifier.
    static std::string Challenge(const std::string& verifier);
    // 32 random bytes as base64url (43 characters); empty when no random bytes are available.
    static std::string RandomValue();
    // Whether the address may be used: https, or http when plain addresses are allowed.
    static bool IsUsableAddress(const std::string& url, bool allowPlainHttp);

    struct Attempt;

private:
    void Finish(Result result);

    Services services_;
    Endpoints endpoints_;
    std::unique_ptr<Attempt> attempt_;
};

}  // namespace pellino::account
