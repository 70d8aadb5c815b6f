/*
 * Runs HTTP/1.1 exchanges over plain TCP or TLS on the network service's event loop. Send files an
 * Exchange under a new id and starts it; the exchange goes from look-up through connect, optional
 * handshake and write to repeated reads, each step started by the completion of the one before. A
 * followed redirect sends it back to the start with a new address. Finish takes the exchange out
 * of the client's state and makes the callback, while Cancel ends it silently. Nothing here locks,
 * so calls and handlers must share one thread.
 */
#include "platform/http/HttpClient.h"

#include <spdlog/spdlog.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <map>

#include "platform/crypto/Crypto.h"
#include "platform/http/NetworkService.h"
#include "platform/http/TlsSetup.h"

namespace pellino::platform::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// The casts matter because tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

class Exchange;

}  // namespace

// Held by shared_ptr so that exchanges and posted handlers can keep a weak reference and notice
// that the client has gone.
struct HttpClient::State {
    NetworkService* network = nullptr;
    std::uint64_t nextId = 1;
    // An id is listed here for as long as its callback is still owed. A null entry stands for a
    // refused address whose error is waiting on the loop.
    std::map<std::uint64_t, std::shared_ptr<void>> running;  // Exchange objects
    // Cleared by the client's destructor, so a completion that still reaches this state makes no
    // callback.
    bool alive = true;
};

namespace {

// One request with all its redirects. Each pending handler captures a shared_ptr to the exchange,
// so it outlives its entry in the running map until the last handler has been called or dropped.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(NetworkService& network, std::weak_ptr<HttpClient::State> owner, std::uint64_t id, HttpRequest request,
             Url url, HttpClient::Callback done)
        : network_(network),
          owner_(std::move(owner)),
          id_(id),
          request_(std::move(request)),
          url_(std::move(url)),
          done_(std::move(done)),
          resolver_(network.Io()),
          timer_(network.Io()),
          work_(network.BeginWork()) {
        redirectsLeft_ = request_.maxRedirects;
    }

    // Kept apart from the constructor because shared_from_this works only once a shared_ptr owns
    // the object.
    void Start() {
        // A zero or negative timeout becomes one millisecond.
        timer_.expires_after(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.001, request_.timeout))));
        // A cancelled wait also lands here, with an error code, and is ignored. An expiry already
        // queued when the exchange ends is stopped by the check in Fail.
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec) self->Fail("timed out");
        });
        Begin();
    }

    // No callback after this.
    void Cancel() {
        // Set before the sockets close, because closing makes the outstanding operations complete
        // with errors, and their handlers must find the flag and stop. The caller removes the
        // entry from the running map.
        finished_ = true;
        Shutdown();
        work_.Reset();
    }

private:
    // Opens a fresh connection to url_, for the first request and for every redirect followed. The
    // old stream and any unread bytes go first, so nothing from the previous reply can leak into
    // the next one.
    void Begin() {
        plain_.reset();
        tls_.reset();
        buffer_.clear();
        if (url_.scheme != "http" && url_.scheme != "https") return Fail("unsupported scheme " + url_.scheme);
        if (url_.Secure()) {
            auto* ctx = network_.TlsContext();
            if (!ctx) return Fail("TLS trust anchors are not available");
            tls_ = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(network_.Io(), *ctx);
            if (!PrepareTlsClient(tls_->native_handle(), url_.host)) return Fail("TLS set-up failed");
        } else {
            plain_ = std::make_unique<beast::tcp_stream>(network_.Io());
        }
        boost::system::error_code ec;
        auto address = asio::ip::make_address(url_.host, ec);
        if (!ec) {
            Connect(tcp::resolver::results_type::create(tcp::endpoint(address, url_.port), url_.host,
                                                        std::to_string(url_.port)));
            return;
        }
        resolver_.async_resolve(url_.host, std::to_string(url_.port),
                                [self = shared_from_this()](const boost::system::error_code& ec2,
                                                            tcp::resolver::results_type results) {
                                    if (self->finished_) return;
                                    if (ec2) return self->Fail("name look-up failed: " + ec2.message());
                                    self->Connect(results);
                                });
    }

    // Valid only after Begin has made one of the two streams; timeouts aside, connecting and
    // closing work on this lowest layer even under TLS.
    beast::tcp_stream& Tcp() { return tls_ ? beast::get_lowest_layer(*tls_) : *plain_; }

    // Tries the endpoints in turn until one accepts. With TLS the request is written only after
    // the handshake has succeeded.
    void Connect(const tcp::resolver::results_type& results) {
        Tcp().async_connect(results, [self = shared_from_this()](const boost::system::error_code& ec,
                                                                 const tcp::endpoint&) {
            if (self->finished_) return;
            if (ec) return self->Fail("connection failed: " + ec.message());
            if (self->tls_) {
                self->tls_->async_handshake(asio::ssl::stream_base::client,
                                            [self](const boost::system::error_code& ec2) {
                                                if (self->finished_) return;
                                                if (ec2) return self->Fail("TLS handshake failed: " + ec2.message());
                                                self->Write();
                                            });
            } else {
                self->Write();
            }
        });
    }

    // Builds the request anew for each hop, since a redirect may have changed the address, method
    // and body. It is stored in a member because async_write needs it to stay alive until the
    // handler runs.
    void Write() {
        req_ = {};
        req_.version(11);
        req_.method_string(request_.method);
        req_.target(url_.target);
        req_.set(bhttp::field::host, url_.HostHeader());
        req_.set(bhttp::field::user_agent, "Pellino/" PELLINO_VERSION);
        req_.set(bhttp::field::accept, "*/*");
        // set replaces a field of the same name, so the caller can override the defaults above,
        // and the last of repeated names wins. The cookie and content type below in turn replace
        // the caller's when they are not empty.
        for (const auto& [name, value] : request_.headers) req_.set(name, value);
        if (auto cookies = network_.Cookies().HeaderFor(url_); !cookies.empty()) req_.set(bhttp::field::cookie, cookies);
        if (!request_.contentType.empty()) req_.set(bhttp::field::content_type, request_.contentType);
        req_.body() = request_.body;
        // Asks the server to close after the reply; connections are not reused, and each hop opens
        // its own.
        req_.keep_alive(false);
        // Adds the body length. An empty POST or PUT is included so that it says Content-Length: 0
        // instead of leaving the length open.
        if (!request_.body.empty() || request_.method == "POST" || request_.method == "PUT") req_.prepare_payload();
        auto handler = [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
            if (self->finished_) return;
            if (ec) return self->Fail("sending failed: " + ec.message());
            // A parser reads one message only, so each reply gets a new one. The limits must be
            // set before the first read, or the library's defaults would apply.
            self->parser_.emplace();
            self->parser_->body_limit(self->request_.maxBodyBytes);
            self->parser_->header_limit(64 * 1024);
            self->ReadSome();
        };
        if (tls_) {
            bhttp::async_write(*tls_, req_, handler);
        } else {
            bhttp::async_write(*plain_, req_, handler);
        }
    }

    // Takes the reply in pieces rather than whole so that progress can be reported between them;
    // the handler calls this again until the parser is done.
    void ReadSome() {
        auto handler = [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
            if (self->finished_) return;
            // Tested before the general case to give an oversized body its own message.
            if (ec == bhttp::error::body_limit) return self->Fail("reply body larger than the limit");
            if (ec) return self->Fail("receiving failed: " + ec.message());
            auto& p = *self->parser_;
            if (p.is_header_done() && self->request_.progress) {
                auto received = p.get().body().size();
                // Reads that add no body bytes are not reported, but the last one is. An empty
                // body therefore still gets one call, with 0 received.
                if (received != self->reported_ || p.is_done()) {
                    self->reported_ = received;
                    auto len = p.content_length();
                    self->request_.progress(received, len ? std::optional<std::uint64_t>(*len) : std::nullopt);
                    // The progress callback may have cancelled this very request.
                    if (self->finished_) return;
                }
            }
            if (p.is_done()) return self->Complete();
            self->ReadSome();
        };
        if (tls_) {
            bhttp::async_read_some(*tls_, buffer_, *parser_, handler);
        } else {
            bhttp::async_read_some(*plain_, buffer_, *parser_, handler);
        }
    }

    // Ends one hop: stores its cookies, then either follows a redirect or delivers the reply.
    void Complete() {
        auto res = parser_->release();
        HttpResponse out;
        out.status = static_cast<int>(res.result_int());
        for (const auto& field : res) {
            std::string name(field.name_string());
            std::string value(field.value());
            // Done before the redirect is followed, while url_ is still the address that set the
            // cookie. A cookie set by a 302 can thus go out with the next request.
            if (EqualsNoCase(name, "set-cookie")) network_.Cookies().Store(url_, value);
            out.headers.emplace_back(std::move(name), std::move(value));
        }
        int s = out.status;
        // With no redirects left the 3xx reply is delivered as it is: for maxRedirects 5, five are
        // followed and a sixth comes back with its status and no error text. The same happens when
        // the Location header is missing.
        if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && redirectsLeft_ > 0) {
            auto location = out.Header("location");
            if (!location.empty()) {
                auto next = url_.Resolve(location);
                if (!next) return Fail("redirect to an unreadable address");
                // Never from https to plain http; only http may move up to https.
                if (next->scheme != url_.scheme && !(url_.scheme == "http" && next->scheme == "https")) {
                    return Fail("redirect from " + url_.scheme + " to " + next->scheme + " refused");
                }
                --redirectsLeft_;
                // A 303 turns into a GET whatever the method was, a 301 or 302 only after a POST.
                // A PUT answered with 302 stays a PUT, and 307 and 308 repeat method and body.
                if (s == 303 || ((s == 301 || s == 302) && request_.method == "POST")) {
                    request_.method = "GET";
                    request_.body.clear();
                    request_.contentType.clear();
                }
                Shutdown();
                url_ = *next;
                // The next reply's body is counted from zero.
                reported_ = 0;
                return Begin();
            }
        }
        out.body = std::move(res.body());
        out.finalUrl = url_.ToString();
        Finish(std::move(out));
    }

    // Leaves the status at 0 and reports the address in use when it failed, which may be a
    // redirect's. Does nothing once the exchange has ended.
    void Fail(std::string error) {
        if (finished_) return;
        HttpResponse out;
        out.error = std::move(error);
        out.finalUrl = url_.ToString();
        Finish(std::move(out));
    }

    // The one place an exchange makes its callback. The flag is set first, so later handlers and a
    // second Finish return at once.
    void Finish(HttpResponse response) {
        if (finished_) return;
        finished_ = true;
        Shutdown();
        // Released before the callback, which then sees a pending count without this request;
        // requests it starts hold tokens of their own.
        work_.Reset();
        auto owner = owner_.lock();
        if (!owner || !owner->alive) return;
        auto keep = owner->running[id_];  // keeps this object alive through the callback
        // Removed before the callback, so InFlight no longer counts it and a Cancel of this id
        // from inside does nothing.
        owner->running.erase(id_);
        if (done_) {
            auto done = std::move(done_);
            done(std::move(response));
        }
    }

    // Closes the streams but does not destroy them, because handlers still outstanding may refer
    // to them.
    void Shutdown() {
        boost::system::error_code ec;
        timer_.cancel();
        resolver_.cancel();
        if (plain_) plain_->socket().close(ec);
        if (tls_) beast::get_lowest_layer(*tls_).socket().close(ec);
    }

    NetworkService& network_;
    // Weak because the state's running map owns the exchange; a strong pointer would make a cycle.
    std::weak_ptr<HttpClient::State> owner_;
    std::uint64_t id_;
    HttpRequest request_;
    Url url_;
    HttpClient::Callback done_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    // Keeps the service's pending count raised from construction until Finish or Cancel.
    NetworkService::WorkToken work_;
    std::unique_ptr<beast::tcp_stream> plain_;
    std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> tls_;
    // Bytes received but not yet consumed by the parser, kept between reads.
    beast::flat_buffer buffer_;
    bhttp::request<bhttp::string_body> req_;
    std::optional<bhttp::response_parser<bhttp::string_body>> parser_;
    int redirectsLeft_ = 0;
    // Body size at the last progress call, used to skip repeats.
    std::size_t reported_ = 0;
    bool finished_ = false;
};

}  // namespace

// Returns the first match only; repeated fields such as Set-Cookie must be read from headers.
std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (EqualsNoCase(n, name)) return v;
    }
    return {};
}

std::string HttpResponse::Describe() const {
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

HttpClient::HttpClient(NetworkService& network) : network_(network), state_(std::make_shared<State>()) {
    state_->network = &network;
}

HttpClient::~HttpClient() {
    state_->alive = false;
    auto running = std::move(state_->running);
    for (auto& [id, ex] : running) std::static_pointer_cast<Exchange>(ex)->Cancel();
}

// Ids count up from 1 and are not reused.
std::uint64_t HttpClient::Send(HttpRequest request, Callback done) {
    std::uint64_t id = state_->nextId++;
    auto url = Url::Parse(request.url);
    if (!url || url->WebSocket()) {
        // Reported like any other failure, on the loop rather than inside the caller.
        std::string bad = request.url;
        // The token keeps RunWhilePending waiting for this report. It sits in a shared_ptr because
        // it can only be moved, while the lambda stays copyable.
        asio::post(network_.Io(), [owner = std::weak_ptr<State>(state_), id, bad, done = std::move(done),
                                   work = std::make_shared<NetworkService::WorkToken>(network_.BeginWork())]() {
            auto o = owner.lock();
            if (!o || !o->alive || !o->running.count(id)) return;
            o->running.erase(id);
            HttpResponse r;
            r.error = "not an http(s) address: " + bad;
            if (done) done(std::move(r));
        });
        // post does not run the handler inside the call, so the entry is in place when the handler
        // looks for it. Cancel erases it and so silences the report.
        state_->running[id] = nullptr;
        return id;
    }
    auto ex = std::make_shared<Exchange>(network_, state_, id, std::move(request), *url, std::move(done));
    // Listed before Start, because Begin can fail at once and Finish then expects to find and
    // remove the entry.
    state_->running[id] = ex;
    ex->Start();
    return id;
}

std::uint64_t HttpClient::Get(std::string url, Callback done) {
    HttpRequest r;
    r.url = std::move(url);
    return Send(std::move(r), std::move(done));
}

std::uint64_t HttpClient::PostForm(std::string url, const Fields& fields, Callback done) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.body = FormEncode(fields);
    r.contentType = "application/x-www-form-urlencoded";
    return Send(std::move(r), std::move(done));
}

std::uint64_t HttpClient::PostMultipart(std::string url, const std::vector<FormPart>& parts, Callback done) {
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    // Body and content type come from one call because both must name the same boundary.
    auto [body, type] = EncodeMultipart(parts);
    r.body = std::move(body);
    r.contentType = std::move(type);
    return Send(std::move(r), std::move(done));
}

// Unknown and finished ids are ignored. A null entry needs no more than its removal, which the
// posted handler checks for.
void HttpClient::Cancel(std::uint64_t id) {
    auto it = state_->running.find(id);
    if (it == state_->running.end()) return;
    auto ex = std::move(it->second);
    state_->running.erase(it);
    if (ex) std::static_pointer_cast<Exchange>(ex)->Cancel();
}

std::size_t HttpClient::InFlight() const { return state_->running.size(); }

std::pair<std::string, std::string> HttpClient::EncodeMultipart(const std::vector<FormPart>& parts) {
    // The parts are not searched for the boundary; 12 random bytes make a clash with their content
    // very unlikely.
    std::string boundary = "----pellino" + Crypto::ToHex(Crypto::RandomBytes(12));
    // A quote or line break would end the quoted name early, so a"b is sent as a_b.
    auto quoted = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '"' || c == '\r' || c == '\n') out += '_';
            else out += c;
        }
        return out;
    };
    std::string body;
    for (const auto& part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + quoted(part.name) + "\"";
        // Without a file name the part is a plain field, and its contentType is not sent.
        if (!part.fileName.empty()) {
            body += "; filename=\"" + quoted(part.fileName) + "\"\r\n";
            body += "Content-Type: " + (part.contentType.empty() ? std::string("application/octet-stream") : part.contentType);
        }
        // The first line break ends the last header line, the second makes the blank line before
        // the value.
        body += "\r\n\r\n";
        body += part.value;
        body += "\r\n";
    }
    // The trailing dashes mark the end; an empty list yields just this line.
    body += "--" + boundary + "--\r\n";
    return {std::move(body), "multipart/form-data; boundary=" + boundary};
}

}  // namespace pellino::platform::http
