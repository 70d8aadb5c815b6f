#pragma once
// A client WebSocket (ws or wss) on the network service: text messages in
// both directions, cookies from the shared jar on the upgrade, no
// subprotocol. Callbacks run on the update thread and never after Close,
// Abort or destruction.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/Url.h"

namespace pellino::platform::http {

class NetworkService;

class WebSocketClient {
public:
    struct Handlers {
        std::function<void(std::string_view text)> message;
        // The connection ended without Close/Abort being called (error text, or "closed by peer").
        std::function<void(std::string reason)> closed;
    };
    // error empty on success; httpStatus is the server's status when it refused the upgrade.
    using OpenCallback = std::function<void(std::string error, int httpStatus)>;

    explicit WebSocketClient(NetworkService& network);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Opens the socket to a ws/wss (or http/https) address; the deadline covers
    // the name look-up, TCP, TLS and the upgrade.
    void Open(const Url& url, double timeout, OpenCallback opened, Handlers handlers);
    // Queues a text frame; false when the socket is not open.
    bool Send(std::string text);
    // Sends a close frame and lets go; no more callbacks.
    void Close();
    // Drops the TCP connection without a close frame; no more callbacks.
    void Abort();
    bool IsOpen() const;
    // Largest incoming message accepted (bigger ones end the connection).
    void SetMaxMessageSize(std::size_t bytes) { maxMessage_ = bytes; }

    class Session;

private:
    NetworkService& network_;
    std::shared_ptr<Session> session_;
    std::size_t maxMessage_ = 4u << 20;
};

}  // namespace pellino::platform::http
