#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "main/ServerConfig.h"
#include "pages/PushMessages.h"
#include "rpc/EventHub.h"
#include "rpc/Sessions.h"
#include "rpc/Throttle.h"
#include "store/Store.h"
#include "web/HttpTypes.h"

namespace pellino::server {

class Router;

// The web side of the server: the four API endpoints the client posts forms to, the
// uploaded pictures, and plain HTML pages (test payment, ledger, game rules, development
// outbox, admin). A web request speaks for the user its session cookie is bound to (the
// cookie the hub issued at negotiate); forms naming another user are refused. Every text
// that reaches a page is HTML-escaped.
class WebPages {
public:
    WebPages(Store& store, Sessions& sessions, EventHub& hub, const ServerConfig& config, std::string sessionCookie,
             std::function<std::int64_t()> clock);

    void Mount(Router& router);

    HttpResponse Authorize(const HttpRequest& request);
    HttpResponse UpdateDeviceInfo(const HttpRequest& request);
    HttpResponse Kyc(const HttpRequest& request);
    HttpResponse UploadProfilePic(const HttpRequest& request);
    HttpResponse KycFile(const HttpRequest& request);
    HttpResponse Payment(const HttpRequest& request);
    HttpResponse Ledger(const HttpRequest& request);
    HttpResponse Rules(const HttpRequest& request);
    HttpResponse Outbox(const HttpRequest& request);
    HttpResponse Admin(const HttpRequest& request);
    // The development push service: a token for a device, the messages waiting for a token, and
    // a loopback (or admin) page that sends one to a user's registered token or to a token.
    HttpResponse PushRegister(const HttpRequest& request);
    HttpResponse PushPoll(const HttpRequest& request);
    HttpResponse DevPush(const HttpRequest& request);

    std::string ProfileDir() const;
    std::string KycDir() const;

private:
    std::optional<UserKey> SessionUser(const HttpRequest& request) const;
    bool IsAdmin(const HttpRequest& request) const;
    std::string AdminToken(const HttpRequest& request) const;
    // Stores validated picture bytes under dir with a random name; the name, or nothing.
    std::optional<std::string> SavePicture(const std::string& dir, UserKey user, const std::string& base64, std::string& error);
    HttpResponse AdminPage(const std::string& token, const std::string& notice);

    Store& store_;
    Sessions& sessions_;
    EventHub& hub_;
    const ServerConfig& config_;
    std::string sessionCookie_;
    std::function<std::int64_t()> clock_;
    std::map<std::string, std::int64_t> adminTokens_;  // token -> expiry
    std::map<std::string, std::int64_t> paymentNonces_;  // nonce -> expiry
    Throttle adminThrottle_{3, 5, 600, 3600};
    PushMessages push_;
};

}  // namespace pellino::server
