// A virtual clock paced by the network service never runs ahead of a request in flight.
#include "platform/http/NetworkService.h"

#include <gtest/gtest.h>

#include <boost/asio/steady_timer.hpp>

#include "platform/http/HttpClient.h"
#include "platform/signalr/LoopbackHub.h"

using pellino::platform::http::HttpClient;
using ServerResponse = pellino::server::HttpResponse;
using pellino::server::Respond;
using pellino::testing::LoopbackHub;

TEST(NetworkService, VirtualClockWaitsForARequestInFlight) {
    LoopbackHub env;
    // The server answers after 0.3 s of real time.
    env.router.AddAsync("GET", "/late", [&](const pellino::server::HttpRequest&, Respond respond) {
        auto timer = std::make_shared<boost::asio::steady_timer>(env.net.Io(), std::chrono::milliseconds(300));
        timer->async_wait([timer, respond](const boost::system::error_code&) {
            respond(ServerResponse::Text(200, "late"));
        });
    });
    HttpClient client(env.net);
    double virtualNow = 0.0;
    std::optional<double> arrivedAt;
    client.Get(env.Url("/late"), [&](pellino::platform::http::HttpResponse r) {
        EXPECT_EQ(r.body, "late");
        arrivedAt = virtualNow;
    });
    auto realStart = std::chrono::steady_clock::now();
    // A headless loop: frames of 1/60 s that would take no real time at all.
    while (!arrivedAt && virtualNow < 10.0) {
        env.net.PaceVirtualFrame(1.0 / 60.0);
        virtualNow += 1.0 / 60.0;
    }
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    // Unpaced, the loop would reach 10 virtual seconds at once and never see the reply.
    ASSERT_TRUE(arrivedAt);
    // The virtual clock did not get further than real time. It may lag behind it on a busy
    // machine (a frame's own work is not waited for), so only the upper bound is certain.
    EXPECT_GT(*arrivedAt, 0.0);
    EXPECT_LE(*arrivedAt, real + 1.0 / 30.0);
    EXPECT_FALSE(env.net.HasPendingWork());
    EXPECT_EQ(env.net.MaxIdleWait(1.0 / 60.0), std::nullopt);
}
