/*
 * Serves a tiny HTTP endpoint on the loopback address until one matching request arrives. Open
 * binds the socket and starts Accept, which passes each connection to Read and then Answer; the
 * first GET for the path takes the handler, closes the listener and gets the handler's page. The
 * work lives in a shared State that pending socket callbacks keep alive, so it can outlast the
 * LoopbackRedirect that owns it. The open flag tells such late callbacks that the wait is over.
 * There are no locks, so Close and the callbacks must run on the same thread.
 */
#include "account/social/LoopbackRedirect.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <vector>

#include "platform/http/NetworkService.h"

namespace pellino::account {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Limits the body only; Read sets a separate limit of 8 * 1024 for the headers.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
// Covers reading and answering together, since the timer is started once in Read and runs until
// Drop.
constexpr auto kConnectionDeadline = std::chrono::seconds(15);
}  // namespace

// Must be owned by a shared_ptr before Accept is called, because shared_from_this needs an owner.
struct LoopbackRedirect::State : std::enable_shared_from_this<LoopbackRedirect::State> {
    // Holds everything the asynchronous read and write refer to, so their handlers keep a shared
    // pointer to it. The socket is declared before the timer because the timer is built from the
    // socket's executor.
    struct Connection {
        explicit Connection(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor()) {}
        tcp::socket socket;
        asio::steady_timer timer;
        beast::flat_buffer buffer;
        std::optional<bhttp::request_parser<bhttp::string_body>> parser;
        bhttp::response<bhttp::string_body> response;
    };

    State(platform::http::NetworkService& n, std::string p, Handler h)
        : network(n), acceptor(n.Io()), path(std::move(p)), handler(std::move(h)) {}

    platform::http::NetworkService& network;
    tcp::acceptor acceptor;
    std::string path;
    Handler handler;
    std::uint16_t port = 0;
    bool open = false;
    platform::http::NetworkService::WorkToken waiting;
    // Weak, so that the list lets Close reach live connections without keeping finished ones in
    // memory.
    std::vector<std::weak_ptr<Connection>> connections;

    void Accept() {
        acceptor.async_accept([self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
            // Closing the acceptor completes the pending accept with an error; the loop ends here
            // because it is not started again.
            if (!self->open) return;
            if (ec) {
                if (ec != asio::error::operation_aborted) spdlog::warn("LoopbackRedirect::accept failed: {}", ec.message());
                self->Accept();
                return;
            }
            auto c = std::make_shared<Connection>(std::move(socket));
            std::erase_if(self->connections, [](const auto& w) { return w.expired(); });
            self->connections.push_back(c);
            self->Read(c);
            // Accepts again without waiting for the read, so a connection that sends nothing
            // cannot hold up the one carrying the return.
            self->Accept();
        });
    }

    void Read(const std::shared_ptr<Connection>& c) {
        c->parser.emplace();
        c->parser->header_limit(8 * 1024);
        c->parser->body_limit(kMaxRequestBytes);
        c->timer.expires_after(kConnectionDeadline);
        // The weak pointer keeps the timer from prolonging the connection's life. Closing the
        // socket makes the pending read or write fail, and its handler then cleans up through
        // Drop.
        c->timer.async_wait([weak = std::weak_ptr<Connection>(c)](const boost::system::error_code& ec) {
            if (ec) return;
            if (auto conn = weak.lock()) {
                boost::system::error_code ignored;
                conn->socket.close(ignored);
            }
        });
        bhttp::async_read(c->socket, c->buffer, *c->parser,
                          [self = shared_from_this(), c](const boost::system::error_code& ec, std::size_t) {
                              // Reached on a malformed or oversized request, a disconnect or the
                              // deadline; the connection is dropped without a reply and the
                              // listener goes on.
                              if (ec) {
                                  Drop(*c);
                                  return;
                              }
                              self->Answer(c, c->parser->release());
                          });
    }

    void Answer(const std::shared_ptr<Connection>& c, const bhttp::request<bhttp::string_body>& request) {
        std::string target(request.target());
        // "/callback?code=a&state=b" compares as "/callback"; without a "?" the whole target is
        // used. The match is exact, so "/callback/" gets 404, as does any method other than GET.
        std::string requestPath = target.substr(0, target.find('?'));
        Page page{404, "Not found"};
        bool done = false;
        if (open && request.method() == bhttp::verb::get && requestPath == path) {
            // One answer only: the listener closes before the handler runs, so nothing reaches it twice.
            done = true;
            // Moved out first because Close clears the member.
            Handler h = std::move(handler);
            // Close drops every connection in the list, so this one is taken out to stay open for
            // its reply.
            std::erase_if(connections, [&](const auto& w) { return w.expired() || w.lock() == c; });
            Close();
            // The handler may destroy the LoopbackRedirect: the read callback still holds this
            // State, and a second Close returns at once.
            page = h ? h(target) : Page{500, "Not available"};
        } else if (!open) {
            page = {410, "This sign-in has ended. You can close this page."};
        }
        // Kept in the connection because async_write uses it after this method has returned.
        auto& r = c->response;
        r = {};
        r.version(request.version());
        r.result(static_cast<bhttp::status>(page.Status));
        r.set(bhttp::field::content_type, done ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
        // The page's address carries the query of the return, so it is kept out of caches and, by
        // the next header, out of the Referer of later requests.
        r.set(bhttp::field::cache_control, "no-store");
        r.set("Referrer-Policy", "no-referrer");
        r.set(bhttp::field::connection, "close");
        r.keep_alive(false);
        r.body() = page.Html;
        // Sets Content-Length from the body, so it must come after the body is assigned.
        r.prepare_payload();
        // Captures the connection and not the State, so the reply can finish after the listener is
        // gone.
        bhttp::async_write(c->socket, r, [c](const boost::system::error_code&, std::size_t) { Drop(*c); });
    }

    // May run twice on one connection; errors from a socket already closed are ignored.
    static void Drop(Connection& c) {
        boost::system::error_code ignored;
        c.timer.cancel();
        c.socket.shutdown(tcp::socket::shutdown_both, ignored);
        c.socket.close(ignored);
    }

    void Close() {
        // Makes repeated calls harmless, such as the destructor's after a completed return.
        if (!open) return;
        open = false;
        handler = nullptr;
        boost::system::error_code ignored;
        acceptor.close(ignored);
        // Dropping only queues the aborted handlers for the loop, so none of them changes the list
        // during this walk.
        for (auto& w : connections)
            if (auto c = w.lock()) Drop(*c);
        connections.clear();
        waiting.Reset();
    }
};

std::unique_ptr<LoopbackRedirect> LoopbackRedirect::Open(platform::http::NetworkService& network, std::string path,
                                                         Handler handler, std::string& error) {
    auto state = std::make_shared<State>(network, std::move(path), std::move(handler));
    boost::system::error_code ec;
    // Port 0 lets the system choose a free port, read back below.
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    state->acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the one before succeeded, so ec keeps the first failure.
    if (!ec) state->acceptor.bind(endpoint, ec);
    if (!ec) state->acceptor.listen(4, ec);
    if (ec) {
        error = "cannot listen on 127.0.0.1: " + ec.message();
        return nullptr;
    }
    state->port = state->acceptor.local_endpoint(ec).port();
    if (ec || state->port == 0) {
        error = "cannot read the listening port: " + ec.message();
        return nullptr;
    }
    // Set before Accept, whose callback gives up when the flag is false.
    state->open = true;
    // The browser's return is awaited network work: a headless clock keeps pace with it.
    state->waiting = network.BeginWork();
    state->Accept();
    return std::unique_ptr<LoopbackRedirect>(new LoopbackRedirect(std::move(state)));
}

LoopbackRedirect::LoopbackRedirect(std::shared_ptr<State> state) : state_(std::move(state)) {}
// Needed because pending callbacks hold the State too; letting go of this pointer alone would
// leave the listener running.
LoopbackRedirect::~LoopbackRedirect() { Close(); }

std::uint16_t LoopbackRedirect::Port() const { return state_->port; }
// The path is appended as it stands, so it must begin with a slash. The port stays readable after
// Close.
std::string LoopbackRedirect::RedirectUri() const { return "http://127.0.0.1:" + std::to_string(state_->port) + state_->path; }
bool LoopbackRedirect::IsOpen() const { return state_->open; }
void LoopbackRedirect::Close() { state_->Close(); }

}  // namespace pellino::account
