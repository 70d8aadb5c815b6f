#pragma once
// One accepted server WebSocket, without Beast types: text frames out,
// text frames in. A binary frame or a message over the size limit closes the
// socket cleanly (close frame), and the closed handler runs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pellino::server {

class WebSocketChannel {
public:
    virtual ~WebSocketChannel() = default;
    // Handlers run on the io_context's thread; `closed` runs once, not after Close/Abort.
    virtual void SetHandlers(std::function<void(std::string_view text)> message,
                             std::function<void(std::string reason)> closed) = 0;
    // Queues a text frame; false when the socket is gone.
    virtual bool Send(std::string text) = 0;
    // Close frame, then the socket ends.
    virtual void Close() = 0;
    // Drops the TCP connection silently (no close frame).
    virtual void Abort() = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& RemoteAddress() const = 0;
};

}  // namespace pellino::server
