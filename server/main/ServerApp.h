#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main/ServerConfig.h"

namespace boost::asio {
class io_context;
}

namespace pellino::server {

// The composition root of pellino-server: store, rooms, sessions, calls, hub, web pages and
// the HTTP listener on one io_context.
class ServerApp {
public:
    explicit ServerApp(ServerConfig config);
    ~ServerApp();
    // Opens the database and starts listening; the reason on failure.
    std::optional<std::string> Start(boost::asio::io_context& io);
    // The address it listens on ("127.0.0.1:PORT").
    std::string ListenAddress() const;
    void Stop();

    struct Parts;

private:
    ServerConfig config_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace pellino::server
