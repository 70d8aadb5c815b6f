#pragma once
// Routes requests to handlers by method and path (matched without regard to
// case, as the hub's clients expect), exact paths before the longest prefix.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/HttpTypes.h"
#include "web/WebSocketChannel.h"

namespace pellino::server {

class Router {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    using AsyncHandler = std::function<void(const HttpRequest&, Respond)>;
    // A WebSocket upgrade: refuse with a reply, or accept and get the channel once open.
    struct Upgrade {
        std::optional<HttpResponse> refuse;
        std::function<void(std::shared_ptr<WebSocketChannel>)> accepted;
    };
    using UpgradeHandler = std::function<Upgrade(const HttpRequest&)>;

    // method "*" matches any method. A later route for the same method and path replaces the earlier.
    void Add(std::string method, std::string path, Handler handler);
    void AddAsync(std::string method, std::string path, AsyncHandler handler);
    // Every path under `prefix` ("/signalr" matches "/signalr" and "/signalr/...").
    void AddPrefix(std::string method, std::string prefix, AsyncHandler handler);
    void AddWebSocket(std::string prefix, UpgradeHandler handler);
    // Serves the files of `directory` under `prefix` (GET/HEAD; no escape from the folder).
    void ServeDirectory(std::string prefix, std::string directory);
    // Reply when no route matches (default 404 "Not found").
    void SetNotFound(Handler handler) { notFound_ = std::move(handler); }

    // Used by the listener.
    void Dispatch(const HttpRequest& request, Respond respond) const;
    Upgrade DispatchUpgrade(const HttpRequest& request) const;

    // Content type by file extension (html, js, css, png, jpg, svg, json, txt).
    static std::string ContentTypeFor(const std::string& path);

private:
    struct Route {
        std::string method;
        std::string path;  // lower case
        bool prefix = false;
        AsyncHandler handler;
    };
    struct WsRoute {
        std::string prefix;
        UpgradeHandler handler;
    };
    const Route* Find(const std::string& method, const std::string& path) const;

    std::vector<Route> routes_;
    std::vector<WsRoute> wsRoutes_;
    Handler notFound_;
};

}  // namespace pellino::server
