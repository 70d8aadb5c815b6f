/*
 * Runs a SignalR client connection over a WebSocket, with HTTP requests around it. Start
 * negotiates, opens the socket, waits for the init frame, sends the start request and only then
 * reports Connected. After that frames go to the registered handlers or complete waiting calls,
 * and a lost socket is reopened until the reconnect window has passed. No locks are taken, so
 * calls and callbacks belong on the thread that runs the network's io context. Callbacks of a run
 * carry the generation they began in and give up when it has moved on, which is why code checks it
 * again after calling out to a handler.
 */
#include "platform/signalr/HubConnection.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <random>

#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/http/Url.h"
#include "platform/http/WebSocketClient.h"
#include "platform/signalr/HubProtocol.h"

namespace pellino::platform::signalr {

namespace asio = boost::asio;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using http::NetworkService;

namespace {

constexpr const char* kProtocol = "1.5";
// The server accepts at most 64 KB per incoming message.
constexpr std::size_t kMaxOutgoing = 64 * 1024;

Clock::duration Seconds(double s) {
    // A negative time becomes 0, so a timer set with it fires at once.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

const char* ToString(ConnectionState state) {
    switch (state) {
        case ConnectionState::Disconnected: return "Disconnected";
        case ConnectionState::Connecting: return "Connecting";
        case ConnectionState::Connected: return "Connected";
        case ConnectionState::Reconnecting: return "Reconnecting";
    }
    return "?";
}

// Held by a shared_ptr while callbacks keep only a weak_ptr, so an outstanding timer or request
// does not keep a destroyed connection alive.
struct HubConnection::Impl : std::enable_shared_from_this<HubConnection::Impl> {
    // A call that was sent and waits for its result. It leaves the map by result, timeout, lost
    // connection or stop, whichever comes first, and done runs after it has left.
    struct Pending {
        std::function<void(InvokeResult)> done;
        Clock::time_point deadline;
        NetworkService::WorkToken work;
    };

    Impl(NetworkService& network, HubConnectionOptions options)
        : net(network),
          opt(std::move(options)),
          httpClient(network),
          ws(network),
          initTimer(network.Io()),
          keepAliveTimer(network.Io()),
          reconnectTimer(network.Io()),
          callTimer(network.Io()) {}

    NetworkService& net;
    HubConnectionOptions opt;
    http::HttpClient httpClient;
    http::WebSocketClient ws;
    asio::steady_timer initTimer;
    asio::steady_timer keepAliveTimer;
    asio::steady_timer reconnectTimer;
    // One timer for every call's deadline, armed for the earliest one.
    asio::steady_timer callTimer;
    // The moment callTimer is armed for, empty when it is not. ArmCallTimer relies on it, so it
    // has to be reset whenever the timer is cancelled or fires.
    std::optional<Clock::time_point> callTimerAt;

    ConnectionState state = ConnectionState::Disconnected;
    NegotiateInfo info;
    http::Url base;
    std::string connectionData;
    // The last cursor received. SocketAddress sends it, and the groups token, on a reconnect so
    // that the server can continue from there; Start clears both.
    std::string messageId;
    std::string groupsToken;
    std::map<std::string, Handler> handlers;
    std::map<std::string, Pending> pending;
    std::uint64_t nextId = 0;
    std::uint64_t generation = 0;  // a Start or Stop makes callbacks of earlier runs stale
    StateHandler onState;
    std::function<void()> onSlow;
    std::function<void(const std::string&)> onError;
    std::function<void(std::optional<std::string>)> startDone;
    NetworkService::WorkToken transition;  // held while Connecting or Reconnecting
    bool initReceived = false;
    bool startCompleted = false;
    std::vector<std::string> early;  // frames between init and the /start reply
    Clock::time_point lastFrame = Clock::now();
    Clock::time_point reconnectStarted;
    // Makes onSlow fire once for each quiet spell; the next frame clears it.
    bool slowRaised = false;
    bool shutDown = false;

    // --- addresses -------------------------------------------------------

    std::string Common(bool withToken) const {
        std::string q;
        if (withToken) q += "transport=webSockets&";
        q += "clientProtocol=" + std::string(kProtocol);
        if (withToken) q += "&connectionToken=" + http::PercentEncode(info.connectionToken);
        q += "&connectionData=" + http::PercentEncode(connectionData);
        for (const auto& [k, v] : opt.query) q += "&" + http::PercentEncode(k) + "=" + http::PercentEncode(v);
        return q;
    }

    std::string BasePath() const {
        std::string p = base.Path();
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }

    std::string HttpAddress(const std::string& action, bool withToken) const {
        http::Url u = base;
        u.target = BasePath() + "/" + action + "?" + Common(withToken);
        return u.ToString();
    }

    // The host comes from the configured address and only the scheme changes, to wss when it was
    // secure. A path given in the negotiate reply replaces the configured one.
    http::Url SocketAddress(bool reconnect) const {
        http::Url u = base.WithScheme(base.Secure() ? "wss" : "ws");
        std::string mount = info.url.empty() ? BasePath() : info.url;
        while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        std::string q = Common(true);
        if (reconnect) {
            if (!messageId.empty()) q += "&messageId=" + http::PercentEncode(messageId);
            if (!groupsToken.empty()) q += "&groupsToken=" + http::PercentEncode(groupsToken);
        }
        static thread_local std::minstd_rand tidRandom{std::random_device{}()};
        q += "&tid=" + std::to_string(tidRandom() % 11);
        u.target = mount + (reconnect ? "/reconnect?" : "/connect?") + q;
        return u;
    }

    // --- state -----------------------------------------------------------

    void SetState(ConnectionState next) {
        if (state == next) return;
        auto old = state;
        state = next;
        if (next == ConnectionState::Connecting || next == ConnectionState::Reconnecting) {
            // A token that is still active is kept, so one token covers the whole transition.
            if (!transition.Active()) transition = net.BeginWork();
        } else {
            transition.Reset();
        }
        if (onState) {
            auto handler = onState;  // the handler may replace itself
            handler(old, next);
        }
    }

    void Report(const std::string& error) {
        spdlog::warn("HubConnection::{}", error);
        if (onError) {
            auto handler = onError;
            handler(error);
        }
    }

    // Cancelling cannot take back a handler that is already queued to run, so the handlers that
    // act for one run also compare the generation.
    void CancelTimers() {
        callTimer.cancel();
        callTimerAt.reset();
        initTimer.cancel();
        keepAliveTimer.cancel();
        reconnectTimer.cancel();
    }

    void FailPending(const std::string& reason) {
        // The calls are moved out first because a done callback may invoke, stop or restart, which
        // would change the map during the loop.
        auto calls = std::move(pending);
        pending.clear();
        for (auto& [id, call] : calls) {
            if (call.done) call.done(InvokeResult{false, nullptr, reason, false});
        }
    }

    // --- start -----------------------------------------------------------

    void Start(std::function<void(std::optional<std::string>)> done) {
        auto self = shared_from_this();
        if (state != ConnectionState::Disconnected) {
            // Posted, so done does not run inside Start. The run in progress keeps its own
            // startDone.
            asio::post(net.Io(), [done = std::move(done)] {
                if (done) done(std::string("the connection is already started"));
            });
            return;
        }
        auto parsed = http::Url::Parse(opt.url);
        // Moved on before the fields are reset, so a late reply of the previous run cannot write
        // into the new one. Registered handlers are not cleared and serve every run.
        ++generation;
        startDone = std::move(done);
        info = {};
        messageId.clear();
        groupsToken.clear();
        initReceived = false;
        startCompleted = false;
        early.clear();
        nextId = 0;
        connectionData = HubProtocol::ConnectionData(opt.hubs);
        SetState(ConnectionState::Connecting);
        if (!parsed || parsed->WebSocket()) {
            auto gen = generation;
            std::weak_ptr<Impl> weak = self;
            // The state is already Connecting here, so the bad address goes through FailStart like
            // other start errors. A Stop made before the post runs changes the generation and
            // silences it.
            asio::post(net.Io(), [weak, gen, url = opt.url] {
                if (auto s = weak.lock(); s && s->generation == gen) s->FailStart("not an http(s) address: " + url);
            });
            return;
        }
        base = *parsed;
        Negotiate();
    }

    void Negotiate() {
        http::HttpRequest req;
        req.url = HttpAddress("negotiate", false);
        req.timeout = opt.requestTimeout;
        req.maxBodyBytes = 64 * 1024;
        auto gen = generation;
        std::weak_ptr<Impl> weak = shared_from_this();
        httpClient.Send(std::move(req), [weak, gen](http::HttpResponse res) {
            auto s = weak.lock();
            // The reply may arrive after a Stop, after a new Start or after the connection is
            // gone; each of these drops it.
            if (!s || s->generation != gen || s->state != ConnectionState::Connecting) return;
            s->OnNegotiated(res);
        });
    }

    // Fills a local NegotiateInfo and stores it only when every check has passed. A refused reply
    // therefore leaves info without a token, and FailStart sends no abort for it.
    void OnNegotiated(const http::HttpResponse& res) {
        if (!res.Ok()) return FailStart("negotiate failed: " + res.Describe());
        // The false argument turns a syntax error into a discarded value, which is no object,
        // instead of an exception. Exceptions from a missing token or a field of the wrong type
        // are caught below.
        auto doc = json::parse(res.body, nullptr, false);
        if (!doc.is_object()) return FailStart("negotiate reply is not a JSON object");
        try {
            NegotiateInfo n;
            n.url = doc.value("Url", std::string());
            n.connectionToken = doc.at("ConnectionToken").get<std::string>();
            n.connectionId = doc.value("ConnectionId", std::string());
            if (auto it = doc.find("KeepAliveTimeout"); it != doc.end() && it->is_number()) {
                n.keepAliveTimeout = it->get<double>();
            }
            n.disconnectTimeout = doc.value("DisconnectTimeout", 30.0);
            n.transportConnectTimeout = doc.value("TransportConnectTimeout", 5.0);
            n.protocolVersion = doc.value("ProtocolVersion", std::string());
            n.tryWebSockets = doc.value("TryWebSockets", false);
            if (n.protocolVersion != "1.5" && n.protocolVersion != "2.0") {
                return FailStart("the server speaks protocol " + n.protocolVersion + ", not 1.5 or 2.0");
            }
            if (!n.tryWebSockets) return FailStart("the server does not offer WebSockets");
            if (n.connectionToken.empty()) return FailStart("negotiate reply without a connection token");
            // Zero or less is treated as no keep-alive. StartKeepAliveWatch would otherwise find
            // the connection overdue at its first check.
            if (n.keepAliveTimeout && *n.keepAliveTimeout <= 0) n.keepAliveTimeout.reset();
            info = std::move(n);
        } catch (const json::exception& e) {
            return FailStart(std::string("negotiate reply is malformed: ") + e.what());
        }
        OpenSocket(false);
    }

    void OpenSocket(bool reconnect) {
        auto gen = generation;
        std::weak_ptr<Impl> weak = shared_from_this();
        double timeout = info.transportConnectTimeout + opt.initExtraTimeout;
        // Only a first start gets an init frame, so only that one has this timer. A reconnect
        // counts as complete as soon as the socket is open.
        if (!reconnect) {
            initTimer.expires_after(Seconds(timeout));
            initTimer.async_wait([weak, gen](const boost::system::error_code& ec) {
                auto s = weak.lock();
                if (ec || !s || s->generation != gen || s->state != ConnectionState::Connecting || s->initReceived) return;
                s->FailStart("no init frame from the server in time");
            });
        }
        http::WebSocketClient::Handlers handlers;
        handlers.message = [weak, gen](std::string_view text) {
            auto s = weak.lock();
            if (s && s->generation == gen) s->OnFrame(text);
        };
        handlers.closed = [weak, gen](std::string reason) {
            auto s = weak.lock();
            if (s && s->generation == gen) s->OnSocketLost(reason);
        };
        ws.Open(SocketAddress(reconnect), timeout,
                [weak, gen, reconnect](std::string error, int status) {
                    auto s = weak.lock();
                    if (!s || s->generation != gen) return;
                    if (reconnect) return s->OnReconnectOpened(error, status);
                    // Opening without an error is not yet a success on a first start: the init
                    // frame has to follow, and OnFrame carries on from there.
                    if (!error.empty()) s->FailStart("connect failed: " + error);
                },
                std::move(handlers));
    }

    // The init frame shows that the socket works, but the connection counts only after the server
    // has answered the start request with "started". The state stays Connecting until then, and
    // OnFrame stores what arrives meanwhile.
    void OnInit() {
        initReceived = true;
        initTimer.cancel();
        http::HttpRequest req;
        req.url = HttpAddress("start", true);
        req.timeout = opt.requestTimeout;
        req.maxBodyBytes = 64 * 1024;
        auto gen = generation;
        std::weak_ptr<Impl> weak = shared_from_this();
        httpClient.Send(std::move(req), [weak, gen](http::HttpResponse res) {
            auto s = weak.lock();
            if (!s || s->generation != gen || s->state != ConnectionState::Connecting) return;
            if (!res.Ok()) return s->FailStart("start failed: " + res.Describe());
            auto doc = json::parse(res.body, nullptr, false);
            if (!doc.is_object() || doc.value("Response", std::string()) != "started") {
                return s->FailStart("start was not acknowledged");
            }
            s->OnStarted();
        });
    }

    // Keeps a fixed order: the state handler first, then the done callback of Start, then the
    // stored frames in the order they came. Hub handlers therefore first run when the caller
    // already knows that the start succeeded.
    void OnStarted() {
        startCompleted = true;
        lastFrame = Clock::now();
        slowRaised = false;
        SetState(ConnectionState::Connected);
        auto gen = generation;
        StartKeepAliveWatch();
        auto done = std::move(startDone);
        startDone = nullptr;
        if (done) done(std::nullopt);
        // The done callback may have stopped or restarted the connection; the stored frames would
        // then belong to an ended run.
        if (generation != gen) return;
        auto frames = std::move(early);
        early.clear();
        for (const auto& f : frames) {
            // Checked before each frame, as a handler can stop the connection or a frame can begin
            // a reconnect. The frames left over are then dropped.
            if (generation != gen || state != ConnectionState::Connected) break;
            OnFrame(f);
        }
    }

    void FailStart(const std::string& error) {
        // Comes first, so callbacks caused by the abort below are stale and cannot fail the start
        // a second time.
        ++generation;
        CancelTimers();
        ws.Abort();
        bool hadToken = !info.connectionToken.empty();
        // Sent only after the init frame has been seen, and before the state changes, while info
        // still holds the token of this run.
        if (hadToken && initReceived) SendAbort();
        FailPending(error);
        SetState(ConnectionState::Disconnected);
        auto done = std::move(startDone);
        startDone = nullptr;
        Report(error);
        if (done) done(error);
    }

    // --- frames ----------------------------------------------------------

    void OnFrame(std::string_view text) {
        auto keep = shared_from_this();  // a handler may destroy the connection
        // Counts before parsing, so a keep-alive or even an unreadable frame proves that the
        // connection is alive.
        lastFrame = Clock::now();
        slowRaised = false;
        std::string why;
        auto frame = HubProtocol::ParseServerFrame(text, &why);
        if (!frame) {
            spdlog::warn("HubConnection::dropped a frame that does not parse ({}): {}", why, text.substr(0, 200));
            return;
        }
        if (frame->keepAlive) return;
        if (state == ConnectionState::Connecting) {
            // While connecting, frames ahead of init are dropped and those after it are stored as
            // text for OnStarted, which passes them through here again once the state is
            // Connected.
            if (frame->init && !initReceived) return OnInit();
            if (initReceived) early.emplace_back(text);
            return;
        }
        if (frame->result) return HandleResult(*frame->result);
        // Stored before the handlers run, so a reconnect begun from one of them asks for what
        // follows this frame and does not ask for the frame again.
        if (frame->cursor) messageId = *frame->cursor;
        if (frame->groupsToken) groupsToken = *frame->groupsToken;
        auto gen = generation;
        for (const auto& inv : frame->invocations) {
            Dispatch(inv);
            // A handler may have stopped, restarted or destroyed the connection. The rest of the
            // frame is then skipped, including its results.
            if (generation != gen || shutDown) return;
        }
        for (const auto& r : frame->results) HandleResult(r);
        // An error or a disconnect ends the connection for good through Stop, while a server that
        // is shutting down leads to a reconnect. They come last, so the invocations and results in
        // the same frame are still delivered.
        if (frame->error) return Fail("the server reported an error: " + *frame->error);
        if (frame->disconnect) return Fail("the server ended the connection");
        if (frame->shuttingDown) BeginReconnect("the server is shutting down");
    }

    void Dispatch(const HubInvocation& inv) {
        auto it = handlers.find(HubProtocol::Key(inv.hub, inv.method));
        if (it == handlers.end()) {
            spdlog::debug("HubConnection::no handler for {}.{}", inv.hub, inv.method);
            return;
        }
        auto handler = it->second;  // the handler may unregister itself
        // An exception is logged and stops here, so one failing handler does not keep the later
        // invocations of the frame from running.
        try {
            handler(inv.args);
        } catch (const std::exception& e) {
            spdlog::error("HubConnection::handler of {}.{} failed: {}", inv.hub, inv.method, e.what());
        } catch (...) {
            spdlog::error("HubConnection::handler of {}.{} failed", inv.hub, inv.method);
        }
    }

    void HandleResult(const HubResult& r) {
        auto it = pending.find(r.id);
        if (it == pending.end()) return;  // timed out already, or not ours
        auto call = std::move(it->second);
        // Taken out before done runs, so the callback may start new calls or stop the connection
        // and this call cannot be completed twice.
        pending.erase(it);
        InvokeResult out;
        if (r.error) {
            out.ok = false;
            out.error = *r.error;
            out.hubError = r.hubError;
            // The error data travels in value, so a caller has to look at ok before treating value
            // as a result.
            out.value = r.errorData;
        } else {
            out.ok = true;
            out.value = r.result;
        }
        if (call.done) {
            try {
                call.done(std::move(out));
            } catch (const std::exception& e) {
                spdlog::error("HubConnection::result callback failed: {}", e.what());
            }
        }
    }

    // --- keep-alive and reconnect -----------------------------------------

    void StartKeepAliveWatch() {
        keepAliveTimer.cancel();
        if (!info.keepAliveTimeout) return;
        double timeout = *info.keepAliveTimeout;
        double warning = timeout * 2.0 / 3.0;
        double interval = (timeout - warning) / 3.0;
        auto gen = generation;
        std::weak_ptr<Impl> weak = shared_from_this();
        keepAliveTimer.expires_after(Seconds(interval));
        keepAliveTimer.async_wait([weak, gen, timeout, warning](const boost::system::error_code& ec) {
            auto s = weak.lock();
            if (ec || !s || s->generation != gen || s->state != ConnectionState::Connected) return;
            double quiet = Since(s->lastFrame);
            if (quiet >= timeout) return s->BeginReconnect("keep-alive lost");
            if (quiet >= warning && !s->slowRaised) {
                s->slowRaised = true;
                spdlog::info("HubConnection::connection slow ({:.1f} s without a frame)", quiet);
                if (s->onSlow) {
                    auto slow = s->onSlow;
                    slow();
                    // The slow handler may have stopped the connection or begun a reconnect;
                    // arming again would then watch a run that is over.
                    if (s->generation != gen || s->state != ConnectionState::Connected) return;
                }
            }
            s->StartKeepAliveWatch();
        });
    }

    // Loss during a start fails the start, since there is nothing to resume yet. In the other
    // states it is ignored, as a reconnect or a stop is already dealing with the socket.
    void OnSocketLost(const std::string& reason) {
        if (state == ConnectionState::Connecting) return FailStart("socket closed during start: " + reason);
        if (state == ConnectionState::Connected) BeginReconnect("socket lost: " + reason);
    }

    void BeginReconnect(const std::string& reason) {
        // The keep-alive watch, a closed socket, the server and the caller can all ask for a
        // reconnect. The first one changes the state, so the others do nothing here.
        if (state != ConnectionState::Connected) return;
        spdlog::info("HubConnection::reconnecting ({})", reason);
        ws.Abort();
        keepAliveTimer.cancel();
        reconnectStarted = Clock::now();
        // The generation is read and not raised: a reconnect continues the same run, with its
        // token, cursor and groups.
        auto gen = generation;
        SetState(ConnectionState::Reconnecting);
        if (generation != gen) return;
        // Calls sent over the old socket are failed and not sent again, so the caller decides
        // whether repeating one makes sense.
        FailPending("the connection was lost");
        if (generation != gen || state != ConnectionState::Reconnecting) return;
        TryReconnect();
    }

    // With a disconnect timeout of 30 s and a keep-alive of 20 s, trying ends 30 s after the
    // reconnect began or 50 s after the last frame, whichever is sooner. A loss noticed only 45 s
    // after the last frame thus leaves 5 s.
    bool WindowPassed() const {
        if (Since(reconnectStarted) >= info.disconnectTimeout) return true;
        double window = info.disconnectTimeout + info.keepAliveTimeout.value_or(0.0);
        return Since(lastFrame) >= window;
    }

    void TryReconnect() {
        if (state != ConnectionState::Reconnecting) return;
        // Looked at before each attempt; an attempt already under way may still finish after the
        // window has closed.
        if (WindowPassed()) return GiveUp("the reconnect window has passed");
        OpenSocket(true);
    }

    void OnReconnectOpened(const std::string& error, int status) {
        if (state != ConnectionState::Reconnecting) return;
        if (error.empty()) {
            // The silence from before the loss would otherwise count on, and the first keep-alive
            // check could start another reconnect at once.
            lastFrame = Clock::now();
            slowRaised = false;
            auto gen = generation;
            SetState(ConnectionState::Connected);
            if (generation == gen && state == ConnectionState::Connected) StartKeepAliveWatch();
            return;
        }
        // A 4xx answer means the server has refused this connection, so trying again is pointless.
        // Other failures are retried after the interval until the window closes.
        if (status >= 400 && status < 500) return GiveUp("the server refused the reconnect (HTTP " + std::to_string(status) + ")");
        spdlog::info("HubConnection::reconnect attempt failed: {}", error);
        auto gen = generation;
        std::weak_ptr<Impl> weak = shared_from_this();
        reconnectTimer.expires_after(Seconds(opt.reconnectInterval));
        reconnectTimer.async_wait([weak, gen](const boost::system::error_code& ec) {
            auto s = weak.lock();
            if (!ec && s && s->generation == gen) s->TryReconnect();
        });
    }

    // Reached only while reconnecting, when the done callback of Start has long run, so the
    // outcome goes to the waiting calls, the state handler and the error handler.
    void GiveUp(const std::string& reason) {
        ++generation;
        CancelTimers();
        ws.Abort();
        SendAbort();
        FailPending(reason);
        SetState(ConnectionState::Disconnected);
        Report(reason);
    }

    // Ends the connection after a server error frame.
    void Fail(const std::string& reason) {
        // Stop comes first, so the error handler finds the connection Disconnected and can call
        // Start from there.
        Stop(reason);
        Report(reason);
    }

    // --- stop ------------------------------------------------------------

    void SendAbort() {
        // Without a token no negotiation has succeeded, and there is no connection to name to the
        // server.
        if (info.connectionToken.empty()) return;
        http::HttpRequest req;
        req.method = "POST";
        req.url = HttpAddress("abort", true);
        req.timeout = opt.requestTimeout;
        req.maxBodyBytes = 64 * 1024;
        req.contentType = "text/plain";
        // Outlives this connection on purpose: a leave must reach the server.
        auto client = std::make_shared<http::HttpClient>(net);
        // The callback holds the client, which keeps it alive until the reply or the timeout;
        // releasing the callback then frees it.
        client->Send(std::move(req), [client](http::HttpResponse res) {
            if (!res.Ok()) spdlog::info("HubConnection::abort: {}", res.Describe());
        });
    }

    // Does nothing when already disconnected, so it can be called twice. Stopping during a start
    // hands the reason to its done callback as the error.
    void Stop(const std::string& reason) {
        if (state == ConnectionState::Disconnected) return;
        ++generation;
        CancelTimers();
        // During a start the abort is sent only once the init frame has come, as in FailStart.
        if (initReceived || state != ConnectionState::Connecting) SendAbort();
        ws.Close();
        FailPending(reason);
        auto done = std::move(startDone);
        startDone = nullptr;
        SetState(ConnectionState::Disconnected);
        if (done) done(reason);
    }

    void Invoke(const std::string& hub, const std::string& method, json args, std::function<void(InvokeResult)> done) {
        // Answers through a post, so a refused call does not run done inside Invoke. It moves done
        // away, so it can be used once, and only before done goes into the pending call below.
        auto fail = [this, &done](std::string error) {
            asio::post(net.Io(), [done = std::move(done), error = std::move(error)] {
                if (done) done(InvokeResult{false, nullptr, error, false});
            });
        };
        if (state != ConnectionState::Connected) return fail("not connected");
        std::string id = std::to_string(nextId++);
        std::string text = HubProtocol::InvocationText(hub, method, args, id);
        // Measured on the finished text with names, id and arguments included: 65536 bytes still
        // pass and 65537 do not.
        if (text.size() > kMaxOutgoing) return fail("message larger than 64 KB");
        // The call is registered only after the socket has taken the text, so a failed send leaves
        // nothing waiting for a result.
        if (!ws.Send(std::move(text))) return fail("not connected");
        Pending call;
        call.done = std::move(done);
        call.work = net.BeginWork();
        call.deadline = Clock::now() + Seconds(opt.invocationTimeout);
        auto deadline = call.deadline;
        pending.emplace(id, std::move(call));
        ArmCallTimer(deadline);
    }

    void ArmCallTimer(Clock::time_point at) {
        // An earlier or equal deadline is already armed and will arm the next one itself. With
        // calls due at 10 s and 12 s the timer stays at 10 and ExpireCalls then sets it to 12.
        if (callTimerAt && *callTimerAt <= at) return;
        callTimerAt = at;
        // Setting a new expiry cancels the wait in progress; its handler gets an error and returns
        // without touching callTimerAt.
        callTimer.expires_at(at);
        std::weak_ptr<Impl> weak = shared_from_this();
        callTimer.async_wait([weak](const boost::system::error_code& ec) {
            auto s = weak.lock();
            if (ec || !s) return;
            s->callTimerAt.reset();
            s->ExpireCalls();
        });
    }

    // Can find nothing overdue when the call the timer was set for has already been answered; it
    // then only arms for the earliest deadline left.
    void ExpireCalls() {
        auto now = Clock::now();
        std::vector<Pending> expired;
        std::optional<Clock::time_point> next;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.deadline <= now) {
                expired.push_back(std::move(it->second));
                it = pending.erase(it);
            } else {
                if (!next || it->second.deadline < *next) next = it->second.deadline;
                ++it;
            }
        }
        if (next) ArmCallTimer(*next);
        // Run last, when the map and the timer are settled, because these callbacks may start new
        // calls or stop the connection.
        for (auto& c : expired) {
            if (c.done) c.done(InvokeResult{false, nullptr, "the call timed out", false});
        }
    }

    // The silent end used by the destructor: waiting calls are dropped without their done
    // callbacks and no abort is sent. An owner that wants the server and its callers told has to
    // call Stop first.
    void Shutdown() {
        shutDown = true;
        ++generation;
        onState = nullptr;
        onSlow = nullptr;
        onError = nullptr;
        startDone = nullptr;
        handlers.clear();
        CancelTimers();
        ws.Abort();
        callTimer.cancel();
        pending.clear();
        transition.Reset();
        state = ConnectionState::Disconnected;
    }
};

HubConnection::HubConnection(NetworkService& network, HubConnectionOptions options)
    : impl_(std::make_shared<Impl>(network, std::move(options))) {}

// The Impl can live a little longer, when this runs inside one of its own frame handlers, so it is
// shut down explicitly and not left to the shared_ptr.
HubConnection::~HubConnection() { impl_->Shutdown(); }

void HubConnection::On(const std::string& hub, const std::string& method, Handler handler) {
    // A second handler for the same hub and method replaces the first. Both sides build the name
    // with HubProtocol::Key, so Dispatch finds what was registered here.
    impl_->handlers[HubProtocol::Key(hub, method)] = std::move(handler);
}

void HubConnection::Off(const std::string& hub, const std::string& method) {
    impl_->handlers.erase(HubProtocol::Key(hub, method));
}

void HubConnection::Start(std::function<void(std::optional<std::string>)> done) { impl_->Start(std::move(done)); }
void HubConnection::Stop() { impl_->Stop("the connection was stopped"); }
// Has an effect only while Connected.
void HubConnection::Reconnect() { impl_->BeginReconnect("reconnect requested"); }

// A separate HTTP request that needs no started connection and is not tied to a run, so a Stop
// does not cancel its answer. Destroying the connection drops it, and done is then not called.
void HubConnection::Ping(std::function<void(bool)> done) {
    auto base = http::Url::Parse(impl_->opt.url);
    if (!base) {
        asio::post(impl_->net.Io(), [done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    std::string path = base->Path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    base->target = path + "/ping";
    http::HttpRequest req;
    req.url = base->ToString();
    req.timeout = impl_->opt.requestTimeout;
    req.maxBodyBytes = 4096;
    std::weak_ptr<Impl> weak = impl_;
    impl_->httpClient.Send(std::move(req), [weak, done = std::move(done)](http::HttpResponse res) {
        if (!weak.lock() || !done) return;
        auto doc = json::parse(res.body, nullptr, false);
        done(res.Ok() && doc.is_object() && doc.value("Response", std::string()) == "pong");
    });
}

void HubConnection::Invoke(const std::string& hub, const std::string& method, nlohmann::json args,
                           std::function<void(InvokeResult)> done) {
    impl_->Invoke(hub, method, std::move(args), std::move(done));
}

ConnectionState HubConnection::State() const { return impl_->state; }
// Returns a reference into the connection: the next Start empties it and a successful negotiation
// fills it again, so copy what has to last.
const NegotiateInfo& HubConnection::Negotiated() const { return impl_->info; }
const std::string& HubConnection::ConnectionId() const { return impl_->info.connectionId; }
const std::string& HubConnection::MessageId() const { return impl_->messageId; }
const std::string& HubConnection::GroupsToken() const { return impl_->groupsToken; }
std::size_t HubConnection::PendingInvocations() const { return impl_->pending.size(); }
void HubConnection::SetStateChanged(StateHandler handler) { impl_->onState = std::move(handler); }
void HubConnection::SetSlow(std::function<void()> handler) { impl_->onSlow = std::move(handler); }
void HubConnection::SetError(std::function<void(const std::string&)> handler) { impl_->onError = std::move(handler); }

}  // namespace pellino::platform::signalr
