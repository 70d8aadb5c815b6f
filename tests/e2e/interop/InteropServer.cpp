// The hub server with a test hub and page, for the official JavaScript
// client: prints "listening on URL" and serves until killed or stdin closes.
#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/read.hpp>
#include <cstdio>
#include <iostream>

#include "hub/HubServer.h"
#include "web/HttpServer.h"
#include "web/Router.h"

using namespace pellino::server;
using json = nlohmann::json;

// Everything runs on this one thread inside io.run(). The handlers hold references to locals of
// main, so those locals must outlive the loop.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hub_interop_server PAGE_DIR NODE_MODULES_DIR\n");
        return 2;
    }
    boost::asio::io_context io;
    Router router;
    HubServerOptions hubOptions;
    // The heartbeat is half of keepAlive, and disconnectTimeout spans six keepAlive periods.
    hubOptions.keepAlive = 1.0;
    hubOptions.disconnectTimeout = 6.0;
    hubOptions.heartbeat = 0.5;
    HubServer hub(io, router, hubOptions);
    hub.AddMethod("Event", "Echo", 1, [](HubCallContext&, const json& args) { return args[0]; });
    // The push goes to the caller's own connection before the method returns its null result; an
    // argument of "x" is sent as ["x", "from server"].
    hub.AddMethod("Event", "CallMeBack", 1, [&hub](HubCallContext& call, const json& args) {
        hub.Send(call.connection.connectionId, "Event", "serverCall", json::array({args[0], "from server"}));
        return json();
    });
    hub.SetOnReconnected([](const HubConnectionInfo& c) { spdlog::info("interop: {} reconnected", c.connectionId); });
    router.Add("GET", "/test/drop", [&hub](const HttpRequest&) {
        hub.DropSocket();
        return HttpResponse::Text(200, "dropped");
    });
    router.Add("GET", "/favicon.ico", [](const HttpRequest&) { return HttpResponse::Text(204, ""); });
    router.ServeDirectory("/lib/jquery", std::string(argv[2]) + "/jquery/dist");
    router.ServeDirectory("/lib/signalr", std::string(argv[2]) + "/signalr");
    router.ServeDirectory("/", argv[1]);
    HttpServer http(io, router, {});
    if (auto err = http.Start()) {
        std::fprintf(stderr, "hub_interop_server: %s\n", err->c_str());
        return 1;
    }
    // std::endl flushes, so a driver reading through a pipe gets the line at once.
    std::cout << "listening on " << http.BaseUrl() << std::endl;
    // Ends when the driver closes our standard input (or dies).
    boost::asio::posix::stream_descriptor in(io, ::dup(0));
    char byte;
    // Declared before it is assigned because the lambda passes itself to the next read.
    std::function<void(const boost::system::error_code&, std::size_t)> onRead;
    onRead = [&](const boost::system::error_code& ec, std::size_t) {
        // End of file also arrives as an error code; stopping the context lets io.run() return and
        // the process exit with 0. Bytes that do arrive are discarded.
        if (ec) return io.stop();
        boost::asio::async_read(in, boost::asio::buffer(&byte, 1), onRead);
    };
    // Starts the chain; each completed read then queues the next, so only one is pending at a
    // time.
    boost::asio::async_read(in, boost::asio::buffer(&byte, 1), onRead);
    io.run();
    return 0;
}
