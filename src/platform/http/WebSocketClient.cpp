/*
 * Runs a WebSocket connection as a chain of asynchronous steps: name look-up unless the host is an
 * IP address, TCP connect, TLS handshake for wss, HTTP upgrade, then a read loop beside a queue of
 * writes. WebSocketClient holds the current session and passes calls on to it, while WsSession
 * does the work over a plain or a TLS stream. Pending operations hold a shared pointer to the
 * session, so it can outlive the client's own pointer. A handler that finds dead_ set neither
 * starts the next step nor calls the user.
 */
#include "platform/http/WebSocketClient.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <type_traits>

#include "platform/http/NetworkService.h"
#include "platform/http/TlsSetup.h"

namespace pellino::platform::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Lets the client hold a plain or a TLS session through one pointer type.
class WebSocketClient::Session {
public:
    virtual ~Session() = default;
    virtual bool Send(std::string text) = 0;
    virtual void Close() = 0;
    virtual void Abort() = 0;
    virtual bool IsOpen() const = 0;
};

namespace {

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Must be owned by a shared_ptr before Start, because the handlers take shared_from_this. The
// state flags are plain bools without a lock, so calls and handlers have to run on one thread.
template <class Ws>
class WsSession final : public WebSocketClient::Session, public std::enable_shared_from_this<WsSession<Ws>> {
public:
    // The trailing arguments build the stream: the I/O context alone for ws, the I/O context and
    // the TLS context for wss.
    template <class... Args>
    WsSession(NetworkService& network, Url url, WebSocketClient::OpenCallback opened,
              WebSocketClient::Handlers handlers, std::size_t maxMessage, Args&&... streamArgs)
        : network_(network),
          ws_(std::forward<Args>(streamArgs)...),
          resolver_(network.Io()),
          timer_(network.Io()),
          url_(std::move(url)),
          opened_(std::move(opened)),
          handlers_(std::move(handlers)),
          work_(network.BeginWork()) {
        ws_.read_message_max(maxMessage);
    }

    ~WsSession() override { Uncount(); }

    void Start(double timeout) {
        timer_.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout)));
        // One timer runs from here until Opened or a failure cancels it; the steps do not restart
        // it. Cancelling cannot call back an expiry that is already queued, hence the look at
        // open_ in the handler.
        timer_.async_wait([self = this->shared_from_this()](const boost::system::error_code& ec) {
            if (!ec && !self->open_) self->FailOpen("timed out", 0);
        });
        if constexpr (std::is_same_v<Ws, TlsWs>) {
            // Has to come before the TLS handshake, which uses the host name and the verification
            // settings made here. A failure is reported at once, while Open is still running.
            if (!PrepareTlsClient(ws_.next_layer().native_handle(), url_.host)) return FailOpen("TLS set-up failed", 0);
        }
        boost::system::error_code ec;
        auto address = asio::ip::make_address(url_.host, ec);
        if (!ec) {
            // An IP address needs no look-up; it is wrapped as a result list with one entry so
            // that Connect serves both cases.
            return Connect(tcp::resolver::results_type::create(tcp::endpoint(address, url_.port), url_.host,
                                                               std::to_string(url_.port)));
        }
        resolver_.async_resolve(url_.host, std::to_string(url_.port),
                                [self = this->shared_from_this()](const boost::system::error_code& ec2,
                                                                  tcp::resolver::results_type results) {
                                    if (self->dead_) return;
                                    if (ec2) return self->FailOpen("name look-up failed: " + ec2.message(), 0);
                                    self->Connect(results);
                                });
    }

    bool Send(std::string text) override {
        if (!open_ || dead_) return false;
        // The text stays in the queue until its write has finished, since the write reads straight
        // from it. Adding to the end of a deque does not move the elements already there. With a
        // write under way, its handler picks up the new text.
        queue_.push_back(std::move(text));
        if (!writing_) DoWrite();
        return true;
    }

    void Close() override {
        if (dead_) return;
        // Set first, so that the pending read and write end without calling the user while the
        // close frame is on its way.
        dead_ = true;
        work_.Reset();
        timer_.cancel();
        // Before the upgrade is complete there is no WebSocket to close, so the socket is simply
        // dropped.
        if (!open_) return Drop();
        // A close frame, then the socket goes; a peer that does not answer is cut off.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(2));
        ws_.async_close(websocket::close_code::normal,
                        [self = this->shared_from_this()](const boost::system::error_code&) { self->Drop(); });
    }

    void Abort() override {
        // There is no early return on dead_ here, so Abort also cuts short a Close that is still
        // waiting for the peer.
        dead_ = true;
        work_.Reset();
        timer_.cancel();
        Drop();
    }

    bool IsOpen() const override { return open_ && !dead_; }

private:
    void Connect(const tcp::resolver::results_type& results) {
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = this->shared_from_this()](const boost::system::error_code& ec, const tcp::endpoint&) {
                // The session may have ended while this result was already queued; then even a
                // success must not lead on to the next step.
                if (self->dead_) return;
                if (ec) return self->FailOpen("connection failed: " + ec.message(), 0);
                // Small request/reply frames must not wait for Nagle's algorithm.
                boost::system::error_code ignore;
                beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ignore);
                if constexpr (std::is_same_v<Ws, TlsWs>) {
                    self->ws_.next_layer().async_handshake(
                        asio::ssl::stream_base::client, [self](const boost::system::error_code& ec2) {
                            if (self->dead_) return;
                            if (ec2) return self->FailOpen("TLS handshake failed: " + ec2.message(), 0);
                            self->Upgrade();
                        });
                } else {
                    self->Upgrade();
                }
            });
    }

    void Upgrade() {
        std::string cookie = network_.Cookies().HeaderFor(url_);
        // The decorator runs later, when the request is built, so it holds its own copy of the
        // cookie text.
        ws_.set_option(websocket::stream_base::decorator([cookie](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "Pellino/" PELLINO_VERSION);
            if (!cookie.empty()) req.set(beast::http::field::cookie, cookie);
        }));
        ws_.async_handshake(res_, url_.HostHeader(), url_.target,
                            [self = this->shared_from_this()](const boost::system::error_code& ec) {
                                if (self->dead_) return;
                                // Done before the error is looked at, so cookies sent with a
                                // refused upgrade are kept as well.
                                for (const auto& field : self->res_) {
                                    if (field.name() == beast::http::field::set_cookie) {
                                        self->network_.Cookies().Store(self->url_, std::string(field.value()));
                                    }
                                }
                                if (ec) {
                                    int status = static_cast<int>(self->res_.result_int());
                                    // The server answered, but not with a switch to WebSocket: a
                                    // 401 is reported with status 401. Other failures report 0.
                                    if (ec == websocket::error::upgrade_declined && status != 0) {
                                        return self->FailOpen("upgrade refused with HTTP " + std::to_string(status),
                                                              status);
                                    }
                                    return self->FailOpen("upgrade failed: " + ec.message(), 0);
                                }
                                self->Opened();
                            });
    }

    void Opened() {
        open_ = true;
        // Flag and count are set before the callback runs, so that a Close or Abort from inside it
        // is balanced by Uncount.
        counted_ = true;
        network_.AddOpenConnection();
        timer_.cancel();
        work_.Reset();
        // From here on the WebSocket layer's own timeouts apply, and a deadline left on the TCP
        // stream would interfere with them.
        beast::get_lowest_layer(ws_).expires_never();
        auto opts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // In Beast this limit covers the closing handshake too, the only one still to come at this
        // point.
        opts.handshake_timeout = std::chrono::seconds(5);
        ws_.set_option(opts);
        // Moved out first, so that it can run only once and what it captured is freed afterwards.
        auto opened = std::move(opened_);
        if (opened) opened(std::string(), 0);
        // The callback may have closed the session.
        if (!dead_) Read();
    }

    void Read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
            if (self->dead_) return;
            if (ec) {
                std::string reason = ec == websocket::error::closed ? "closed by peer" : ec.message();
                if (ec == websocket::error::closed && !self->ws_.reason().reason.empty()) {
                    reason += ": " + std::string(self->ws_.reason().reason.data(), self->ws_.reason().reason.size());
                }
                return self->Lost(std::move(reason));
            }
            // Binary messages are read and discarded. The view points into buffer_, which is
            // cleared below, so a handler must copy whatever it wants to keep.
            if (self->ws_.got_text()) {
                auto data = self->buffer_.data();
                std::string_view text(static_cast<const char*>(data.data()), data.size());
                if (self->handlers_.message) self->handlers_.message(text);
            }
            self->buffer_.clear();
            // The message handler may have closed the session. Otherwise the next read starts only
            // now, which keeps a single read pending at a time.
            if (!self->dead_) self->Read();
        });
    }

    // Needs a non-empty queue and no write under way, as Beast allows just one at a time. The
    // handler calls it again until the queue is empty.
    void DoWrite() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                            self->writing_ = false;
                            if (self->dead_) return;
                            if (ec) return self->Lost("sending failed: " + ec.message());
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) self->DoWrite();
                        });
    }

    // Ends an attempt that has not opened yet. The first failure wins: a timeout closes the
    // socket, and the error this causes in the pending step finds dead_ set and is not reported.
    void FailOpen(std::string error, int status) {
        if (dead_) return;
        dead_ = true;
        work_.Reset();
        timer_.cancel();
        Drop();
        auto opened = std::move(opened_);
        if (opened) opened(std::move(error), status);
    }

    // The counterpart of FailOpen once the connection is open. Read and write can both fail over
    // the same break, and only the first reaches the closed handler.
    void Lost(std::string reason) {
        if (dead_) return;
        dead_ = true;
        Drop();
        auto closed = std::move(handlers_.closed);
        if (closed) closed(std::move(reason));
    }

    // May run more than once for a session. Closing the socket makes pending operations finish
    // with an error, which lets go of their references to the session.
    void Drop() {
        boost::system::error_code ec;
        resolver_.cancel();
        beast::get_lowest_layer(ws_).socket().close(ec);
        Uncount();
    }

    // counted_ makes sure that one AddOpenConnection is matched by one RemoveOpenConnection,
    // however often Drop and the destructor come here.
    void Uncount() {
        if (counted_) {
            counted_ = false;
            network_.RemoveOpenConnection();
        }
    }

    NetworkService& network_;
    Ws ws_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    Url url_;
    WebSocketClient::OpenCallback opened_;
    WebSocketClient::Handlers handlers_;
    // Held only while opening: Opened, Close, Abort and FailOpen release it.
    NetworkService::WorkToken work_;
    websocket::response_type res_;
    beast::flat_buffer buffer_;
    // While writing_ is set, the front element is the text being sent.
    std::deque<std::string> queue_;
    // Stays true after the connection has ended; IsOpen therefore looks at dead_ as well.
    bool open_ = false;
    // Set once, by whichever comes first of Close, Abort, FailOpen and Lost, and never taken back.
    bool dead_ = false;
    bool writing_ = false;
    bool counted_ = false;
};

}  // namespace

WebSocketClient::WebSocketClient(NetworkService& network) : network_(network) {}

WebSocketClient::~WebSocketClient() {
    // Pending handlers can keep the session alive longer than the client, so it has to be told to
    // stop calling back.
    if (session_) session_->Abort();
}

void WebSocketClient::Open(const Url& address, double timeout, OpenCallback opened, Handlers handlers) {
    // A session still in place is replaced silently: neither its open callback nor its closed
    // handler runs.
    if (session_) session_->Abort();
    session_.reset();
    Url url = address;
    if (url.scheme == "http") url = url.WithScheme("ws");
    if (url.scheme == "https") url = url.WithScheme("wss");
    if (url.scheme == "wss") {
        auto* ctx = network_.TlsContext();
        if (!ctx) {
            // Posted, so the callback runs after Open has returned; session_ stays empty in this
            // case.
            asio::post(network_.Io(), [opened = std::move(opened)] {
                if (opened) opened("TLS trust anchors are not available", 0);
            });
            return;
        }
        // The size limit is taken over here, so a later SetMaxMessageSize counts from the next
        // Open.
        auto s = std::make_shared<WsSession<TlsWs>>(network_, url, std::move(opened), std::move(handlers), maxMessage_,
                                                    network_.Io(), *ctx);
        // Stored before Start, which can fail at once and run the callback, and that may already
        // use the client. The local pointer keeps the session alive even if the callback replaces
        // session_.
        session_ = s;
        s->Start(timeout);
    } else {
        auto s = std::make_shared<WsSession<PlainWs>>(network_, url, std::move(opened), std::move(handlers),
                                                      maxMessage_, network_.Io());
        session_ = s;
        s->Start(timeout);
    }
}

bool WebSocketClient::Send(std::string text) { return session_ && session_->Send(std::move(text)); }

void WebSocketClient::Close() {
    if (session_) session_->Close();
    // Letting go does not cut the close frame short, because the pending close holds its own
    // reference.
    session_.reset();
}

void WebSocketClient::Abort() {
    if (session_) session_->Abort();
    session_.reset();
}

bool WebSocketClient::IsOpen() const { return session_ && session_->IsOpen(); }

}  // namespace pellino::platform::http
