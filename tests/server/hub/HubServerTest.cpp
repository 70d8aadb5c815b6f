// The hub server's side of the protocol, driven by hand over loopback.
#include "hub/HubServer.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "platform/http/HttpClient.h"
#include "platform/http/WebSocketClient.h"
#include "platform/signalr/HubConnection.h"
#include "platform/signalr/LoopbackHub.h"

using pellino::platform::http::HttpClient;
using pellino::platform::http::HttpRequest;
using pellino::platform::http::HttpResponse;
using pellino::platform::http::PercentEncode;
using pellino::platform::http::Url;
using pellino::platform::http::WebSocketClient;
using pellino::server::HubCallContext;
using pellino::testing::LoopbackHub;
using json = nlohmann::json;

namespace {

// Plays a SignalR client by hand against the hub server: negotiate over HTTP, open the socket,
// confirm with start, then exchange JSON frames. The token from negotiate ties these steps
// together and goes into the later requests along with this list of hubs. The fixture registers a
// hub method and records disconnects, while frames received on a socket land in a vector owned by
// the test. Further tests cover the replay buffer's age limit, messages the server does not accept
// and a socket that is lost without notice.
const std::string kHubs = R"([{"name":"event"}])";

// Join touches the three things a call can change: group membership, the client's state and the
// result. The end of a connection adds its id to ended, with true when the client asked for it by
// abort and false when it was merely lost.
class HubServerTest : public ::testing::Test {
protected:
    HubServerTest() {
        env.hub->AddMethod("Event", "Join", 1, [this](HubCallContext& call, const json& args) {
            env.hub->AddToGroup(call.connection.connectionId, "Event", args[0]);
            call.state["joined"] = args[0];
            return json(true);
        });
        env.hub->SetOnDisconnected([this](const auto& c, bool stopCalled) { ended.emplace_back(c.connectionId, stopCalled); });
    }

    HttpResponse Get(const std::string& pathAndQuery, const std::string& method = "GET") {
        HttpRequest req;
        req.method = method;
        req.url = env.Url(pathAndQuery);
        std::optional<HttpResponse> out;
        client.Send(req, [&](HttpResponse r) { out = r; });
        EXPECT_TRUE(env.RunUntil([&] { return out.has_value(); }));
        return out.value_or(HttpResponse{});
    }

    // A body that is not JSON comes back as a discarded value, not as an exception. A given extra
    // must start with & because it is appended to the query.
    json Negotiate(const std::string& extra = "") {
        auto res = Get("/signalr/negotiate?clientProtocol=1.5&connectionData=" + PercentEncode(kHubs) + extra);
        EXPECT_EQ(res.status, 200) << res.body;
        return json::parse(res.body, nullptr, false);
    }

    // The token contains +, / and =, and the hub list quotes and brackets, so both are encoded; a
    // bare + in a query could be read as a space.
    std::string Query(const std::string& token) {
        return "transport=webSockets&clientProtocol=1.5&connectionToken=" + PercentEncode(token) +
               "&connectionData=" + PercentEncode(kHubs);
    }

    // Opens /connect or /reconnect by hand; the frames received go to `frames`.
    std::pair<std::string, int> Open(WebSocketClient& ws, const std::string& action, const std::string& token,
                                     std::vector<std::string>& frames, const std::string& extra = "") {
        auto url = *Url::Parse(env.Url("/signalr/" + action + "?" + Query(token) + extra));
        std::optional<std::pair<std::string, int>> result;
        // An empty text means the socket is open; otherwise status tells the HTTP refusal, such as
        // 403. frames is held by reference while the socket lives, so the tests declare the vector
        // before the socket.
        ws.Open(url, 2.0, [&](std::string e, int status) { result = {e, status}; },
                {[&frames](std::string_view t) { frames.emplace_back(t); }, [](std::string) {}});
        EXPECT_TRUE(env.RunUntil([&] { return result.has_value(); }));
        return result.value_or(std::make_pair(std::string("no answer"), 0));
    }

    LoopbackHub env;
    HttpClient client{env.net};
    std::vector<std::pair<std::string, bool>> ended;
};

TEST_F(HubServerTest, NegotiateAnswersLikeTheReferenceServer) {
    json n = Negotiate();
    EXPECT_EQ(n["Url"], "/signalr");
    EXPECT_EQ(n["ProtocolVersion"], "1.5");
    EXPECT_EQ(n["KeepAliveTimeout"], 1.0);
    EXPECT_EQ(n["DisconnectTimeout"], 1.5);
    EXPECT_EQ(n["TryWebSockets"], true);
    std::string token = n["ConnectionToken"];
    for (char c : {'+', '/', '='}) EXPECT_NE(token.find(c), std::string::npos) << c;
    EXPECT_EQ(std::string(n["ConnectionId"]).size(), 36u);
    EXPECT_NE(Negotiate()["ConnectionId"], n["ConnectionId"]);
    // One session cookie, issued on the first negotiate and kept afterwards.
    EXPECT_EQ(env.net.Cookies().Size(), 1u);
    EXPECT_TRUE(env.net.Cookies().All()[0].httpOnly);

    struct Case {
        const char* query;
        const char* version;
    };
    // The version is held between 1.2 and 2.0: 1.4 passes unchanged, 2.1 comes down to 2.0, 1.0
    // goes up to 1.2, and a missing or unreadable one counts as 1.2.
    for (const Case& c : {Case{"", "1.2"}, Case{"clientProtocol=1.4", "1.4"}, Case{"clientProtocol=2.1", "2.0"},
                          Case{"clientProtocol=1.0", "1.2"}, Case{"clientProtocol=x", "1.2"}}) {
        auto res = Get(std::string("/signalr/negotiate?") + c.query);
        EXPECT_EQ(json::parse(res.body)["ProtocolVersion"], c.version) << c.query;
    }
    // The address the client used, repeated slashes and all, still finds the hub.
    auto doubled = Get("//signalr/negotiate?clientProtocol=1.5");
    EXPECT_EQ(json::parse(doubled.body)["Url"], "/signalr");
    EXPECT_EQ(Get("/signalr/ping").body, R"({"Response":"pong"})");
}

TEST_F(HubServerTest, RefusesForgedForeignAndSpentTokens) {
    json n = Negotiate();
    std::string token = n["ConnectionToken"];
    std::string forged = token;
    // Choosing between A and B guarantees a change while the length stays as it was, so only the
    // content can give the token away.
    forged[5] = forged[5] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string query;
        int status;
        const char* body;
    };
    // Three faults of the request itself get 400; a readable request for a hub that does not exist
    // gets 500 and an answer that names the hub.
    std::vector<Case> cases = {
        {"forged", Query(forged), 400, "The ConnectionId is in the incorrect format."},
        {"no token", "transport=webSockets&clientProtocol=1.5", 400, "Protocol error: Missing connection token."},
        {"unknown transport", "transport=longPolling&connectionToken=" + PercentEncode(token), 400,
         "Protocol error: Unknown transport."},
        {"unknown hub", "transport=webSockets&connectionToken=" + PercentEncode(token) + "&connectionData=" + PercentEncode(R"([{"name":"nope"}])"), 500,
         "'nope' Hub could not be resolved."},
    };
    for (const auto& c : cases) {
        auto res = Get("/signalr/start?" + c.query);
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_EQ(res.body, c.body) << c.name;
    }

    // Another session's cookie: the token is not theirs.
    std::string mine = env.net.Cookies().Export();
    env.net.Cookies().Clear();
    Negotiate();  // a new session for "someone else"
    std::vector<std::string> frames;
    WebSocketClient ws(env.net);
    // A refusal here must not use the token up: the next connect, with the right cookie, succeeds
    // with the same one.
    EXPECT_EQ(Open(ws, "connect", token, frames).second, 403);
    ASSERT_TRUE(env.net.Cookies().Import(mine));

    // The rightful owner connects, starts and leaves; the token is spent.
    ASSERT_EQ(Open(ws, "connect", token, frames).first, "");
    ASSERT_TRUE(env.RunUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(json::parse(frames[0])["S"], 1);
    EXPECT_EQ(Get("/signalr/start?" + Query(token)).body, R"({"Response":"started"})");
    EXPECT_EQ(Get("/signalr/abort?" + Query(token), "POST").status, 200);
    ASSERT_TRUE(env.RunUntil([&] { return !ended.empty(); }));
    EXPECT_TRUE(ended[0].second);
    WebSocketClient again(env.net);
    // A token lasts only as long as its connection. After the abort, reconnect, connect and start
    // are all refused, though the cookie and the token are still the right pair.
    EXPECT_EQ(Open(again, "reconnect", token, frames).second, 403);
    EXPECT_EQ(Open(again, "connect", token, frames).second, 403);
    EXPECT_EQ(Get("/signalr/start?" + Query(token)).status, 403);
}

TEST_F(HubServerTest, CallsResultsStateAndReplayFromTheCursor) {
    json n = Negotiate();
    std::string token = n["ConnectionToken"], id = n["ConnectionId"];
    std::vector<std::string> frames;
    WebSocketClient ws(env.net);
    ASSERT_EQ(Open(ws, "connect", token, frames).first, "");
    ASSERT_EQ(Get("/signalr/start?" + Query(token)).status, 200);
    ASSERT_TRUE(env.RunUntil([&] { return frames.size() >= 1; }));
    frames.clear();

    // The client's casing for hub and method; the id comes back as text with the state.
    ws.Send(R"({"H":"EVENT","M":"join","A":["room-7"],"I":5,"S":{"a":1}})");
    // The answer is looked for by its key and not by position, because other frames, such as one
    // with the groups token, can arrive as well.
    ASSERT_TRUE(env.RunUntil([&] {
        for (const auto& f : frames) {
            if (f.find("\"I\"") != std::string::npos) return true;
        }
        return false;
    }));
    // Both start as null, for which contains is false, so a missing groups token fails the ASSERT
    // below instead of throwing.
    json result, groups;
    for (const auto& f : frames) {
        json j = json::parse(f);
        if (j.contains("I")) result = j;
        if (j.contains("G")) groups = j;
    }
    EXPECT_EQ(result["I"], "5");
    EXPECT_EQ(result["R"], true);
    EXPECT_EQ(result["S"], (json{{"a", 1}, {"joined", "room-7"}}));
    ASSERT_TRUE(groups.contains("G"));

    // Messages carry the canonical hub name and a cursor.
    frames.clear();
    env.hub->SendToGroup("event", "room-7", "OnRoomJoined", json::array({"first"}));
    ASSERT_TRUE(env.RunUntil([&] { return !frames.empty(); }));
    json first = json::parse(frames[0]);
    EXPECT_EQ(first["M"][0]["H"], "Event");
    // Marks the place just after "first". The reconnect hands it back as messageId, so the replay
    // begins with "second".
    std::string cursor = first["C"];
    EXPECT_NE(cursor.find('|'), std::string::npos);

    // Socket gone: later messages wait in the buffer and come back from the cursor.
    env.hub->DropSocket(id);
    env.hub->Send(id, "Event", "OnRoomJoined", json::array({"second"}));
    env.hub->Send(id, "Event", "OnRoomJoined", json::array({"third"}));
    // Both sockets write to the same vector, so it is emptied before the reconnect for frames 0
    // and 1 to be the replayed ones.
    frames.clear();
    WebSocketClient back(env.net);
    ASSERT_EQ(Open(back, "reconnect", token, frames,
                   "&messageId=" + PercentEncode(cursor) + "&groupsToken=" + PercentEncode(groups["G"].get<std::string>())).first, "");
    ASSERT_TRUE(env.RunUntil([&] { return frames.size() >= 2; }));
    EXPECT_EQ(json::parse(frames[0])["M"][0]["A"][0], "second");
    EXPECT_EQ(json::parse(frames[1])["M"][0]["A"][0], "third");
    // After the reconnect, which brings back the groups token, the connection is in the room once
    // and not twice.
    EXPECT_EQ(env.hub->GroupMembers("Event", "room-7"), std::vector<std::string>{id});
}

// The replay buffer keeps what a reconnect can still ask for: frames older than the buffer's age
// are dropped as newer ones are sent (a busy connection's buffer stays small).
TEST(HubServerBuffer, FramesOlderThanTheBufferAgeAreNotReplayed) {
    // No fixture is used, because the buffer age has to be in the options before env is built from
    // them.
    auto options = pellino::testing::LoopbackHub::Fast();
    options.messageBufferAge = 0.5;
    pellino::testing::LoopbackHub env(options);
    env.hub->AddMethod("Event", "Join", 1, [](HubCallContext&, const json&) { return json(true); });
    HttpClient client{env.net};
    auto get = [&](const std::string& pathAndQuery) {
        HttpRequest req;
        req.url = env.Url(pathAndQuery);
        std::optional<HttpResponse> out;
        client.Send(req, [&](HttpResponse r) { out = r; });
        EXPECT_TRUE(env.RunUntil([&] { return out.has_value(); }));
        return out.value_or(HttpResponse{});
    };
    const std::string hubs = PercentEncode(kHubs);
    json n = json::parse(get("/signalr/negotiate?clientProtocol=1.5&connectionData=" + hubs).body, nullptr, false);
    ASSERT_TRUE(n.is_object());
    const std::string token = n["ConnectionToken"], id = n["ConnectionId"];
    const std::string query = "transport=webSockets&clientProtocol=1.5&connectionToken=" + PercentEncode(token) + "&connectionData=" + hubs;
    auto open = [&](WebSocketClient& ws, const std::string& action, std::vector<std::string>& frames, const std::string& extra) {
        auto url = *Url::Parse(env.Url("/signalr/" + action + "?" + query + extra));
        std::optional<std::string> result;
        ws.Open(url, 2.0, [&](std::string e, int) { result = e; },
                {[&frames](std::string_view t) { frames.emplace_back(t); }, [](std::string) {}});
        EXPECT_TRUE(env.RunUntil([&] { return result.has_value(); }));
        return result.value_or("no answer");
    };
    std::vector<std::string> frames;
    WebSocketClient ws(env.net);
    ASSERT_EQ(open(ws, "connect", frames, ""), "");
    ASSERT_EQ(get("/signalr/start?" + query).status, 200);
    ASSERT_TRUE(env.RunUntil([&] { return !frames.empty(); }));
    frames.clear();
    env.hub->Send(id, "Event", "OnRoomJoined", json::array({"cursor"}));
    ASSERT_TRUE(env.RunUntil([&] { return !frames.empty(); }));
    // Taken from a message sent while the socket was open, so "old" and "new" both lie after it
    // and only the buffer's age can keep "old" from coming back.
    const std::string cursor = json::parse(frames[0])["C"];

    env.hub->DropSocket(id);
    env.hub->Send(id, "Event", "OnRoomJoined", json::array({"old"}));
    // Let "old" age past the limit; "new" is sent after it and drops it from the buffer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // 800 ms is past the buffer age of 0.5 s, yet short enough for the connection still to be
    // there to reconnect to. The result is ignored, as only the time spent counts.
    env.RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, 2.0);
    env.hub->Send(id, "Event", "OnRoomJoined", json::array({"new"}));
    frames.clear();
    WebSocketClient back(env.net);
    ASSERT_EQ(open(back, "reconnect", frames, "&messageId=" + PercentEncode(cursor)), "");
    ASSERT_TRUE(env.RunUntil([&] { return !frames.empty(); }));
    std::vector<std::string> replayed;
    for (const auto& f : frames) {
        json j = json::parse(f, nullptr, false);
        if (j.is_object() && j.contains("M") && !j["M"].empty()) replayed.push_back(j["M"][0]["A"][0]);
    }
    EXPECT_EQ(replayed, std::vector<std::string>{"new"});
}

TEST_F(HubServerTest, BinaryAndOversizedMessagesCloseOnlyThatSocket) {
    pellino::platform::signalr::HubConnection bystander(env.net, {.url = env.Url(), .hubs = {"Event"}});
    bool up = false;
    bystander.Start([&](auto e) { up = !e; });
    ASSERT_TRUE(env.RunUntil([&] { return up; }));

    json n = Negotiate();
    std::string token = n["ConnectionToken"];
    // A binary frame, sent by a bare Beast client on its own thread.
    std::string target = "/signalr/connect?" + Query(token);
    // Target, cookie and port are worked out before the thread starts, so that it does not have to
    // reach into env while this thread runs it.
    std::string cookie = env.net.Cookies().HeaderFor(*Url::Parse(env.Url()));
    unsigned short port = env.http->Port();
    std::optional<std::string> closeSeen;
    // Beast's calls here block, so they get a thread of their own while this one keeps env
    // running.
    std::thread raw([&] {
        namespace beast = boost::beast;
        boost::asio::io_context io;
        beast::websocket::stream<beast::tcp_stream> ws(io);
        beast::get_lowest_layer(ws).connect({boost::asio::ip::make_address("127.0.0.1"), port});
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(3));
        // The token is tied to the session, so without this cookie the handshake would be refused
        // with 403.
        ws.set_option(beast::websocket::stream_base::decorator(
            [&](beast::websocket::request_type& r) { r.set(beast::http::field::cookie, cookie); }));
        ws.handshake("127.0.0.1", target);
        beast::flat_buffer buf;
        ws.read(buf);  // init
        ws.binary(true);
        ws.write(boost::asio::buffer(std::string("\x01\x02", 2)));
        boost::system::error_code ec;
        buf.clear();
        ws.read(buf, ec);
        // 1003 is the WebSocket close code for data of a kind the receiver does not accept. Any
        // other error leaves its own text, which then shows in the failed comparison.
        closeSeen = ec == beast::websocket::error::closed ? "closed:" + std::to_string(ws.reason().code) : ec.message();
    });
    env.RunUntil([&] { return closeSeen.has_value(); }, 5.0);
    raw.join();
    EXPECT_EQ(closeSeen, "closed:1003");

    // A text message over 64 KB.
    json n2 = Negotiate();
    std::vector<std::string> frames;
    WebSocketClient big(env.net);
    std::optional<std::string> closed;
    auto url = *Url::Parse(env.Url("/signalr/connect?" + Query(n2["ConnectionToken"])));
    bool opened = false;
    big.Open(url, 2.0, [&](std::string e, int) { opened = e.empty(); },
             {[](std::string_view) {}, [&](std::string reason) { closed = reason; }});
    ASSERT_TRUE(env.RunUntil([&] { return opened; }));
    // This makes 71680 bytes, past the 65536 of the limit.
    big.Send(std::string(70 * 1024, 'x'));
    ASSERT_TRUE(env.RunUntil([&] { return closed.has_value(); }));

    EXPECT_EQ(bystander.State(), pellino::platform::signalr::ConnectionState::Connected);
    std::optional<bool> ok;
    // Added while bystander is already connected. The answer proves that its connection still
    // carries calls both ways, which the Connected state alone would not.
    env.hub->AddMethod("Event", "Ping", 0, [](auto&, const json&) { return json("pong"); });
    bystander.Invoke("Event", "Ping", json::array(), [&](auto r) { ok = r.ok; });
    ASSERT_TRUE(env.RunUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
}

TEST_F(HubServerTest, ALostSocketIsDisconnectedAfterTheTimeoutPlusGrace) {
    // Held by pointer so that it can be destroyed in the middle of the test, which is how the loss
    // is staged.
    auto c = std::make_unique<pellino::platform::signalr::HubConnection>(
        env.net, pellino::platform::signalr::HubConnectionOptions{.url = env.Url(), .hubs = {"Event"}});
    bool up = false;
    c->Start([&](auto e) { up = !e; });
    ASSERT_TRUE(env.RunUntil([&] { return up; }));
    std::string id = c->ConnectionId();
    // Taken before the loss, so the measured time can come out longer than the real wait but not
    // shorter.
    auto lostAt = std::chrono::steady_clock::now();
    c.reset();  // the socket goes without /abort
    ASSERT_TRUE(env.RunUntil([&] { return !ended.empty(); }, 4.0));
    double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - lostAt).count();
    EXPECT_EQ(ended[0], std::make_pair(id, false));
    // 1.5 is the disconnect timeout and 0.2 the grace on top; 0.05 is allowed for timer
    // inaccuracy, so at least 1.65 seconds must have passed.
    EXPECT_GE(after, 1.5 + 0.2 - 0.05);
    EXPECT_TRUE(env.hub->Connections().empty());
}

}  // namespace
