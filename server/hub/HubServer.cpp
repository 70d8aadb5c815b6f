/*
 * Runs a SignalR server over WebSockets. Negotiate creates a connection record and a signed token,
 * connect or reconnect attaches a socket to that record, and start marks it live; after that,
 * socket text is dispatched to registered hub methods and Send pushes numbered frames back. A
 * record outlives its sockets: when one drops, frames go on being buffered so a reconnect can
 * replay them, until an abort, a Disconnect or the heartbeat ends the connection. Timers and
 * socket callbacks hold weak pointers to the shared Impl, so they do nothing once it is gone. The
 * state has no lock, so calls and callbacks must not run concurrently.
 */
#include "hub/HubServer.h"

#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <variant>

#include "hub/ConnectionToken.h"
#include "platform/crypto/Crypto.h"
#include "web/Router.h"

namespace pellino::server {

namespace asio = boost::asio;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Negative settings count as zero, and fractions are kept: 0.2 becomes 200 ms.
Clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Invalid UTF-8 is written as the replacement character; the default handler would throw in the
// middle of a send.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
// The ordered type writes keys in the order they were assigned.
std::string Dump(const ojson& j) { return j.dump(-1, ' ', false, ojson::error_handler_t::replace); }
std::string Quote(const std::string& s) { return Dump(json(s)); }

// Negotiate's answer holds a token for one connection, so a cached copy must not be served to
// another request.
HttpResponse NoCache(HttpResponse r) {
    r.headers.emplace_back("Cache-Control", "no-cache");
    r.headers.emplace_back("Pragma", "no-cache");
    r.headers.emplace_back("Expires", "-1");
    return r;
}

// Protocol versions as the server writes them ("1.5", "2.0").
std::string VersionText(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// Must be owned by a shared_ptr before anything calls shared_from_this, which is why the timers
// are started from HubServer's constructor and not from this one.
struct HubServer::Impl : std::enable_shared_from_this<HubServer::Impl> {
    struct MethodDef {
        std::string name;
        Method handler;
    };
    struct HubDef {
        // Keeps the spelling of the first registration, which is what clients and error texts see;
        // lookups use the lower-case map key.
        std::string name;
        std::map<std::string, std::map<int, MethodDef>> methods;  // lower-case name -> arg count
    };
    // What is remembered about one client between negotiate and End, across however many sockets
    // it uses.
    struct Conn {
        HubConnectionInfo info;
        bool connected = false;  // a socket was attached at least once (/connect done)
        // Set by the first accepted start request. End reports a disconnect only when this is set.
        bool started = false;
        std::shared_ptr<WebSocketChannel> channel;
        // Raised with each attached socket. Socket callbacks carry the value they were created
        // with, so a late event from a replaced socket is recognised and ignored.
        std::uint64_t channelGen = 0;
        std::set<std::string> hubs;    // lower-case names from connectionData
        std::set<std::string> groups;  // "hub.group", hub lower case
        // Number of the last message frame, 0 before the first. Method results and keep-alives do
        // not raise it.
        std::uint64_t seq = 0;
        std::deque<std::pair<std::uint64_t, std::string>> buffer;  // sent message frames
        // Runs parallel to buffer: both are pushed and popped together, so equal positions belong
        // to the same frame.
        std::deque<Clock::time_point> bufferTimes;                  // when each was sent
        Clock::time_point created = Clock::now();
        // Start of the disconnect countdown; the heartbeat reads it only while a once-connected
        // client has no socket.
        Clock::time_point lost = Clock::now();
        // A new groups token is still owed to the client, because there was no socket when the
        // groups changed. The next Send includes it.
        bool groupsChanged = false;
        std::shared_ptr<asio::steady_timer> initTimer;
    };

    Impl(asio::io_context& io, const HubServerOptions& options)
        : io(io), options(options), tokens(options.tokenKey), keepAliveTimer(io), heartbeatTimer(io) {
        // Four random bytes give eight hex digits that mark the cursors of this instance. A cursor
        // from an earlier run then fails to parse, so it is not mistaken for a position in the
        // current numbering.
        auto e = platform::Crypto::RandomBytes(4);
        epoch = platform::Crypto::ToHex(e);
        for (auto& c : epoch) c = char(std::toupper(static_cast<unsigned char>(c)));
    }

    asio::io_context& io;
    // Refers to the HubServer's own options_, not to a copy.
    const HubServerOptions& options;
    ConnectionToken tokens;
    asio::steady_timer keepAliveTimer;
    // An id and not an iterator, since the connection may be gone by the next slice.
    std::string keepAliveNext;  // the connection the next keep-alive slice starts at
    asio::steady_timer heartbeatTimer;
    std::string epoch;
    std::map<std::string, HubDef> hubs;  // lower-case name
    // A map keeps the address of a Conn stable while other entries come and go, which Authorize's
    // pointer relies on, and its sorted order lets keep-alive slices resume by id.
    std::map<std::string, Conn> conns;
    HubFaults faults;
    Lifecycle onConnected;
    Lifecycle onReconnected;
    Disconnected onDisconnected;
    // Set by the destructor; routes then answer 503 and the timers stop rearming.
    bool stopped = false;

    // --- helpers ---------------------------------------------------------

    std::string Cursor(std::uint64_t seq) const {
        // The number is upper-case hex: frame 26 gives "d-", the epoch, then "-A,1A|B,0".
        char hex[32];
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(seq));
        return "d-" + epoch + "-A," + hex + "|B,0";
    }

    // Inverse of Cursor: takes the hex between the head and the '|', so "1A" gives 26. A foreign
    // epoch, an empty number or trailing characters give nothing, and the caller then replays no
    // frames.
    std::optional<std::uint64_t> CursorSeq(std::string_view cursor) const {
        std::string head = "d-" + epoch + "-A,";
        if (cursor.substr(0, head.size()) != head) return std::nullopt;
        std::string_view rest = cursor.substr(head.size());
        rest = rest.substr(0, rest.find('|'));
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v, 16);
        if (ec != std::errc() || p != rest.data() + rest.size()) return std::nullopt;
        return v;
    }

    // Turns any casing into the registered spelling; an unknown hub name comes back unchanged.
    std::string CanonicalHub(const std::string& hub) const {
        auto it = hubs.find(Lower(hub));
        return it == hubs.end() ? hub : it->second.name;
    }

    // connectionData -> lower-case hub names; error reply when unusable.
    std::optional<HttpResponse> ReadHubs(const HttpRequest& r, std::set<std::string>& out) const {
        auto data = r.Query("connectionData");
        // A missing list is accepted and leaves out empty. Here a returned value means an error,
        // and nullopt means the request may go on.
        if (!data || data->empty()) return std::nullopt;
        auto doc = json::parse(*data, nullptr, false);
        if (!doc.is_array()) return HttpResponse::Text(400, "Protocol error: connectionData is malformed.");
        for (const auto& item : doc) {
            if (!item.is_object()) return HttpResponse::Text(400, "Protocol error: connectionData is malformed.");
            std::string name;
            // Keys are matched without regard to case, so "Name" works as well as "name"; if both
            // are present, the last string visited wins.
            for (auto it = item.begin(); it != item.end(); ++it) {
                if (Lower(it.key()) == "name" && it->is_string()) name = it->get<std::string>();
            }
            std::string lower = Lower(name);
            if (!hubs.count(lower)) return HttpResponse::Text(500, "'" + name + "' Hub could not be resolved.");
            // Names are compared in lower case, so "Chat" and "chat" in one list count as a
            // duplicate.
            if (!out.insert(lower).second) return HttpResponse::Text(500, "Duplicate hub names.");
        }
        return std::nullopt;
    }

    // A cookie that is absent or fails its signature gives an empty string, which makes Negotiate
    // issue a new session.
    std::string SessionOf(const HttpRequest& r) const {
        auto c = r.Cookie(options.sessionCookie);
        return c && tokens.ValidSession(*c) ? *c : std::string();
    }

    // Checks transport and token; the connection it names, or the error reply.
    std::variant<Conn*, HttpResponse> Authorize(const HttpRequest& r) {
        auto transport = r.Query("transport");
        if (!transport || Lower(*transport) != "websockets") {
            return HttpResponse::Text(400, "Protocol error: Unknown transport.");
        }
        auto token = r.Query("connectionToken");
        if (!token || token->empty()) return HttpResponse::Text(400, "Protocol error: Missing connection token.");
        auto claims = tokens.Unprotect(*token);
        if (!claims) return HttpResponse::Text(400, "The ConnectionId is in the incorrect format.");
        // The request must carry the same session cookie the token was made for; a token presented
        // with another session, or with none, is refused here.
        if (claims->sessionHash != tokens.SessionHash(SessionOf(r))) {
            return HttpResponse::Text(403, "Unrecognized user identity. The user identity cannot change during an "
                                           "active SignalR connection.");
        }
        // A token still verifies after its connection has ended, so the record must be looked up
        // too. The pointer returned is good only until that connection is erased.
        auto it = conns.find(claims->connectionId);
        if (it == conns.end()) return HttpResponse::Text(403, "The connection has ended.");
        return &it->second;
    }

    // --- HTTP side -------------------------------------------------------

    void Handle(const HttpRequest& r, const Respond& respond) {
        std::string mount = Lower(options.mountPath);
        while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        // With mount "/hub", the path "/hub/Start/" becomes "start". The min keeps substr from
        // throwing on a path shorter than the mount.
        std::string action = Lower(r.path.substr(std::min(r.path.size(), mount.size())));
        while (!action.empty() && action.front() == '/') action.erase(0, 1);
        while (!action.empty() && action.back() == '/') action.pop_back();
        if (action == "ping") return respond(NoCache(HttpResponse::Json(R"({"Response":"pong"})")));
        if (action == "negotiate") return respond(NoCache(Negotiate(r)));
        // Real socket requests go through Upgrade, so a connect that arrives here was sent as
        // plain HTTP.
        if (action == "connect" || action == "reconnect") {
            auto transport = r.Query("transport");
            if (!transport || Lower(*transport) != "websockets") {
                return respond(HttpResponse::Text(400, "Protocol error: Unknown transport."));
            }
            return respond(HttpResponse::Text(400, "Not a valid websocket request."));
        }
        if (action == "start") return respond(NoCache(StartRequest(r)));
        if (action == "abort") return respond(AbortRequest(r));
        // These actions belong to SignalR's other transports, and only WebSockets is offered.
        if (action == "send" || action == "poll") return respond(HttpResponse::Text(400, "Protocol error: Unknown transport."));
        respond(HttpResponse::Text(404, "Not found"));
    }

    // Registers the connection before any socket exists. If the client does not follow up with
    // connect, Heartbeat removes the record once its age reaches the limit.
    HttpResponse Negotiate(const HttpRequest& r) {
        std::set<std::string> listed;
        if (auto err = ReadHubs(r, listed)) return *err;
        // Used when the client names no version or one that does not parse completely. A parsed
        // version is clamped: "1.5" stays, "3" becomes 2.0, while "1.5x" falls back to 1.2.
        double version = 1.2;
        if (auto v = r.Query("clientProtocol")) {
            double parsed = 0;
            auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), parsed);
            if (ec == std::errc() && p == v->data() + v->size()) version = std::clamp(parsed, 1.2, 2.0);
        }
        std::string session = SessionOf(r);
        HttpResponse res;
        // A valid session is reused, so several connections from one browser share a cookie and
        // their tokens all keep matching it.
        if (session.empty()) {
            session = tokens.NewSession();
            std::string cookie = options.sessionCookie + "=" + session + "; Path=/; HttpOnly; SameSite=Lax";
            if (r.secure) cookie += "; Secure";
            res.headers.emplace_back("Set-Cookie", cookie);
        }
        std::string id = ConnectionToken::NewConnectionId();
        // Both helpers return an empty string when random bytes run short. Checking before the
        // emplace keeps an unusable record out of conns.
        if (id.empty() || session.empty()) return HttpResponse::Text(500, "No random numbers available.");
        Conn conn;
        conn.info = HubConnectionInfo{id, session, r.remoteAddress};
        conns.emplace(id, std::move(conn));
        // Cut from the request's own path, so the client gets back the casing it used:
        // "/hub/negotiate" gives "/hub".
        std::string mount = r.path.substr(0, r.path.size() - std::string("/negotiate").size());
        ojson body;
        body["Url"] = mount;
        body["ConnectionToken"] = tokens.Protect(id, session);
        body["ConnectionId"] = id;
        if (options.keepAlive > 0) {
            // Twice the sending interval, so one late keep-alive does not look like a dead link:
            // 10 s is announced as 20. With keep-alives off, null tells the client not to watch
            // for them.
            body["KeepAliveTimeout"] = options.keepAlive * 2.0;
        } else {
            body["KeepAliveTimeout"] = nullptr;
        }
        body["DisconnectTimeout"] = options.disconnectTimeout;
        body["ConnectionTimeout"] = 110.0;
        body["TryWebSockets"] = true;
        body["ProtocolVersion"] = VersionText(version);
        body["TransportConnectTimeout"] = options.transportConnectTimeout;
        body["LongPollDelay"] = 0.0;
        res.status = 200;
        res.contentType = "application/json; charset=utf-8";
        res.body = Dump(body);
        return res;
    }

    HttpResponse StartRequest(const HttpRequest& r) {
        auto auth = Authorize(r);
        if (auto* err = std::get_if<HttpResponse>(&auth)) return *err;
        Conn* conn = std::get<Conn*>(auth);
        std::set<std::string> listed;
        if (auto err = ReadHubs(r, listed)) return *err;
        // Start confirms a socket that is already open, so connect has to come first.
        if (!conn->channel) return HttpResponse::Text(400, "The connection has no open transport.");
        // Refused before started is set, so a later start can still succeed.
        if (faults.rejectStart) return HttpResponse::Text(500, "Start was rejected.");
        // A repeated start gets the same answer but does not fire onConnected again.
        if (!conn->started) {
            conn->started = true;
            if (!listed.empty() && onConnected) {
                // A copy, because the handler may disconnect this client and so destroy the Conn
                // that conn points to.
                auto info = conn->info;
                onConnected(info);
            }
        }
        return HttpResponse::Json(R"({"Response":"started"})");
    }

    HttpResponse AbortRequest(const HttpRequest& r) {
        auto auth = Authorize(r);
        if (auto* err = std::get_if<HttpResponse>(&auth)) return *err;
        // Only the id goes into the posted task; the Conn may be gone by the time it runs, and End
        // ignores an unknown id.
        std::string id = std::get<Conn*>(auth)->info.connectionId;
        // The reply goes out first; the connection's end runs right after.
        std::weak_ptr<Impl> weak = shared_from_this();
        asio::post(io, [weak, id] {
            if (auto s = weak.lock()) s->End(id, true);
        });
        return HttpResponse::Text(200, "");
    }

    // Decides only whether the upgrade may proceed. Connection state changes later, in Attach,
    // once the socket exists.
    Router::Upgrade Upgrade(const HttpRequest& r) {
        Router::Upgrade up;
        std::string mount = Lower(options.mountPath);
        while (mount.size() > 1 && mount.back() == '/') mount.pop_back();
        std::string action = Lower(r.path.substr(std::min(r.path.size(), mount.size())));
        while (!action.empty() && action.front() == '/') action.erase(0, 1);
        if (action != "connect" && action != "reconnect") {
            up.refuse = HttpResponse::Text(404, "Not found");
            return up;
        }
        auto auth = Authorize(r);
        if (auto* err = std::get_if<HttpResponse>(&auth)) {
            up.refuse = *err;
            return up;
        }
        Conn* conn = std::get<Conn*>(auth);
        std::set<std::string> listed;
        if (auto err = ReadHubs(r, listed)) {
            up.refuse = *err;
            return up;
        }
        bool reconnect = action == "reconnect";
        // Connect works once per connection. Reconnect is allowed even while an old socket is
        // still attached, since the client may notice a broken link before the server does.
        if (!reconnect && conn->connected) {
            up.refuse = HttpResponse::Text(403, "The connection is already connected.");
            return up;
        }
        std::string id = conn->info.connectionId;
        std::string messageId = r.Query("messageId").value_or("");
        std::string groupsToken = r.Query("groupsToken").value_or("");
        std::weak_ptr<Impl> weak = shared_from_this();
        // Captures the id and not the Conn pointer, because the connection can end while the
        // handshake is running.
        up.accepted = [weak, id, listed, reconnect, messageId, groupsToken](std::shared_ptr<WebSocketChannel> ch) {
            auto s = weak.lock();
            if (!s) return ch->Close();
            s->Attach(id, std::move(ch), listed, reconnect, messageId, groupsToken);
        };
        return up;
    }

    // --- sockets ---------------------------------------------------------

    void Attach(const std::string& id, std::shared_ptr<WebSocketChannel> ch, const std::set<std::string>& listed,
                bool reconnect, const std::string& messageId, const std::string& groupsToken) {
        auto it = conns.find(id);
        if (it == conns.end()) return ch->Close();  // aborted while the upgrade ran
        Conn& c = it->second;
        // One socket per connection: the old one is dropped before the new one takes its place.
        if (c.channel) c.channel->Abort();
        c.channel = ch;
        c.connected = true;
        // From here on the old socket's callbacks carry an outdated generation, so its close event
        // cannot detach the new socket.
        std::uint64_t gen = ++c.channelGen;
        // Replaces the earlier list, so Send reaches only the hubs named by this latest request.
        c.hubs = listed;
        std::weak_ptr<Impl> weak = shared_from_this();
        ch->SetHandlers(
            [weak, id, gen](std::string_view text) {
                if (auto s = weak.lock()) s->OnMessage(id, gen, text);
            },
            [weak, id, gen](std::string reason) {
                if (auto s = weak.lock()) s->OnSocketClosed(id, gen, reason);
            });
        if (!reconnect) {
            // Looks everything up again because it may run after a delay, when the connection has
            // ended or moved to another socket.
            auto sendInit = [weak, id, gen] {
                auto s = weak.lock();
                if (!s) return;
                auto it2 = s->conns.find(id);
                if (it2 == s->conns.end() || it2->second.channelGen != gen || !it2->second.channel) return;
                ojson init;
                init["C"] = s->Cursor(it2->second.seq);
                // Marks the init message, which a SignalR client waits for before it sends start.
                init["S"] = 1;
                init["M"] = ojson::array();
                it2->second.channel->Send(Dump(init));
            };
            if (faults.initDelay > 0) {
                c.initTimer = std::make_shared<asio::steady_timer>(io);
                c.initTimer->expires_after(Seconds(faults.initDelay));
                // The handler holds its own timer, which keeps the timer alive until it fires or
                // End cancels it; a cancelled wait sends nothing.
                c.initTimer->async_wait([sendInit, t = c.initTimer](const boost::system::error_code& ec) {
                    if (!ec) sendInit();
                });
            } else {
                sendInit();
            }
            return;
        }
        // Resume: what the client missed, then the groups it had, then OnReconnected.
        auto from = CursorSeq(messageId);
        for (const auto& [seq, frame] : c.buffer) {
            // With frames 4, 5 and 6 buffered and a cursor at 5, only frame 6 is sent again.
            // Without a readable cursor nothing is, and frames already trimmed from the buffer
            // cannot be recovered.
            if (from && seq > *from) ch->Send(frame);
        }
        if (!groupsToken.empty()) {
            if (auto groups = tokens.UnprotectGroups(id, groupsToken)) {
                for (const auto& g : *groups) {
                    // A group is stored as "hub.group", so "chat.room1" belongs to hub "chat" and
                    // is restored only if this request lists that hub.
                    std::string hub = g.substr(0, g.find('.'));
                    if (listed.count(hub)) c.groups.insert(g);
                }
            } else {
                spdlog::warn("HubServer::{} sent a groups token that does not verify", id);
            }
        }
        if (onReconnected && !listed.empty()) {
            auto info = c.info;
            onReconnected(info);
        }
    }

    // Losing a socket does not end the connection: it only starts the countdown that Heartbeat
    // checks, and a reconnect in time continues with the same Conn.
    void OnSocketClosed(const std::string& id, std::uint64_t gen, const std::string& reason) {
        auto it = conns.find(id);
        if (it == conns.end() || it->second.channelGen != gen) return;
        spdlog::debug("HubServer::{} lost its socket: {}", id, reason);
        it->second.channel.reset();
        it->second.lost = Clock::now();
    }

    // The one way a single connection is ended, with stopCalled true for an abort or Disconnect
    // and false for a timeout.
    void End(const std::string& id, bool stopCalled) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        // Moved out and erased before any callback runs, so the handler finds the connection
        // already gone and a nested End for the same id does nothing.
        Conn c = std::move(it->second);
        conns.erase(it);
        if (c.channel) c.channel->Close();
        if (c.initTimer) c.initTimer->cancel();
        if (c.started && onDisconnected) onDisconnected(c.info, stopCalled);
    }

    // --- hub calls -------------------------------------------------------

    void OnMessage(const std::string& id, std::uint64_t gen, std::string_view text) {
        // Text from a replaced socket is dropped, since its reply would have nowhere to go.
        auto it = conns.find(id);
        if (it == conns.end() || it->second.channelGen != gen) return;
        auto doc = json::parse(text, nullptr, false);
        if (!doc.is_object()) {
            spdlog::warn("HubServer::{} sent a message that is not a JSON object", id);
            return;
        }
        auto h = doc.find("H");
        auto m = doc.find("M");
        auto i = doc.find("I");
        if (h == doc.end() || m == doc.end() || i == doc.end() || !h->is_string() || !m->is_string()) {
            spdlog::warn("HubServer::{} sent a message that is not a hub call", id);
            return;
        }
        // The call id is echoed as text, so a numeric 7 is answered as "7"; ids that are neither
        // string nor number are dropped without a reply.
        json callId = i->is_string() ? *i : json(Dump(*i));
        if (!i->is_string() && !i->is_number()) return;
        json args = json::array();
        if (auto a = doc.find("A"); a != doc.end()) {
            if (!a->is_array()) return;
            args = *a;
        }
        json state = json::object();
        if (auto st = doc.find("S"); st != doc.end() && st->is_object()) {
            // State over the limit drops the whole call, and the client gets no reply.
            if (Dump(*st).size() > options.maxStateChars) return;
            state = *st;
        }
        auto hubIt = hubs.find(Lower(h->get<std::string>()));
        if (hubIt == hubs.end()) {
            spdlog::warn("HubServer::{} called the unknown hub '{}'", id, h->get<std::string>());
            return;
        }
        const HubDef& hub = hubIt->second;
        std::string method = m->get<std::string>();
        const MethodDef* def = nullptr;
        if (auto mIt = hub.methods.find(Lower(method)); mIt != hub.methods.end()) {
            // Overloads are told apart by argument count alone, not by argument types.
            if (auto aIt = mIt->second.find(static_cast<int>(args.size())); aIt != mIt->second.end()) def = &aIt->second;
        }
        ojson reply;
        reply["I"] = callId;
        if (!def) {
            reply["E"] = "'" + method + "' method could not be resolved on hub '" + hub.name + "'.";
            return SendResult(id, gen, reply);
        }
        // Kept for comparison after the call, so state travels back only if the handler changed
        // it.
        json before = state;
        // Copied together with the handler and names below, because the handler can end this very
        // connection and leave the iterator dangling.
        HubConnectionInfo info = it->second.info;
        HubCallContext call{info, hub.name, def->name, state};
        Method handler = def->handler;
        std::string hubName = hub.name;
        std::string methodName = def->name;
        try {
            json result = handler(call, args);
            // A null result leaves R out, so the reply holds just the call id and any changed
            // state.
            if (!result.is_null()) reply["R"] = result;
        } catch (const HubError& e) {
            // A HubError is meant for the client: its text and data are passed on, and H marks it
            // as such. Other exceptions are logged, and their text reaches the client only with
            // detailedErrors on.
            reply["E"] = e.what();
            reply["H"] = true;
            if (!e.Data().is_null()) reply["D"] = e.Data();
        } catch (const std::exception& e) {
            spdlog::error("HubServer::{}.{} failed: {}", hubName, methodName, e.what());
            reply["E"] = options.detailedErrors ? std::string(e.what())
                                                : "There was an error invoking Hub method '" + hubName + "." + methodName + "'.";
        }
        if (state != before) reply["S"] = state;
        SendResult(id, gen, reply);
    }

    // Results have no cursor and are not buffered, so a result is lost if the calling socket
    // closed or was replaced during the call.
    void SendResult(const std::string& id, std::uint64_t gen, const ojson& reply) {
        auto it = conns.find(id);
        if (it == conns.end() || it->second.channelGen != gen || !it->second.channel) return;
        it->second.channel->Send(Dump(reply));
    }

    bool Send(const std::string& id, const std::string& hub, const std::string& method, const json& args) {
        auto it = conns.find(id);
        if (it == conns.end()) return false;
        Conn& c = it->second;
        // Only hubs the client listed hear from the server.
        if (!c.hubs.count(Lower(hub))) return false;
        // Written by hand: this runs for every message sent.
        std::string text = "{\"C\":" + Quote(Cursor(++c.seq));
        // A groups token left over from a time without a socket goes out with this message. It is
        // also stored in the buffered text, so a replay delivers it too.
        if (c.groupsChanged) {
            text += ",\"G\":" + Quote(GroupsToken(c));
            c.groupsChanged = false;
        }
        text += ",\"M\":[{\"H\":" + Quote(CanonicalHub(hub)) + ",\"M\":" + Quote(method) + ",\"A\":";
        // The wire format needs an argument array, so a single value such as 5 is sent as [5].
        text += args.is_array() ? Dump(args) : Dump(json::array({args}));
        text += "}]}";
        const auto sentAt = Clock::now();
        // Buffered even with no socket attached, so Send returns true for a disconnected client
        // and the frame waits for its reconnect.
        c.buffer.emplace_back(c.seq, text);
        c.bufferTimes.push_back(sentAt);
        // The frame just sent always stays.
        while (c.buffer.size() > 1 &&
               (c.buffer.size() > options.messageBufferSize ||
                (options.messageBufferAge > 0 &&
                 std::chrono::duration<double>(sentAt - c.bufferTimes.front()).count() > options.messageBufferAge))) {
            // Oldest first, when there are too many frames or the front one is too old compared
            // with this send. Trimming happens only here, so an idle connection keeps its old
            // frames.
            c.buffer.pop_front();
            c.bufferTimes.pop_front();
        }
        if (c.channel) c.channel->Send(text);
        return true;
    }

    // Signs the complete group set, not just the change, so the latest token replaces earlier
    // ones.
    std::string GroupsToken(const Conn& c) const {
        return tokens.ProtectGroups(c.info.connectionId, std::vector<std::string>(c.groups.begin(), c.groups.end()));
    }

    void GroupsChanged(Conn& c) {
        // The token travels at once, so a reconnect right after still rejoins.
        ojson frame;
        // Uses the current number without raising it: the frame carries no message, is not
        // buffered and must not move the client's position.
        frame["C"] = Cursor(c.seq);
        frame["G"] = GroupsToken(c);
        frame["M"] = ojson::array();
        c.groupsChanged = false;
        // With no socket the flag is raised instead, and the next Send carries the token.
        if (c.channel) c.channel->Send(Dump(frame));
        else c.groupsChanged = true;
    }

    // --- timers ----------------------------------------------------------

    // Every connection gets its {} once per KeepAlive, a slice of the connections at a time
    // (about every 0.2 s): thousands of sockets written in one go would hold up every other
    // message for that long.
    int KeepAliveSlices() const { return std::clamp(static_cast<int>(options.keepAlive / 0.2), 1, 50); }

    void SendKeepAliveSlice() {
        const auto slices = static_cast<std::size_t>(KeepAliveSlices());
        // Rounded up so that a full round reaches every connection: 1001 connections in 50 slices
        // gives 21 per slice, where rounding down would leave one over.
        std::size_t count = (conns.size() + slices - 1) / slices;
        // Finds the first id not below the remembered one, so the round goes on even if that
        // connection has ended. An empty string starts at the front.
        auto it = conns.lower_bound(keepAliveNext);
        for (; count > 0 && it != conns.end(); --count, ++it) {
            // A connection without a socket still uses up its place in the slice.
            if (it->second.channel) it->second.channel->Send("{}");
        }
        // Reaching the end makes the next slice begin again at the front.
        keepAliveNext = it == conns.end() ? std::string() : it->first;
    }

    void ScheduleKeepAlive() {
        if (options.keepAlive <= 0 || stopped) return;
        std::weak_ptr<Impl> weak = shared_from_this();
        // At 10 s there are 50 slices, 0.2 s apart; at 20 s the count is capped at 50, so they are
        // 0.4 s apart.
        keepAliveTimer.expires_after(Seconds(options.keepAlive / KeepAliveSlices()));
        keepAliveTimer.async_wait([weak](const boost::system::error_code& ec) {
            auto s = weak.lock();
            if (ec || !s || s->stopped) return;
            // The fault skips only the sending. The timer keeps running, so clearing the flag
            // brings keep-alives back.
            if (!s->faults.stopKeepAlives) s->SendKeepAliveSlice();
            s->ScheduleKeepAlive();
        });
    }

    // Rearmed only after Heartbeat returns, so two passes cannot overlap.
    void ScheduleHeartbeat() {
        if (stopped) return;
        std::weak_ptr<Impl> weak = shared_from_this();
        heartbeatTimer.expires_after(Seconds(options.heartbeat));
        heartbeatTimer.async_wait([weak](const boost::system::error_code& ec) {
            auto s = weak.lock();
            if (ec || !s || s->stopped) return;
            s->Heartbeat();
            s->ScheduleHeartbeat();
        });
    }

    void Heartbeat() {
        // The grace is added to the timeout announced to clients: 30 s plus 5 s of grace ends a
        // connection after 35 s without a socket.
        double limit = options.disconnectTimeout + options.disconnectGrace;
        // Ids are collected first because End erases from conns, and its callback may change the
        // map further, which would break the loop.
        std::vector<std::string> gone;
        for (auto& [id, c] : conns) {
            if (c.channel) continue;
            if (!c.connected) {
                if (Since(c.created) >= limit) gone.push_back(id);  // negotiated, never connected
            } else if (Since(c.lost) >= limit) {
                gone.push_back(id);
            }
        }
        for (const auto& id : gone) End(id, false);
    }
};

HubServer::HubServer(asio::io_context& io, Router& router, HubServerOptions options)
    : options_(std::move(options)), impl_(std::make_shared<Impl>(io, options_)) {
    // The router's handlers hold only a weak pointer, so they do not keep Impl alive and answer
    // 503 after the server is gone.
    std::weak_ptr<Impl> weak = impl_;
    router.AddPrefix("*", options_.mountPath, [weak](const HttpRequest& r, Respond respond) {
        auto s = weak.lock();
        if (!s || s->stopped) return respond(HttpResponse::Text(503, "Service unavailable"));
        s->Handle(r, respond);
    });
    router.AddWebSocket(options_.mountPath, [weak](const HttpRequest& r) {
        auto s = weak.lock();
        if (!s || s->stopped) {
            Router::Upgrade up;
            up.refuse = HttpResponse::Text(503, "Service unavailable");
            return up;
        }
        return s->Upgrade(r);
    });
    // Started here because scheduling calls shared_from_this, which works only once impl_ owns the
    // object.
    impl_->ScheduleKeepAlive();
    impl_->ScheduleHeartbeat();
}

HubServer::~HubServer() {
    // Set first, so a handler that is already queued sees it and does not rearm its timer.
    impl_->stopped = true;
    impl_->keepAliveTimer.cancel();
    impl_->heartbeatTimer.cancel();
    // Sockets are aborted and records dropped without going through End, so onDisconnected does
    // not run at shutdown.
    for (auto& [id, c] : impl_->conns) {
        if (c.channel) c.channel->Abort();
        if (c.initTimer) c.initTimer->cancel();
    }
    impl_->conns.clear();
}

// Registering the same hub, method and argument count again replaces the handler; a different
// count adds an overload.
void HubServer::AddMethod(const std::string& hub, const std::string& method, int argCount, Method handler) {
    auto& def = impl_->hubs[Lower(hub)];
    if (def.name.empty()) def.name = hub;
    def.methods[Lower(method)][argCount] = Impl::MethodDef{method, std::move(handler)};
}

// Each event has a single handler, and setting it again replaces the previous one.
void HubServer::SetOnConnected(Lifecycle handler) { impl_->onConnected = std::move(handler); }
void HubServer::SetOnReconnected(Lifecycle handler) { impl_->onReconnected = std::move(handler); }
void HubServer::SetOnDisconnected(Disconnected handler) { impl_->onDisconnected = std::move(handler); }

// False for an unknown connection or a hub the client did not list. True means queued or written,
// not received.
bool HubServer::Send(const std::string& connectionId, const std::string& hub, const std::string& method, nlohmann::json args) {
    return impl_->Send(connectionId, hub, method, args);
}

void HubServer::SendToGroup(const std::string& hub, const std::string& group, const std::string& method,
                            const nlohmann::json& args, const std::string& exceptConnectionId) {
    // GroupMembers returns a copy of the ids, and Send looks each one up again. Each member gets
    // its own frame, since cursors are numbered per connection.
    for (const auto& id : GroupMembers(hub, group)) {
        if (id != exceptConnectionId) impl_->Send(id, hub, method, args);
    }
}

void HubServer::SendToAll(const std::string& hub, const std::string& method, const nlohmann::json& args) {
    // Takes the started connections, including those waiting to reconnect, whose frames are
    // buffered.
    std::vector<std::string> ids;
    for (const auto& [id, c] : impl_->conns) {
        if (c.started) ids.push_back(id);
    }
    for (const auto& id : ids) impl_->Send(id, hub, method, args);
}

void HubServer::AddToGroup(const std::string& connectionId, const std::string& hub, const std::string& group) {
    auto it = impl_->conns.find(connectionId);
    if (it == impl_->conns.end()) return;
    // The hub part ignores case but the group name does not. Joining twice changes nothing and
    // sends no new token.
    if (it->second.groups.insert(Lower(hub) + "." + group).second) impl_->GroupsChanged(it->second);
}

void HubServer::RemoveFromGroup(const std::string& connectionId, const std::string& hub, const std::string& group) {
    auto it = impl_->conns.find(connectionId);
    if (it == impl_->conns.end()) return;
    // A token goes out only if the connection was really in the group.
    if (it->second.groups.erase(Lower(hub) + "." + group)) impl_->GroupsChanged(it->second);
}

// Looks through every connection, so the cost grows with all clients and not with the group's
// size. Members without a socket are included.
std::vector<std::string> HubServer::GroupMembers(const std::string& hub, const std::string& group) const {
    std::string key = Lower(hub) + "." + group;
    std::vector<std::string> out;
    for (const auto& [id, c] : impl_->conns) {
        if (c.groups.count(key)) out.push_back(id);
    }
    return out;
}

// Counts as a deliberate stop, so the handler gets stopCalled as true.
void HubServer::Disconnect(const std::string& connectionId) { impl_->End(connectionId, true); }

// Leaves out clients that have not completed start, but keeps those whose socket is currently
// lost.
std::vector<std::string> HubServer::Connections() const {
    std::vector<std::string> out;
    for (const auto& [id, c] : impl_->conns) {
        if (c.started) out.push_back(id);
    }
    return out;
}

std::optional<HubConnectionInfo> HubServer::Connection(const std::string& connectionId) const {
    auto it = impl_->conns.find(connectionId);
    if (it == impl_->conns.end()) return std::nullopt;
    return it->second.info;
}

// False can also mean a known connection that is between sockets.
bool HubServer::HasSocket(const std::string& connectionId) const {
    auto it = impl_->conns.find(connectionId);
    return it != impl_->conns.end() && it->second.channel != nullptr;
}

// Hands out the live switches, which are read when they apply: initDelay on connect, rejectStart
// on start, stopKeepAlives at each slice.
HubFaults& HubServer::Faults() { return impl_->faults; }

// An empty id selects all connections. The record stays and its countdown starts at once, so the
// client can reconnect as after a real network loss.
void HubServer::DropSocket(const std::string& connectionId) {
    for (auto& [id, c] : impl_->conns) {
        if (!connectionId.empty() && id != connectionId) continue;
        if (!c.channel) continue;
        c.channel->Abort();
        c.channel.reset();
        c.lost = Clock::now();
    }
}

void HubServer::SendShutdown(const std::string& connectionId) {
    for (auto& [id, c] : impl_->conns) {
        if (!connectionId.empty() && id != connectionId) continue;
        if (!c.channel) continue;
        ojson frame;
        frame["C"] = impl_->Cursor(c.seq);
        // T asks a SignalR client to reconnect. The socket and the record are left as they are,
        // and the frame does not use up a message number.
        frame["T"] = 1;
        frame["M"] = ojson::array();
        c.channel->Send(Dump(frame));
    }
}

}  // namespace pellino::server
