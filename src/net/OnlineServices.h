#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/DeviceManager.h"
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
        // The device report after a login; when not given, the desktop's own facts (DeviceFacts)
        // with the model and screen size below.
        std::function<RpcController::DeviceFacts()> deviceFacts;
        std::string deviceModel;
        std::function<std::pair<int, int>()> screenSize;  // pixels; 0 x 0 when not given
    };

    std::unique_ptr<platform::http::NetworkService> ownNetwork;
    platform::http::NetworkService* network = nullptr;
    std::unique_ptr<platform::http::HttpClient> http;
    std::unique_ptr<ServerManager> server;
    std::unique_ptr<RpcController> rpc;
    // Pictures by address for the application manager (its HttpGetter).
    std::unique_ptr<PictureFetcher> pictures;
    // The public address for the user announcement, looked up once at start (made here when the
    // composition root has none of its own).
    std::unique_ptr<app::DeviceManager> deviceManager;
    engine::Scheduler* scheduler = nullptr;
    std::uint64_t pollTimer = 0;  // polls a network loop of its own once per frame

    // Nothing, with the reason in error.
    static std::unique_ptr<OnlineServices> Create(const app::Config& config, Options options, std::string& error);
    // What this desktop reports about itself: no installer package, the model given, the host's
    // name, the operating system's name, release and machine, and the screen size.
    static RpcController::DeviceFacts DeviceFacts(const std::string& model, std::pair<int, int> screen);
    ~OnlineServices();
};

}  // namespace pellino::net
