#pragma once
// The network's event loop: one Asio io_context polled once per frame on
// the update thread, the client TLS settings, the shared cookie jar, and the
// count of network work in flight that the headless clock must wait for.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/CookieJar.h"

namespace boost::asio {
class io_context;
namespace ssl {
class context;
}
}  // namespace boost::asio

namespace pellino::platform::http {

class NetworkService {
public:
    // The live service, if one was created (the frame loop polls it).
    static NetworkService* TryInstance();

    NetworkService();
    ~NetworkService();
    NetworkService(const NetworkService&) = delete;
    NetworkService& operator=(const NetworkService&) = delete;

    boost::asio::io_context& Io() { return *io_; }

    // Trust anchors for https/wss: a PEM file of certificate authorities
    // (tests make their own), or empty for the system's store. Takes effect
    // for connections opened afterwards. Host names are always checked.
    void SetCaFile(std::string path);
    const std::string& CaFile() const { return caFile_; }
    // The client TLS context; nothing (logged) when the CA file cannot be read.
    boost::asio::ssl::context* TlsContext();

    // Cookies shared by every HTTP request and WebSocket upgrade, like a browser's.
    CookieJar& Cookies() { return cookies_; }

    // Runs the handlers that are ready, without blocking. Once per frame.
    void Poll();
    // Blocks for up to `seconds` of real time running handlers, returning
    // early when no work is pending any more. Returns the seconds spent.
    double RunWhilePending(double seconds);
    // For a virtual clock about to advance by `step`: polls, and while work
    // is pending spends up to `step` of real time on it first, so the clock
    // never runs ahead of a connection being made or a request in flight.
    void PaceVirtualFrame(double step);
    // Longest a window loop may sleep without delaying the network: a frame
    // while work is pending, a short while with a connection open, else nothing.
    std::optional<double> MaxIdleWait(double frameTime) const;
    // Blocks for up to `seconds` running handlers (tests and tools).
    void RunFor(double seconds);

    // A connection being made, a request in flight, a reply awaited.
    bool HasPendingWork() const { return pending_ > 0; }
    std::size_t PendingWork() const { return pending_; }
    // Pending work or an open connection that may deliver at any moment.
    bool IsActive() const { return pending_ > 0 || openConnections_ > 0; }

    // Counts one piece of pending work while it lives.
    class WorkToken {
    public:
        WorkToken() = default;
        explicit WorkToken(NetworkService& service);
        WorkToken(WorkToken&& other) noexcept;
        WorkToken& operator=(WorkToken&& other) noexcept;
        WorkToken(const WorkToken&) = delete;
        WorkToken& operator=(const WorkToken&) = delete;
        ~WorkToken() { Reset(); }
        void Reset();
        bool Active() const { return service_ != nullptr; }

    private:
        NetworkService* service_ = nullptr;
    };
    WorkToken BeginWork() { return WorkToken(*this); }

    // Open sockets that keep the loop awake (WebSocket connections).
    void AddOpenConnection() { ++openConnections_; }
    void RemoveOpenConnection() {
        if (openConnections_ > 0) --openConnections_;
    }

private:
    std::unique_ptr<boost::asio::io_context> io_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    std::string caFile_;
    bool tlsBuilt_ = false;
    CookieJar cookies_;
    std::size_t pending_ = 0;
    std::size_t openConnections_ = 0;
    NetworkService* previous_ = nullptr;
};

}  // namespace pellino::platform::http
