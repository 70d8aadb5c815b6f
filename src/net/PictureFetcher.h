#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ApplicationManager.h"

namespace pellino::platform::http {
class HttpClient;
}

namespace pellino::net {

// Downloads pictures by address for the application manager (profile pictures of other players,
// the server's pictures): https only (http only when plain addresses are allowed), never a
// loopback, private or link-local host unless it is the room server's own, the body capped.
class PictureFetcher {
public:
    struct Policy {
        bool allowPlainHttp = false;
        std::string roomServerHost;  // the one local host that may serve pictures
        std::size_t maxBodyBytes = 4u << 20;
        double timeoutSeconds = 20;
    };

    PictureFetcher(platform::http::HttpClient& http, Policy policy);

    // Why an address may not be fetched; nothing when it may.
    std::optional<std::string> Refusal(std::string_view url) const;
    // True for loopback, private, link-local, unspecified and "localhost" hosts.
    static bool IsLocalHost(std::string_view host);
    // The getter the application manager uses.
    app::HttpGetter Getter();

private:
    platform::http::HttpClient& http_;
    Policy policy_;
};

}  // namespace pellino::net
