#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/PictureFetcher.h"
#include "net/RpcController.h"
#include "net/ServerManager.h"

namespace pellino::app {
class Config;
}
namespace pellino::platform::http {
class NetworkService;
class HttpClient;
}  // namespace pellino::platform::http

namespace pellino::net {

// The online half of the composition root: the network loop (the live one, or its own), the
// HTTP client, the room connection on the SignalR client and the call controller, made from
// the configuration, and the picture downloads of the application manager. Refuses to start without a valid payload key
// or a usable server address.
struct OnlineServices {
    struct Options {
        engine::Scheduler* scheduler = nullptr;
        INetUi* ui = nullptr;
        std::function<bool()> isReachable;
        ServerManager::Identity identity;
        std::function<RpcController::DeviceFacts()> deviceFacts;
    };

    std::unique_ptr<platform::http::NetworkService> ownNetwork;
    platform::http::NetworkService* network = nullptr;
    std::unique_ptr<platform::http::HttpClient> http;
    std::unique_ptr<ServerManager> server;
    std::unique_ptr<RpcController> rpc;
    // Pictures by address for the application manager (its HttpGetter).
    std::unique_ptr<PictureFetcher> pictures;
    engine::Scheduler* scheduler = nullptr;
    std::uint64_t pollTimer = 0;  // polls a network loop of its own once per frame

    // Nothing, with the reason in error.
    static std::unique_ptr<OnlineServices> Create(const app::Config& config, Options options, std::string& error);
    ~OnlineServices();
};

}  // namespace pellino::net
