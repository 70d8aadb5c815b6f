#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "main/ServerConfig.h"
#include "web/HttpTypes.h"

namespace pellino::server {

class Router;

// Stand-ins for the two social sign-in providers, for development and tests. Each has an
// authorisation page (a form where the tester picks the test user's first and last name and
// e-mail address), a token endpoint and a user endpoint:
//
//   Facebook-like: GET/POST /dev/facebook/dialog/oauth, POST /dev/facebook/oauth/access_token,
//                  GET /graph/me?fields=..., GET /graph/{id}/picture (a generated PNG)
//   Google-like:   GET/POST /dev/google/auth, POST /dev/google/token, GET /dev/google/userinfo,
//                  POST /dev/google/revoke
//
// The desktop sign-in pattern is enforced as a real provider would: the redirect address must be
// plain http on a loopback address; a code is single-use, lives `CodeTtl` seconds and is bound to
// the client id, the redirect address and the PKCE challenge (S256 only); the user endpoints need
// the access token ("Authorization: Bearer"). The state value is handed back unchanged. Codes and
// tokens live in memory only and are never logged.
class TestSignIn {
public:
    TestSignIn(TestSignInSettings settings, std::function<std::int64_t()> clock);

    void Mount(Router& router);

    // The Facebook user id an unexpired Facebook access token was issued for.
    std::optional<std::string> FacebookUserOf(const std::string& accessToken) const;
    std::size_t LiveCodes() const { return codes_.size(); }

    HttpResponse AuthorizePage(const std::string& provider, const HttpRequest& request);
    HttpResponse Token(const std::string& provider, const HttpRequest& request);
    HttpResponse FacebookMe(const HttpRequest& request);
    HttpResponse FacebookPicture(const HttpRequest& request);
    HttpResponse GoogleUserInfo(const HttpRequest& request);
    HttpResponse GoogleRevoke(const HttpRequest& request);

    // The test user id a provider gives an e-mail address (or, without one, the name): stable
    // across restarts, so the same test user finds the same account again.
    static std::string UserIdFor(const std::string& provider, const std::string& email, const std::string& first,
                                 const std::string& last);
    // A small PNG portrait in colours taken from the id.
    static std::string PortraitPng(const std::string& id, int side);
    // True for an http address whose host is 127.0.0.0/8, ::1 or "localhost", with a port.
    static bool IsLoopbackRedirect(const std::string& url);
    // base64url (no padding) of SHA-256 of the verifier.
    static std::string S256(const std::string& verifier);

private:
    struct User {
        std::string Id, FirstName, LastName, Email;
    };
    struct Code {
        std::string Provider, ClientId, RedirectUri, Challenge;
        User Who;
        std::int64_t Expires = 0;
    };
    struct Grant {
        std::string Provider;
        User Who;
        std::int64_t Expires = 0;
    };
    const Grant* Bearer(const std::string& provider, const HttpRequest& request);
    void DropExpired();

    TestSignInSettings settings_;
    std::function<std::int64_t()> clock_;
    std::map<std::string, Code> codes_;
    std::map<std::string, Grant> tokens_;
};

}  // namespace pellino::server
