/*
 * Plays one simulated client against the server: it connects over HTTP and WebSocket, registers,
 * then rolls and moves through encrypted hub frames until the connection fails. Run sets the order
 * of the stages. NextCall turns frames into queued calls, Play hands them to OnServerCall and
 * OnGameEvent, and the replies go out through Invoke and its single writer, Drain. Delayed rolls
 * and pawn choices remember turn_ and do nothing once it has moved on. The player's state has no
 * lock, so its coroutines and timers must all run on one thread.
 */
#include "ScriptedPlayer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <span>

#include "game/ludo/rules/MoveRules.h"
#include "platform/http/Url.h"

namespace pellino::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;

namespace {
// Awaited operations return a tuple that starts with the error code instead of throwing, so each
// failure is handled right after its call.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr const char* kHubs = R"([{"name":"Event"}])";
constexpr auto kRequestTimeout = std::chrono::seconds(30);
// A pawn choice the server did not act on within this time is offered again, every pawn in turn
// (the own pawns' positions are known from the server's moves, but a capture is not reported).
constexpr auto kSecondTry = std::chrono::seconds(3);

// Reasons of the first few failures of a run go to standard error; the rest are only counted.
std::atomic<int> reportedFailures{0};
// fetch_add returns the old count, so exactly five calls see 0 to 4 and print, even when several
// threads fail at once.
void Report(const std::string& who, const std::string& what) {
    if (reportedFailures.fetch_add(1) < 5) std::fprintf(stderr, "bench: player %s: %s\n", who.c_str(), what.c_str());
}

// Gives nullopt only when the transport fails. An HTTP error status comes back as a normal
// response, so callers must check the result or the body themselves. The deadline is set once and
// covers the write and the read together.
asio::awaitable<std::optional<http::response<http::string_body>>> Get(beast::tcp_stream& stream, const std::string& host,
                                                                       const std::string& target, const std::string& cookie) {
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, host);
    if (!cookie.empty()) req.set(http::field::cookie, cookie);
    stream.expires_after(kRequestTimeout);
    auto [writeError, written] = co_await http::async_write(stream, req, kNoThrow);
    if (writeError) co_return std::nullopt;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    auto [readError, read] = co_await http::async_read(stream, buffer, res, kNoThrow);
    if (readError) co_return std::nullopt;
    co_return res;
}

// Integers become decimal text, so an id compares equal whether it arrives as 42 or "42". A
// missing key, another type or a value that is no object gives an empty string.
std::string Text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

// Accepts a number or text holding one: "12" gives 12. Text without a leading number, or one out
// of range, makes stoi throw and gives the fallback.
int Int(const json& j, const char* key, int fallback = 0) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_number_integer()) return it->get<int>();
    if (it->is_string()) {
        try {
            return std::stoi(it->get<std::string>());
        } catch (const std::exception&) {
            return fallback;
        }
    }
    return fallback;
}
}  // namespace

ScriptedPlayer::ScriptedPlayer(PlayerContext context, PlayerSetup setup) : ctx_(context), setup_(std::move(setup)) {}

asio::awaitable<void> ScriptedPlayer::Run(std::function<void(bool ok)> setUp) {
    // Keeps the player alive while this coroutine is suspended. The player must already be owned
    // by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    bool ok = co_await Connect();
    if (ok) {
        ++ctx_.Counters.Connected;
        ok = co_await SetUp();
    }
    // Reported before the wait for tables, so whoever counts finished set-ups does not depend on
    // the tables being open.
    if (setUp) setUp(ok);
    if (!ok) {
        ++ctx_.Counters.Failed;
        co_return;
    }
    co_await WaitForTables();
    JoinTable();
    co_await Play();
}

// The order matters: negotiate yields the cookie, token and mount path that the WebSocket needs,
// and start is requested only after the init frame has arrived on that socket. Each failing step
// reports its reason and returns false; Run counts the failure.
asio::awaitable<bool> ScriptedPlayer::Connect() {
    auto executor = co_await asio::this_coro::executor;
    const tcp::endpoint server(asio::ip::make_address(setup_.Host), setup_.Port);
    const std::string host = setup_.Host + ":" + std::to_string(setup_.Port);
    const std::string hubs = platform::http::PercentEncode(kHubs);

    // negotiate and, later, start go over one kept-alive HTTP connection.
    beast::tcp_stream web(executor);
    web.expires_after(kRequestTimeout);
    auto [connectError] = co_await web.async_connect(server, kNoThrow);
    if (connectError) {
        Report(setup_.Login, "connect: " + connectError.message());
        co_return false;
    }
    auto negotiated = co_await Get(web, host, "/signalr/negotiate?clientProtocol=1.5&connectionData=" + hubs, "");
    if (!negotiated || negotiated->result() != http::status::ok) {
        Report(setup_.Login, "negotiate failed");
        co_return false;
    }
    std::string setCookie((*negotiated)[http::field::set_cookie]);
    // Drops the cookie's attributes: "id=abc; path=/" becomes "id=abc". Without a semicolon the
    // whole text stays, and an empty cookie is left out of later requests.
    cookie_ = setCookie.substr(0, setCookie.find(';'));
    // With exceptions off, malformed JSON yields a discarded value. That is no object, so it ends
    // in the same failure as a reply without a token.
    json reply = json::parse(negotiated->body(), nullptr, false);
    token_ = reply.is_object() ? Text(reply, "ConnectionToken") : std::string();
    std::string mount = reply.is_object() ? Text(reply, "Url") : std::string();
    if (token_.empty() || mount.empty()) {
        Report(setup_.Login, "negotiate reply without a token");
        co_return false;
    }
    const std::string query = "transport=webSockets&clientProtocol=1.5&connectionToken=" + platform::http::PercentEncode(token_) +
                              "&connectionData=" + hubs;

    ws_ = std::make_unique<WebSocket>(executor);
    beast::get_lowest_layer(*ws_).expires_after(kRequestTimeout);
    auto [socketError] = co_await beast::get_lowest_layer(*ws_).async_connect(server, kNoThrow);
    if (socketError) {
        Report(setup_.Login, "WebSocket connect: " + socketError.message());
        co_return false;
    }
    // Sends small frames at once; otherwise the socket could hold them back to merge them, and
    // that wait would show up in the measured delays.
    beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true));
    // The upgrade request carries the cookie from negotiate. It is captured by value because the
    // stream keeps the decorator beyond this coroutine.
    ws_->set_option(websocket::stream_base::decorator([cookie = cookie_](websocket::request_type& req) {
        if (!cookie.empty()) req.set(http::field::cookie, cookie);
    }));
    auto [handshakeError] = co_await ws_->async_handshake(host, mount + "/connect?" + query + "&tid=0", kNoThrow);
    if (handshakeError) {
        Report(setup_.Login, "WebSocket handshake: " + handshakeError.message());
        co_return false;
    }
    // The deadline set for connecting would otherwise still apply to the long-lived socket and cut
    // it off; the WebSocket's own timeouts take over.
    beast::get_lowest_layer(*ws_).expires_never();
    // Handshakes are limited to 30 seconds, but there is no idle limit and no pinging, so a quiet
    // table does not end the connection from this side.
    ws_->set_option(websocket::stream_base::timeout{std::chrono::seconds(30), websocket::stream_base::none(), false});
    ws_->text(true);
    // The init frame, then /start.
    auto [initError, initBytes] = co_await ws_->async_read(in_, kNoThrow);
    if (initError) {
        Report(setup_.Login, "no init frame: " + initError.message());
        co_return false;
    }
    json init = json::parse(beast::buffers_to_string(in_.data()), nullptr, false);
    // Reads append to this buffer, so a frame left in it would be parsed together with the next
    // one.
    in_.consume(in_.size());
    if (!init.is_object() || Int(init, "S") != 1) {
        Report(setup_.Login, "the first frame is not the init frame");
        co_return false;
    }
    auto started = co_await Get(web, host, "/signalr/start?" + query, cookie_);
    if (!started || started->body().find("started") == std::string::npos) {
        Report(setup_.Login, "start failed");
        co_return false;
    }
    // Closed with a reset: thousands of players leave no connections waiting out TIME_WAIT.
    boost::system::error_code ignored;
    web.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    web.socket().close(ignored);
    co_return true;
}

// One frame may carry several calls, so they are queued and handed out in order, and the socket is
// read only when the queue is empty. Calls already read are still delivered after the connection
// breaks; only then does this return false.
asio::awaitable<bool> ScriptedPlayer::NextCall(std::string& method, json& body) {
    while (calls_.empty()) {
        if (broken_) co_return false;
        auto [error, bytes] = co_await ws_->async_read(in_, kNoThrow);
        if (error) {
            broken_ = true;
            Report(setup_.Login, "connection lost: " + error.message());
            co_return false;
        }
        json frame = json::parse(beast::buffers_to_string(in_.data()), nullptr, false);
        in_.consume(in_.size());
        // {} keep-alives and {"I":..} results carry no server call.
        if (!frame.is_object() || !frame.contains("M") || !frame["M"].is_array()) continue;
        for (const auto& call : frame["M"]) {
            if (!call.is_object() || !call.contains("A") || !call["A"].is_array() || call["A"].empty() || !call["A"][0].is_string())
                continue;
            // An argument that cannot be decrypted or parsed still gives a queued call, with a
            // null body, which OnServerCall drops.
            auto plain = ctx_.Cipher.Decrypt(call["A"][0].get<std::string>());
            json decoded = plain ? json::parse(*plain, nullptr, false) : json();
            if (decoded.is_discarded()) decoded = json();
            calls_.emplace_back(Text(call, "M"), std::move(decoded));
        }
    }
    method = std::move(calls_.front().first);
    body = std::move(calls_.front().second);
    calls_.pop_front();
    co_return true;
}

// Registers first, because the announcement needs the user id from the reply. Each loop discards
// unrelated calls until the awaited one arrives.
asio::awaitable<bool> ScriptedPlayer::SetUp() {
    const std::string& id = setup_.Login;
    Rpc("registeruser", {{"MobNo", id}, {"UName", id.substr(0, 20)}, {"PIN", id}, {"DeviceId", id}, {"RegType", "GUEST"}});
    std::string method;
    json body;
    for (;;) {
        if (!co_await NextCall(method, body)) co_return false;
        if (method == "EventResponse" && Text(body, "Type") == "RPC" && Text(body, "Method") == "registeruser") break;
    }
    // The loop above ends only with an object, which value() requires. A missing Data is inserted
    // as null by operator[] and so counts as a refusal.
    if (!body.value("Status", false) || !body["Data"].is_object()) {
        Report(id, "registration refused: " + Text(body, "Message"));
        co_return false;
    }
    userId_ = Text(body["Data"], "UserId");
    Invoke("ConnectUser", {{"UserId", userId_}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", id}});
    for (;;) {
        if (!co_await NextCall(method, body)) co_return false;
        if (method == "OnConnectUserFailed") {
            Report(id, "announcement refused: " + Text(body, "Msg"));
            co_return false;
        }
        if (method == "OnConnectUser") break;
    }
    ++ctx_.Counters.Registered;
    co_return true;
}

// Suspends for 20 ms between looks at the flag instead of blocking, so other players on the same
// io_context go on with their set-up.
asio::awaitable<void> ScriptedPlayer::WaitForTables() {
    asio::steady_timer poll(ctx_.Io);
    while (!ctx_.TablesOpen) {
        poll.expires_after(std::chrono::milliseconds(20));
        co_await poll.async_wait(kNoThrow);
    }
}

asio::awaitable<void> ScriptedPlayer::Play() {
    std::string method;
    json body;
    while (co_await NextCall(method, body)) OnServerCall(method, body);
    // Play ends only when NextCall finds the connection broken, so reaching this point is a
    // failure.
    ++ctx_.Counters.Failed;
}

// The only writer, since a WebSocket stream allows one write at a time. The front frame stays
// queued until its write completes, because the buffer points into it; appending to a deque leaves
// that reference valid. Frames added meanwhile are sent by the same loop.
asio::awaitable<void> ScriptedPlayer::Drain() {
    auto self = shared_from_this();
    while (!out_.empty() && !broken_) {
        auto [error, bytes] = co_await ws_->async_write(asio::buffer(out_.front()), kNoThrow);
        if (error) {
            broken_ = true;
            Report(setup_.Login, "send failed: " + error.message());
            break;
        }
        out_.pop_front();
    }
    out_.clear();
    // Nothing suspends between the loop's last test and this reset, so Invoke cannot queue a frame
    // that no writer would pick up.
    writing_ = false;
}

// The body is serialised, encrypted and sent as the single argument of the hub call. After a break
// it is silently dropped.
void ScriptedPlayer::Invoke(const std::string& method, const json& body) {
    if (broken_) return;
    json frame = {{"H", "Event"}, {"M", method}, {"A", json::array({ctx_.Cipher.Encrypt(body.dump())})}, {"I", std::to_string(callId_++)}};
    out_.push_back(frame.dump());
    // A running Drain will reach the new frame; starting a second one would overlap two writes.
    if (writing_) return;
    writing_ = true;
    asio::co_spawn(ctx_.Io, Drain(), asio::detached);
}

void ScriptedPlayer::Rpc(const std::string& name, const json& data) {
    Invoke("OnRequestEvent", {{"Type", "RPC"}, {"RoomId", nullptr}, {"LobbyId", nullptr}, {"Method", name}, {"Message", nullptr},
                              {"Data", data}, {"Status", false}, {"ActionCode", 0}});
}

// A request as the game screen raises it: a flat object of strings with the user's id.
void ScriptedPlayer::Raise(int code, json data) {
    // data is the method's own copy, so adding the id does not change the caller's object.
    data["UserId"] = userId_;
    Invoke("OnRequestEvent", {{"Type", "EVENT"}, {"RoomId", roomId_}, {"LobbyId", lobbyId_}, {"Method", std::to_string(code)},
                              {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}});
}

void ScriptedPlayer::JoinTable() {
    // The options travel as JSON text inside the JSON body, not as a nested object, hence the
    // separate dump.
    json options = {{"MaxPlayers", setup_.MaxPlayers}, {"PlayerTtl", 120}, {"EmptyRoomTtl", 360}};
    Invoke("JoinRoom", {{"lobby", setup_.Pool}, {"roomName", setup_.Pool}, {"Plugin", "LudoPlugin"}, {"IsPublicRoom", "True"},
                        {"roomOptions", options.dump()}, {"Method", "2"}});
}

// The leave message needs the old room id, so it goes out before the id is cleared. Clearing it
// makes OnServerCall ignore late events of that table, and raising turn_ cancels delayed rolls,
// pawn choices and second tries meant for it.
void ScriptedPlayer::LeaveAndJoin() {
    if (!roomId_.empty()) Invoke("LeaveRoom", {{"LobbyId", lobbyId_}, {"RoomId", roomId_}});
    roomId_.clear();
    ++turn_;
    JoinTable();
}

void ScriptedPlayer::OnServerCall(const std::string& method, const json& body) {
    if (!body.is_object()) return;
    if (method == "EventResponse") {
        if (Text(body, "Type") != "EVENT" || roomId_.empty() || Text(body, "RoomId") != roomId_) return;
        int code = Int(body, "Method", -1);
        OnGameEvent(code, body.contains("Data") ? body["Data"] : json());
    } else if (method == "OnRoomJoined") {
        roomId_ = Text(body, "RoomId");
        lobbyId_ = Text(body, "LobbyId");
        seats_ = 0;
        // Every seat counts from zero on joining, which is what lets the players of one table
        // build equal roll keys.
        rollsSeen_ = 0;
        pawns_ = {-1, -1, -1, -1};
        Raise(1);  // the game screen is open
    } else if (method == "OnRoomJoinFailed") {
        ++ctx_.Counters.JoinRefused;
        auto timer = std::make_shared<asio::steady_timer>(ctx_.Io, std::chrono::seconds(1));
        // The handler holds its own timer, because destroying the timer would cancel the wait.
        timer->async_wait([self = shared_from_this(), timer](const boost::system::error_code& e) {
            if (!e) self->JoinTable();
        });
    }
}

void ScriptedPlayer::OnGameEvent(int code, const json& data) {
    const bool mine = data.is_object() && Text(data, "UserId") == userId_;
    switch (code) {
        case 5:  // the seats' players
            if (!data.is_array()) return;
            seats_ = static_cast<int>(data.size());
            for (const auto& p : data) {
                if (Text(p, "UserId") != userId_ || !p.contains("PawnData") || !p["PawnData"].is_array()) continue;
                for (const auto& pawn : p["PawnData"]) {
                    int index = Int(pawn, "Index", -1);
                    // The index comes from the server, so a missing or out-of-range one is skipped
                    // rather than written outside the four pawns.
                    if (index >= 0 && index < 4) pawns_[static_cast<std::size_t>(index)] = Int(pawn, "Position", -1);
                }
            }
            return;
        case 106:  // the game started
            // Counts players, not games: the flag stays set when the player moves on to another
            // table.
            if (!wasSeated_) {
                wasSeated_ = true;
                ++ctx_.Counters.Seated;
            }
            return;
        case 7:  // a turn
            if (mine && data.value("SetTimer", false)) {
                // The number is captured for the pause. If a move, a newer turn or leaving the
                // table changes turn_ meanwhile, the roll is not sent.
                int turn = ++turn_;
                int dice = Int(data, "DiceNumber");
                Later([this, turn, dice] {
                    if (turn != turn_) return;
                    // Recorded before the roll goes out, because Seen ignores a key it does not
                    // know and another thread may get the answer first.
                    ctx_.Latency.Sent(RollKey(), seats_, RollLatency::Clock::now());
                    ++ctx_.Counters.Rolls;
                    Raise(8, {{"DiceNumber", std::to_string(dice)}});
                });
            }
            return;
        case 108:  // the answer to a roll, to every seat
            // The key must be built before the count goes up. A roll sent at count 3 is keyed with
            // 3, and each seat still stands at 3 when its answer arrives.
            ctx_.Latency.Seen(RollKey(), RollLatency::Clock::now());
            ++rollsSeen_;
            return;
        case 14:  // choose a pawn
            if (mine && !data.value("IsJoiner", false)) {
                int turn = ++turn_;
                int dice = Int(data, "DiceNumber");
                Later([this, turn, dice] {
                    if (turn == turn_) ChoosePawn(dice);
                });
            }
            return;
        case 109:  // a pawn moved
            if (mine) {
                int index = Int(data, "Index", -1);
                if (index >= 0 && index < 4) pawns_[static_cast<std::size_t>(index)] = Int(data, "ToPos", -1);
                ++ctx_.Counters.Moves;
                // Cancels the second try still waiting for this pawn choice.
                ++turn_;
            }
            return;
        case 12:  // a turn timed out
            if (mine) ++ctx_.Counters.TurnSkips;
            return;
        case 13:  // the result
            // Counted per player, so a game between two scripted players adds 2.
            ++ctx_.Counters.Games;
            LeaveAndJoin();
            return;
        case 110:  // sent away (a table that never started)
            LeaveAndJoin();
            return;
        case 111:  // a seat was removed
            // Later rolls then expect one answer fewer; a roll already sent keeps the number of
            // seats it was recorded with.
            if (mine) LeaveAndJoin();
            else if (seats_ > 0) --seats_;
            return;
        default:
            return;
    }
}

void ScriptedPlayer::Later(std::function<void()> action) {
    // Without a pause the action runs inside this call, before Later returns.
    if (setup_.ThinkSeconds <= 0) {
        action();
        return;
    }
    // The factor averages 1 and keeps players from acting in step: a ThinkSeconds of 2 gives
    // pauses from 1 to 3 seconds.
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    auto delay = std::chrono::duration<double>(setup_.ThinkSeconds * spread(ctx_.Random));
    auto timer = std::make_shared<asio::steady_timer>(ctx_.Io, std::chrono::duration_cast<asio::steady_timer::duration>(delay));
    // The actions capture a plain this, so self must keep the player alive until the timer fires.
    timer->async_wait([self = shared_from_this(), timer, action = std::move(action)](const boost::system::error_code& e) {
        if (!e) action();
    });
}

void ScriptedPlayer::ChoosePawn(int dice) {
    namespace lr = ludo::rules;
    std::array<lr::PawnState, 4> pawns;
    for (int i = 0; i < 4; ++i) {
        int at = pawns_[static_cast<std::size_t>(i)];
        pawns[static_cast<std::size_t>(i)] = lr::PawnState{i, at, at >= lr::TotalPosition};
    }
    auto movable = lr::MovablePawns(std::span<const lr::PawnState>(pawns), dice);
    // The server has asked for a choice, so an empty list means the recorded positions are out of
    // date. Pawn 0 is then only a guess, with the second try behind it.
    int pick = movable.empty() ? 0 : movable.front();
    Raise(9, {{"Index", std::to_string(pick)}, {"DiceNumber", std::to_string(dice)}});
    // Choosing does not raise turn_; the server's move does. An unchanged value when the timer
    // fires therefore means that the choice had no effect.
    int turn = turn_;
    auto timer = std::make_shared<asio::steady_timer>(ctx_.Io, kSecondTry);
    timer->async_wait([self = shared_from_this(), timer, turn, dice](const boost::system::error_code& e) {
        if (e || turn != self->turn_) return;
        // Refused: a pawn believed on the board was captured. The server takes the first that may move.
        ++self->ctx_.Counters.SecondTries;
        for (int pawn = 0; pawn < 4; ++pawn) self->Raise(9, {{"Index", std::to_string(pawn)}, {"DiceNumber", std::to_string(dice)}});
    });
}

// Names a roll without any id from the server: the first at a table is the room id plus "#0", the
// next "#1". This works as long as each seat sees every answer and a new roll follows only after
// the previous answer.
std::string ScriptedPlayer::RollKey() const { return roomId_ + "#" + std::to_string(rollsSeen_); }

}  // namespace pellino::bench
