#pragma once

#include <functional>
#include <string>

#include "app/Enums.h"

namespace pellino::net {

// States of the room connection as the room layer reacts to them.
enum class ConnectionState : int {
    Initial = 0,
    Authenticating = 1,
    Negotiating = 2,
    Connecting = 3,
    Connected = 4,
    Reconnecting = 5,
    Closed = 6
};

// The hub connection the room layer drives: open, close, reconnect, call a hub method with one
// string argument, handle server calls whose first argument is a string, and the connection
// notifications. The SignalR client implements it; unit tests use a recording one.
class IHubClient {
public:
    struct Notifications {
        std::function<void()> connected;     // opened by Open
        std::function<void()> reconnected;   // back after the client's own reconnect
        std::function<void()> reconnecting;  // the client lost the socket and tries to resume
        std::function<void()> closed;
        std::function<void(const std::string&)> error;
        std::function<void(const std::string&)> openFailed;  // Open did not get a connection
        std::function<void(ConnectionState oldState, ConnectionState newState)> stateChanged;
    };
    using Handler = std::function<void(const std::string& argument)>;

    virtual ~IHubClient() = default;

    virtual void SetNotifications(Notifications notifications) = 0;
    // Server calls of a method (matched without regard to case) on the one hub.
    virtual void On(const std::string& method, Handler handler) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Reconnect() = 0;
    virtual ConnectionState State() const = 0;
    // Calls a hub method with one argument; a failure is reported through the error notification.
    virtual void Send(const std::string& method, const std::string& argument) = 0;
};

}  // namespace pellino::net

namespace pellino::app {
PELLINO_ENUM_TRAITS(net::ConnectionState, PELLINO_M(Initial), PELLINO_M(Authenticating), PELLINO_M(Negotiating),
                    PELLINO_M(Connecting), PELLINO_M(Connected), PELLINO_M(Reconnecting), PELLINO_M(Closed));
}  // namespace pellino::app
