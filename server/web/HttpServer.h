#pragma once
// The HTTP/1.1 and WebSocket listener on Beast: keep-alive connections,
// request size limits and deadlines, optional TLS from PEM certificate and
// key files. Requests go to a Router; everything runs on the given io_context.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "web/Router.h"

namespace boost::asio {
class io_context;
}

namespace pellino::server {

struct HttpServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port (see Port())
    std::string certFile;    // both set: TLS on every connection
    std::string keyFile;
    std::size_t maxBodyBytes = 16u << 20;
    std::size_t maxHeaderBytes = 16u << 10;
    double requestTimeout = 30.0;  // seconds to receive one request and send its reply
    double idleTimeout = 60.0;     // an idle keep-alive connection is closed after this
    std::size_t maxWebSocketMessage = 64u << 10;
};

class HttpServer {
public:
    HttpServer(boost::asio::io_context& io, Router& router, HttpServerOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; the error text on failure (address in use, bad certificate).
    std::optional<std::string> Start();
    // Closes the listener and every connection.
    void Stop();
    std::uint16_t Port() const;
    const HttpServerOptions& Options() const { return options_; }
    bool Tls() const { return !options_.certFile.empty(); }
    // "http://127.0.0.1:port" (https when TLS).
    std::string BaseUrl() const;
    std::size_t OpenConnections() const;

    struct Impl;

private:
    HttpServerOptions options_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace pellino::server
