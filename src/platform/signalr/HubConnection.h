#pragma once
// A classic SignalR hub client (protocol 1.5, WebSockets transport) on the
// network service's io_context. Everything runs on the update thread.
//
// Start: negotiate -> WebSocket /connect -> wait for the init frame -> /start.
// Hub invocations {H,M,A,I} carry a counter id; results come back by id,
// each call has its own deadline. Server calls reach the handler registered
// for that hub and method, names matched without regard to case; a handler
// that throws is logged and the next message is dispatched as usual; a frame
// that does not parse is logged and dropped.
// The keep-alive watch follows the negotiate reply (lost at KeepAliveTimeout,
// slow at two thirds of it, checked every third of the gap). A lost socket
// (closed, keep-alive lost, or the server's shutting-down flag) moves to
// Reconnecting: calls in flight fail, /reconnect is tried at once and then at
// every reconnect interval with the last message id and groups token, until
// DisconnectTimeout has passed in Reconnecting or the time since the last
// frame reaches DisconnectTimeout + KeepAliveTimeout, or the server refuses
// the token (4xx). Then the state is Disconnected and the caller starts again
// (a new connection id; groups and state are gone). Stop posts /abort with
// the same cookies and closes the socket.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pellino::platform::http {
class NetworkService;
}

namespace pellino::platform::signalr {

enum class ConnectionState { Disconnected, Connecting, Connected, Reconnecting };
const char* ToString(ConnectionState state);

struct HubConnectionOptions {
    // Base address of the SignalR endpoint, e.g. "https://host:5001/signalr".
    // /negotiate, /start, /abort and /ping are made from it; /connect and
    // /reconnect from the negotiate reply's Url on the same host.
    std::string url;
    // Hubs listed in connectionData (names as the server registered them or in any casing).
    std::vector<std::string> hubs;
    // Extra query parameters added to every request (already plain text; encoded here).
    std::vector<std::pair<std::string, std::string>> query;
    double invocationTimeout = 30.0;
    // Added to the server's TransportConnectTimeout while waiting for init.
    double initExtraTimeout = 5.0;
    // Deadline of negotiate, /start and /abort.
    double requestTimeout = 15.0;
    // Pause between /reconnect attempts (the first is made at once).
    double reconnectInterval = 2.0;
};

// The negotiate reply, as the connection uses it.
struct NegotiateInfo {
    std::string url;  // mount path, e.g. "/signalr"
    std::string connectionToken;
    std::string connectionId;
    std::optional<double> keepAliveTimeout;  // nothing: keep-alive disabled
    double disconnectTimeout = 30.0;
    double transportConnectTimeout = 5.0;
    std::string protocolVersion;
    bool tryWebSockets = true;
};

// Outcome of one invocation: the result value, or the error text.
struct InvokeResult {
    bool ok = false;
    nlohmann::json value;  // null when the method returned nothing
    std::string error;
    bool hubError = false;  // the server's hub error (H:true), with its data in `value`
};

class HubConnection {
public:
    using Handler = std::function<void(const nlohmann::json& args)>;
    using StateHandler = std::function<void(ConnectionState oldState, ConnectionState newState)>;

    HubConnection(http::NetworkService& network, HubConnectionOptions options);
    // Closes the socket without callbacks (no /abort: call Stop for a clean leave).
    ~HubConnection();
    HubConnection(const HubConnection&) = delete;
    HubConnection& operator=(const HubConnection&) = delete;

    // Registers the handler for server calls of `method` on `hub` (replaces an earlier one).
    void On(const std::string& hub, const std::string& method, Handler handler);
    void Off(const std::string& hub, const std::string& method);

    // Starts from Disconnected; `done` gets nothing on success or the error text
    // (the state is Disconnected again then). Ignored (done gets an error) in another state.
    void Start(std::function<void(std::optional<std::string> error)> done = {});
    // Leaves: /abort with the token, then the socket closes. State Disconnected at once.
    void Stop();
    // Drops the socket and reconnects now (as if the socket were lost); only when Connected.
    void Reconnect();
    // GET /ping (no token, transport or connectionData): whether the server answered "pong".
    void Ping(std::function<void(bool alive)> done);

    // Calls `method` on `hub`; `done` runs once with the result, an error
    // (not connected, timed out, connection lost, server error) or not at all
    // when the connection is destroyed.
    void Invoke(const std::string& hub, const std::string& method, nlohmann::json args,
                std::function<void(InvokeResult)> done = {});

    ConnectionState State() const;
    const NegotiateInfo& Negotiated() const;
    const std::string& ConnectionId() const;
    // Last cursor (C) and groups token (G) received; sent on /reconnect.
    const std::string& MessageId() const;
    const std::string& GroupsToken() const;
    std::size_t PendingInvocations() const;

    // Notifications (single slots; a later set replaces the earlier one).
    void SetStateChanged(StateHandler handler);
    // Frames stopped coming for two thirds of the keep-alive timeout.
    void SetSlow(std::function<void()> handler);
    // Errors worth showing (start failed, reconnect given up, server error frame).
    void SetError(std::function<void(const std::string&)> handler);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};
}  // namespace pellino::platform::signalr
