#pragma once
// A hub server and the client's network service on one io_context over
// loopback, for tests of both ends.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hub/HubServer.h"
#include "platform/http/NetworkService.h"
#include "web/HttpServer.h"
#include "web/Router.h"

namespace pellino::testing {

struct LoopbackHub {
    explicit LoopbackHub(server::HubServerOptions hubOptions = Fast(), server::HttpServerOptions httpOptions = {}) {
        hub = std::make_unique<server::HubServer>(net.Io(), router, hubOptions);
        http = std::make_unique<server::HttpServer>(net.Io(), router, httpOptions);
        auto err = http->Start();
        EXPECT_FALSE(err) << err.value_or("");
    }
    ~LoopbackHub() {
        http->Stop();
        net.RunFor(0.01);
    }

    // Short timeouts so recovery paths take well under a second or two.
    static server::HubServerOptions Fast() {
        server::HubServerOptions o;
        o.keepAlive = 0.5;
        o.disconnectTimeout = 1.5;
        o.disconnectGrace = 0.2;
        o.transportConnectTimeout = 1.0;
        o.heartbeat = 0.1;
        return o;
    }

    std::string Url(const std::string& path = "/signalr") const { return http->BaseUrl() + path; }

    // Runs the loop until pred holds; false after `seconds` of real time.
    bool RunUntil(const std::function<bool()>& pred, double seconds = 5.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            net.RunFor(0.005);
        }
        return true;
    }
    void RunFor(double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) net.RunFor(0.005);
    }

    platform::http::NetworkService net;
    server::Router router;
    std::unique_ptr<server::HubServer> hub;
    std::unique_ptr<server::HttpServer> http;
};

}  // namespace pellino::testing
