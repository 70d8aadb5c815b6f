/*
 * Serves HTTP and WebSocket connections, plain or over TLS, from one Asio acceptor. Each accepted
 * socket becomes a Session, which reads a request, hands it to the Router, writes the answer and
 * only then reads the next; an upgrade moves the stream on into a Channel, which exchanges text
 * frames. Pending handlers hold a shared_ptr to their object, so a connection lives while it has
 * work outstanding or an outside owner. Impl keeps weak references through which Stop closes what
 * is still open. No locks guard this state, so outside calls must not overlap with the handlers.
 */
#include "web/HttpServer.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <list>
#include <type_traits>

#include "platform/http/Url.h"

namespace pellino::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Lets the options use fractions of a second: 2.5 becomes 2500 ms in the clock's own integer
// ticks.
std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Closes sessions that are still running when the server stops.
struct Closer {
    // A common base without the stream type, so one list can hold sessions and channels, plain and
    // TLS alike.
    virtual ~Closer() = default;
    virtual void Shut() = 0;
};

}  // namespace

// Shared between HttpServer, the pending accept and the sessions, so the acceptor, the TLS context
// and the list stay valid until the last handler has run.
struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
    Impl(asio::io_context& io, Router& router, const HttpServerOptions& options)
        : io(io), router(router), options(options), acceptor(io) {}

    asio::io_context& io;
    Router& router;
    const HttpServerOptions& options;
    tcp::acceptor acceptor;
    std::unique_ptr<asio::ssl::context> tls;
    // Weak, so that the list never keeps a finished connection alive.
    std::list<std::weak_ptr<Closer>> live;
    bool running = false;

    void Track(const std::shared_ptr<Closer>& c) {
        // Expired entries are swept out only here, when a connection is added, which keeps the
        // list from growing with every connection ever made.
        live.remove_if([](const std::weak_ptr<Closer>& w) { return w.expired(); });
        live.push_back(c);
    }

    void Accept();
};

namespace {

// A WebSocket connection after its handshake, with at most one read and one data write in flight.
// Once `dead_` is set, Send refuses text and no new read is started. Until SetHandlers is called
// no operation is pending, so whoever receives the channel has to hold on to it.
template <class Stream>
class Channel final : public WebSocketChannel, public Closer, public std::enable_shared_from_this<Channel<Stream>> {
public:
    Channel(websocket::stream<Stream> ws, std::string remote) : ws_(std::move(ws)), remote_(std::move(remote)) {}

    void SetHandlers(std::function<void(std::string_view)> message, std::function<void(std::string)> closed) override {
        message_ = std::move(message);
        closed_ = std::move(closed);
        // The first call starts the read chain, so no message can arrive before there is a handler
        // for it. Later calls only swap the handlers, because a second read must not run beside
        // the first.
        if (!reading_ && !dead_) {
            reading_ = true;
            Read();
        }
    }

    // True means the text was queued, not that the peer received it.
    bool Send(std::string text) override {
        if (dead_) return false;
        queue_.push_back(std::move(text));
        if (!writing_) DoWrite();
        return true;
    }

    // Lets queued frames go out first, but takes no new ones. The closed handler is not called,
    // since the side that closes already knows; it reports only endings that come from the peer,
    // an error or a binary frame.
    void Close() override {
        if (dead_) return;
        dead_ = true;
        Finish("closed");
    }

    // Cuts the socket at once without a close frame, dropping whatever is queued. The pending read
    // and write then end with an error, and with `dead_` set neither calls the closed handler.
    void Abort() override {
        dead_ = true;
        boost::system::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

    bool IsOpen() const override { return !dead_; }
    const std::string& RemoteAddress() const override { return remote_; }
    void Shut() override { Abort(); }

private:
    // Sends a close frame after the queued frames, then lets the socket go.
    void Finish(const std::string&) {
        // Frames are still going out: the write handler calls Finish again once the queue is
        // empty.
        if (writing_) {
            closeAfterWrite_ = true;
            return;
        }
        // Gives the peer two seconds to answer the close frame, so a silent one cannot hold the
        // socket open.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(2));
        ws_.async_close(websocket::close_code::normal, [self = this->shared_from_this()](const boost::system::error_code&) {
            boost::system::error_code ec;
            beast::get_lowest_layer(self->ws_).socket().close(ec);
        });
    }

    void Read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
            // Close or Abort came while this read was waiting, so its result no longer matters.
            if (self->dead_) return;
            if (ec) {
                std::string reason = ec == websocket::error::closed ? "closed by peer" : ec.message();
                return self->Lost(reason);
            }
            if (!self->ws_.got_text()) {
                // Only text frames belong to the protocol.
                self->dead_ = true;
                // The owner is told right away, while the close handshake goes on by itself, kept
                // alive by `self`.
                self->buffer_.clear();
                beast::get_lowest_layer(self->ws_).expires_after(std::chrono::seconds(2));
                self->ws_.async_close(websocket::close_code::unknown_data, [self](const boost::system::error_code&) {
                    boost::system::error_code ec2;
                    beast::get_lowest_layer(self->ws_).socket().close(ec2);
                });
                return self->Notify("binary frame");
            }
            auto data = self->buffer_.data();
            // The text is copied out so the buffer can be emptied before the handler runs;
            // otherwise the next read would append to this message.
            std::string text(static_cast<const char*>(data.data()), data.size());
            self->buffer_.clear();
            if (self->message_) self->message_(text);
            // The handler may have closed the channel, in which case the chain of reads stops
            // here.
            if (!self->dead_) self->Read();
        });
    }

    void DoWrite() {
        writing_ = true;
        ws_.text(true);
        // The buffer only points at the string, so the front element has to stay in the queue
        // until the write ends. Send may append meanwhile, because push_back on a deque does not
        // move existing elements.
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                            self->writing_ = false;
                            if (ec) {
                                self->queue_.clear();
                                // After Close or Abort a failed write is expected and is not
                                // reported.
                                if (!self->dead_) self->Lost("sending failed: " + ec.message());
                                return;
                            }
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) return self->DoWrite();
                            if (self->closeAfterWrite_) {
                                self->closeAfterWrite_ = false;
                                self->Finish("closed");
                            }
                        });
    }

    void Lost(const std::string& reason) {
        dead_ = true;
        boost::system::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
        Notify(reason);
    }

    void Notify(const std::string& reason) {
        // Moved out before the call, so the closed handler runs at most once. Clearing both
        // members also frees what the handlers captured, which could otherwise keep the channel
        // alive through a reference to itself.
        auto closed = std::move(closed_);
        closed_ = nullptr;
        message_ = nullptr;
        if (closed) closed(reason);
    }

    websocket::stream<Stream> ws_;
    std::string remote_;
    beast::flat_buffer buffer_;
    // The front is the frame being sent while `writing_` is set; the rest wait in order.
    std::deque<std::string> queue_;
    std::function<void(std::string_view)> message_;
    std::function<void(std::string)> closed_;
    bool reading_ = false;
    bool writing_ = false;
    bool dead_ = false;
    bool closeAfterWrite_ = false;
};

// One HTTP connection, handling its requests strictly one after another. It ends by closing the
// socket in Drop or by giving the stream away in UpgradeTo.
template <class Stream>
class Session final : public Closer, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(std::shared_ptr<HttpServer::Impl> server, Stream stream, std::string remote)
        : server_(std::move(server)), stream_(std::move(stream)), remote_(std::move(remote)) {}

    void Run() {
        // Has to be decided at compile time, as a plain stream has no async_handshake. The TLS
        // handshake gets the same deadline as a first request.
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            beast::get_lowest_layer(stream_).expires_after(Seconds(server_->options.requestTimeout));
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const boost::system::error_code& ec) {
                                        if (ec) return self->Drop();
                                        self->ReadRequest();
                                    });
        } else {
            ReadRequest();
        }
    }

    void Shut() override { Drop(); }

private:
    void ReadRequest() {
        // A parser handles a single message, so each request needs a new one. `buffer_` is kept,
        // as it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(server_->options.maxBodyBytes);
        parser_->header_limit(static_cast<std::uint32_t>(server_->options.maxHeaderBytes));
        // The first request on a connection gets the request deadline, later ones the idle one.
        beast::get_lowest_layer(stream_).expires_after(
            Seconds(served_ == 0 ? server_->options.requestTimeout : server_->options.idleTimeout));
        bhttp::async_read(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                              self->OnRequest(ec);
                          });
    }

    void OnRequest(const boost::system::error_code& ec) {
        // The peer closed the connection between requests, which is the normal end of keep-alive.
        if (ec == bhttp::error::end_of_stream || ec == asio::error::eof) return Drop();
        if (ec == bhttp::error::body_limit) return WriteError(413, "Request body too large");
        if (ec == bhttp::error::header_limit) return WriteError(431, "Request header too large");
        if (ec) {
            // Timeouts, resets, cut-off TLS streams and cancelled reads are everyday endings and
            // are not logged.
            if (ec != beast::error::timeout && ec != asio::error::operation_aborted && ec != asio::ssl::error::stream_truncated &&
                ec != asio::error::connection_reset) {
                spdlog::debug("HttpServer::request from {} failed: {}", remote_, ec.message());
            }
            // Only a header that was begun and not completed is answered; a connection that sent
            // nothing, or broke off within the body, is just closed.
            if (parser_->got_some() && !parser_->is_header_done()) return WriteError(400, "Bad request");
            return Drop();
        }
        ++served_;
        auto& raw = parser_->get();
        HttpRequest req;
        req.method = std::string(raw.method_string());
        req.target = std::string(raw.target());
        req.remoteAddress = remote_;
        req.secure = std::is_same_v<Stream, TlsStream>;
        req.webSocketUpgrade = websocket::is_upgrade(raw);
        // Header names are case-insensitive in HTTP, so they are stored in lower case for lookup.
        // Repeated headers stay separate entries, in order.
        for (const auto& field : raw) req.headers.emplace_back(Lower(field.name_string()), std::string(field.value()));
        std::string_view target = raw.target();
        auto q = target.find('?');
        auto path = platform::http::PercentDecode(target.substr(0, q), false);
        // Starts as an empty set, so a target without '?' passes the check below, while a query
        // that fails to parse gives nullopt and a 400.
        std::optional<Fields> query = Fields{};
        if (q != std::string_view::npos) query = platform::http::ParseQuery(target.substr(q + 1));
        if (!path || !query || path->empty() || (*path)[0] != '/') return WriteError(400, "Bad request");
        std::string collapsed;
        // Runs of slashes shrink to one, so //a///b is routed as /a/b. This works on the decoded
        // path, the form the router gets to see.
        for (char c : *path) {
            if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
            collapsed += c;
        }
        req.path = std::move(collapsed);
        req.query = std::move(*query);
        keepAlive_ = raw.keep_alive();
        // Has to come before the body is moved out, because UpgradeTo releases the whole message
        // from the parser for the handshake.
        if (req.webSocketUpgrade) return UpgradeTo(req);
        req.body = std::move(raw.body());
        isHead_ = req.method == "HEAD";
        auto self = this->shared_from_this();
        // The router may answer later, and `self` in the callback keeps the session alive until
        // then. The flag is shared by all copies of the callback, so only the first answer is
        // written; a second would start an overlapping write.
        auto responded = std::make_shared<bool>(false);
        server_->router.Dispatch(req, [self, responded](HttpResponse res) {
            if (*responded) return;
            *responded = true;
            self->Write(std::move(res));
        });
    }

    void UpgradeTo(const HttpRequest& req) {
        auto decision = server_->router.DispatchUpgrade(req);
        // A refusal may bring its own response; without one the answer is 404. Either way the
        // connection closes after it.
        if (decision.refuse || !decision.accepted) {
            keepAlive_ = false;
            return Write(decision.refuse ? std::move(*decision.refuse) : HttpResponse::Text(404, "Not found"));
        }
        // The WebSocket stream has its own timeouts, and a deadline left on the TCP layer would
        // cut the connection in the middle of its use.
        beast::get_lowest_layer(stream_).expires_never();
        // The stream belongs to `ws` from here on, so this session must start no further reads or
        // writes. The accept handler holds `ws` until the handshake is over.
        auto ws = std::make_shared<websocket::stream<Stream>>(std::move(stream_));
        ws->read_message_max(server_->options.maxWebSocketMessage);
        auto opts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        opts.handshake_timeout = std::chrono::seconds(5);
        ws->set_option(opts);
        ws->set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(bhttp::field::server, "pellino-server"); }));
        auto request = parser_->release();
        auto accepted = std::move(decision.accepted);
        auto server = server_;
        std::string remote = remote_;
        ws->async_accept(request, [ws, accepted, server, remote](const boost::system::error_code& ec) {
            if (ec) {
                spdlog::debug("HttpServer::WebSocket accept from {} failed: {}", remote, ec.message());
                return;
            }
            auto channel = std::make_shared<Channel<Stream>>(std::move(*ws), remote);
            // Tracked before it is handed over, so Stop can reach the channel from the moment its
            // user has it.
            server->Track(channel);
            accepted(channel);
        });
    }

    void WriteError(int status, const char* text) {
        keepAlive_ = false;
        Write(HttpResponse::Text(status, text));
    }

    void Write(HttpResponse r) {
        // Shared, because async_write only refers to the message; the handler's copy keeps it
        // alive until the write is done.
        auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
        res->version(11);
        res->result(static_cast<unsigned>(r.status));
        res->set(bhttp::field::server, "pellino-server");
        res->set(bhttp::field::content_type, r.contentType);
        // insert adds a line where set would replace one, so a header such as Set-Cookie can
        // appear several times.
        for (const auto& [k, v] : r.headers) res->insert(k, v);
        res->body() = std::move(r.body);
        res->keep_alive(keepAlive_);
        res->prepare_payload();
        // Cleared only after prepare_payload, so a HEAD answer keeps the length of the body it
        // leaves out: 120 bytes of text give Content-Length: 120 and no body.
        if (isHead_) res->body().clear();
        beast::get_lowest_layer(stream_).expires_after(Seconds(server_->options.requestTimeout));
        bhttp::async_write(stream_, *res,
                           [self = this->shared_from_this(), res](const boost::system::error_code& ec, std::size_t) {
                               // The next request is read only now, which keeps answers in request
                               // order. A server stopped in the meantime ends the connection here.
                               if (ec || !self->keepAlive_ || !self->server_->running) return self->Drop();
                               self->ReadRequest();
                           });
    }

    // Closing the socket makes pending operations finish with an error, and their handlers then
    // let go of the session.
    void Drop() {
        boost::system::error_code ec;
        beast::get_lowest_layer(stream_).socket().close(ec);
    }

    std::shared_ptr<HttpServer::Impl> server_;
    Stream stream_;
    std::string remote_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bool keepAlive_ = true;
    bool isHead_ = false;
    // Counts requests read in full; zero selects the request deadline in ReadRequest, anything
    // else the idle one.
    std::size_t served_ = 0;
};

}  // namespace

// Keeps one accept pending at a time and renews it after each connection. A failed accept does not
// end the loop unless it was cancelled or the server has stopped.
void HttpServer::Impl::Accept() {
    acceptor.async_accept(io, [self = shared_from_this()](const boost::system::error_code& ec,
                                                                             tcp::socket socket) {
        if (!self->running) return;
        if (!ec) {
            boost::system::error_code ec2;
            // Fails when the peer has already gone; the session then runs with an empty address
            // and finds out on its first read.
            auto endpoint = socket.remote_endpoint(ec2);
            std::string remote = ec2 ? std::string() : endpoint.address().to_string();
            socket.set_option(tcp::no_delay(true), ec2);
            if (self->tls) {
                auto s = std::make_shared<Session<TlsStream>>(self, TlsStream(std::move(socket), *self->tls), remote);
                self->Track(s);
                s->Run();
            } else {
                auto s = std::make_shared<Session<PlainStream>>(self, PlainStream(std::move(socket)), remote);
                self->Track(s);
                s->Run();
            }
        } else if (ec == asio::error::operation_aborted) {
            return;
        }
        self->Accept();
    });
}

// Impl keeps a reference to the options, so it is given the member `options_` and not the
// parameter, which has been moved from.
HttpServer::HttpServer(asio::io_context& io, Router& router, HttpServerOptions options)
    : options_(std::move(options)), impl_(std::make_shared<Impl>(io, router, options_)) {}

HttpServer::~HttpServer() { Stop(); }

// Returns nullopt once listening, otherwise the reason as text. Failures leave `running` false, so
// Start may be called again.
std::optional<std::string> HttpServer::Start() {
    if (impl_->running) return std::string("already listening");
    // Both empty means plain HTTP, both set means TLS; one alone is an error.
    if (options_.certFile.empty() != options_.keyFile.empty()) {
        return std::string("TLS needs both a certificate file and a key file");
    }
    boost::system::error_code ec;
    if (!options_.certFile.empty()) {
        auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1,
                         ec);
        ctx->use_certificate_chain_file(options_.certFile, ec);
        if (ec) return "TLS certificate " + options_.certFile + ": " + ec.message();
        ctx->use_private_key_file(options_.keyFile, asio::ssl::context::pem, ec);
        if (ec) return "TLS key " + options_.keyFile + ": " + ec.message();
        // Stored only after certificate and key have both loaded, since Accept takes a set context
        // as the sign to use TLS.
        impl_->tls = std::move(ctx);
    }
    auto address = asio::ip::make_address(options_.address, ec);
    if (ec) return "not an IP address: " + options_.address;
    tcp::endpoint endpoint(address, options_.port);
    auto& acc = impl_->acceptor;
    acc.open(endpoint.protocol(), ec);
    // Each step runs only if the previous ones succeeded, so `ec` keeps the first failure. The
    // acceptor is closed after one, so that a later Start can open it again.
    if (!ec) acc.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acc.bind(endpoint, ec);
    if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        boost::system::error_code ignore;
        acc.close(ignore);
        return "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " + ec.message();
    }
    // Set before Accept, whose handler gives up when it is false.
    impl_->running = true;
    impl_->Accept();
    return std::nullopt;
}

// Does nothing when already stopped, so the destructor may call it after an explicit Stop.
// `running` is cleared first so that handlers finishing later neither accept nor read again.
void HttpServer::Stop() {
    if (!impl_->running) return;
    impl_->running = false;
    boost::system::error_code ec;
    impl_->acceptor.close(ec);
    // Taken out of Impl so that the loop walks a list nobody else can change.
    auto live = std::move(impl_->live);
    for (auto& w : live) {
        if (auto c = w.lock()) c->Shut();
    }
}

// Asks the socket and not the options, so with a configured port of 0 it gives the port the system
// picked. It is 0 while the acceptor is not open.
std::uint16_t HttpServer::Port() const {
    boost::system::error_code ec;
    auto ep = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

std::string HttpServer::BaseUrl() const {
    std::string host = options_.address.find(':') != std::string::npos ? "[" + options_.address + "]" : options_.address;
    return std::string(Tls() ? "https" : "http") + "://" + host + ":" + std::to_string(Port());
}

std::size_t HttpServer::OpenConnections() const {
    std::size_t n = 0;
    // Expired entries may linger until the next Track, so they are skipped here and the list size
    // is not used.
    for (const auto& w : impl_->live) n += w.expired() ? 0 : 1;
    return n;
}

}  // namespace pellino::server
