#pragma once
// The classic SignalR server (protocol 1.2 to 2.0, WebSockets transport)
// mounted on a Router: /negotiate, /connect, /reconnect, /start, /abort, /ping.
//
// Connections: a negotiate makes a connection id (random 128 bits) and a
// token that binds it to the caller's session cookie, signed with HMAC; a
// token that does not verify is refused with 400, one used with another
// session cookie with 403, and one of a connection that has ended (aborted,
// or disconnected after losing its socket) with 403. The session cookie is
// issued on /negotiate when the request has none; the application binds its
// login to it. Each connection keeps a cursor and a ring buffer of the
// messages sent to it, so /reconnect resumes where the client left off and
// messages sent while the socket was down are delivered then. Groups travel
// to the client in a signed groups token and are rejoined from it.
// Hubs and methods are matched without regard to case, overloads by argument
// count; outgoing H is the hub's registered name. Results go at the top
// level, calls inside M. {} goes to each connection once per KeepAlive, a
// slice of the connections at a time; a connection whose socket is gone is
// disconnected DisconnectTimeout + grace later.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace boost::asio {
class io_context;
}

namespace pellino::server {

class Router;

struct HubServerOptions {
    std::string mountPath = "/signalr";
    double keepAlive = 10.0;  // seconds between {} frames; 0 disables keep-alive
    double disconnectTimeout = 30.0;
    double disconnectGrace = 5.0;  // added to disconnectTimeout after the socket is lost
    double transportConnectTimeout = 5.0;
    double heartbeat = 1.0;  // how often lost sockets and stale negotiations are checked
    std::size_t messageBufferSize = 1000;
    // Seconds a sent frame is kept for a reconnect to replay; older frames are dropped as new ones
    // are sent (0: no age limit). Well beyond the reconnect window (disconnectTimeout + grace), it
    // keeps a busy connection's buffer to what a reconnect can still ask for.
    double messageBufferAge = 60.0;
    std::size_t maxStateChars = 4096;
    // Key of the token and cookie HMACs; random per process when empty
    // (tokens then die with the process, as they should).
    std::string tokenKey;
    std::string sessionCookie = "pellino.session";
    // Send the real text of any handler exception (otherwise only HubError texts).
    bool detailedErrors = false;
};

// Thrown by a hub method to send its message (and data) to the caller as a hub error.
class HubError : public std::runtime_error {
public:
    explicit HubError(const std::string& message, nlohmann::json data = nullptr)
        : std::runtime_error(message), data_(std::move(data)) {}
    const nlohmann::json& Data() const { return data_; }

private:
    nlohmann::json data_;
};

// Who a lifecycle notification or a hub call is about.
struct HubConnectionInfo {
    std::string connectionId;
    std::string session;  // the session cookie's value
    std::string remoteAddress;
};

// A hub call in progress.
struct HubCallContext {
    const HubConnectionInfo& connection;
    const std::string& hub;     // registered name
    const std::string& method;  // registered name
    nlohmann::json& state;      // the caller's state (S), sent back when changed
};

// Fault injection for tests of the client's recovery.
struct HubFaults {
    bool stopKeepAlives = false;
    bool rejectStart = false;
    double initDelay = 0.0;  // seconds before the init frame after /connect
};

class HubServer {
public:
    // Returns the result (null for none); throw HubError for a refusal the caller should see.
    using Method = std::function<nlohmann::json(HubCallContext& call, const nlohmann::json& args)>;
    using Lifecycle = std::function<void(const HubConnectionInfo& connection)>;
    using Disconnected = std::function<void(const HubConnectionInfo& connection, bool stopCalled)>;

    HubServer(boost::asio::io_context& io, Router& router, HubServerOptions options = {});
    ~HubServer();
    HubServer(const HubServer&) = delete;
    HubServer& operator=(const HubServer&) = delete;

    // Registers `method` of `hub` taking `argCount` arguments (the first
    // registration's spelling of the hub name is its canonical name).
    void AddMethod(const std::string& hub, const std::string& method, int argCount, Method handler);

    // At /start (after the hubs' OnConnected, "started" is written), at a
    // successful /reconnect, and when a connection ends (stopCalled: /abort or Disconnect).
    void SetOnConnected(Lifecycle handler);
    void SetOnReconnected(Lifecycle handler);
    void SetOnDisconnected(Disconnected handler);

    // Calls `method` on the client(s); arguments as a JSON array. Buffered for
    // a connection whose socket is down. False for an unknown connection.
    bool Send(const std::string& connectionId, const std::string& hub, const std::string& method,
              nlohmann::json args);
    void SendToGroup(const std::string& hub, const std::string& group, const std::string& method,
                     const nlohmann::json& args, const std::string& exceptConnectionId = {});
    void SendToAll(const std::string& hub, const std::string& method, const nlohmann::json& args);

    void AddToGroup(const std::string& connectionId, const std::string& hub, const std::string& group);
    void RemoveFromGroup(const std::string& connectionId, const std::string& hub, const std::string& group);
    std::vector<std::string> GroupMembers(const std::string& hub, const std::string& group) const;

    // Ends a connection from the server side (OnDisconnected with stopCalled true).
    void Disconnect(const std::string& connectionId);
    // Connections that have started and not ended (socket up or reconnecting).
    std::vector<std::string> Connections() const;
    std::optional<HubConnectionInfo> Connection(const std::string& connectionId) const;
    bool HasSocket(const std::string& connectionId) const;

    HubFaults& Faults();
    // Drops the connection's TCP socket without a close frame (all when id is empty).
    void DropSocket(const std::string& connectionId = {});
    // Sends the shutting-down flag T:1 (all when id is empty).
    void SendShutdown(const std::string& connectionId = {});

    const HubServerOptions& Options() const { return options_; }

    struct Impl;

private:
    HubServerOptions options_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace pellino::server
