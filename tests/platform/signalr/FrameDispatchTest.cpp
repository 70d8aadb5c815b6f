// The hub client against a scripted server that sends frames the real one
// would not: garbage, error and shutdown flags, calls before /start ends.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/signalr/HubConnection.h"
#include "platform/signalr/LoopbackHub.h"

using pellino::platform::signalr::ConnectionState;
using pellino::platform::signalr::HubConnection;
using pellino::platform::signalr::HubConnectionOptions;
using pellino::server::HttpRequest;
using pellino::server::HttpResponse;
using pellino::server::Respond;
using pellino::server::Router;
using pellino::server::WebSocketChannel;
using pellino::testing::LoopbackHub;
using json = nlohmann::json;

namespace {

// Contains characters that change meaning in a query when sent raw, such as the plus sign, so the
// test notices a client that does not encode them.
constexpr const char* kToken = "tok+/=|,";

// Plays the server's side by hand. The routes answer negotiate, start and abort, and the socket
// route sends the frames in onConnect and then keeps the channel, so a test can push any text
// through it. The counters and stored query values record what the client did.
class ScriptedServer : public ::testing::Test {
protected:
    ScriptedServer() {
        // The address in the reply leads the client to the routes below. KeepAliveTimeout is null
        // because this server sends no keep-alives, so its silence must not count as a lost
        // connection.
        env.router.Add("GET", "/fake/negotiate", [](const HttpRequest&) {
            return HttpResponse::Json(json{{"Url", "/fake"},
                                           {"ConnectionToken", kToken},
                                           {"ConnectionId", "c1"},
                                           {"KeepAliveTimeout", nullptr},
                                           {"DisconnectTimeout", 2.0},
                                           {"TryWebSockets", true},
                                           {"ProtocolVersion", "1.5"},
                                           {"TransportConnectTimeout", 1.0}}
                                          .dump());
        });
        env.router.AddAsync("GET", "/fake/start", [this](const HttpRequest& r, Respond respond) {
            startQuery = r.Query("connectionToken").value_or("");
            // The reply waits a little so frames sent after init arrive before it.
            auto timer = std::make_shared<boost::asio::steady_timer>(env.net.Io(), std::chrono::milliseconds(50));
            // The handler holds the timer's shared pointer. Without it the timer would be
            // destroyed when the route returns, which cancels the wait and answers at once.
            timer->async_wait([timer, respond](const boost::system::error_code&) {
                respond(HttpResponse::Json(R"({"Response":"started"})"));
            });
        });
        env.router.Add("*", "/fake/abort", [this](const HttpRequest&) {
            ++aborts;
            return HttpResponse::Text(200, "");
        });
        // Serves first connections and reconnects alike and tells them apart by path. On a
        // reconnect it notes the cursor that the client sends as messageId.
        env.router.AddWebSocket("/fake", [this](const HttpRequest& r) {
            Router::Upgrade up;
            bool reconnect = r.path == "/fake/reconnect";
            if (reconnect) reconnectMessageId = r.Query("messageId").value_or("");
            // Runs after r may be gone, so the reconnect flag is captured by value.
            up.accepted = [this, reconnect](std::shared_ptr<WebSocketChannel> ch) {
                // Replaced at each connection, so tests write to the newest channel.
                socket = ch;
                ch->SetHandlers([](std::string_view) {}, [](std::string) {});
                // A reconnect is counted and gets no frames: the opening script is for new
                // connections.
                if (reconnect) {
                    ++reconnects;
                    return;
                }
                for (const auto& f : onConnect) ch->Send(f);
            };
            return up;
        });
    }

    // Returns a connection that is already started, so frames to be sent during the start must be
    // in onConnect before this is called.
    std::unique_ptr<HubConnection> Start() {
        HubConnectionOptions o;
        o.url = env.Url("/fake");
        o.hubs = {"Event"};
        o.reconnectInterval = 0.05;
        auto c = std::make_unique<HubConnection>(env.net, o);
        // Registered in lower case while the frames say "Event" and "Hello", so dispatch has to
        // ignore case. The raw pointer stays valid when the unique_ptr is handed to the caller,
        // since the object itself does not move.
        c->On("event", "hello", [this, raw = c.get()](const json& args) {
            hellos.push_back(args);
            statesAtHello.push_back(raw->State());
        });
        bool done = false;
        c->Start([&](std::optional<std::string> e) {
            EXPECT_FALSE(e) << e.value_or("");
            done = true;
        });
        EXPECT_TRUE(env.RunUntil([&] { return done; }));
        return c;
    }

    // Builds a frame with one hub call. Hello(2, "d-1|A,2") gives C as the cursor "d-1|A,2" and M
    // as a list holding hub Event, method Hello and the argument list [2]. Without a cursor the C
    // field is left out.
    static std::string Hello(int n, const std::string& cursor = "") {
        json frame{{"M", json::array({json{{"H", "Event"}, {"M", "Hello"}, {"A", json::array({n})}}})}};
        if (!cursor.empty()) frame["C"] = cursor;
        return frame.dump();
    }

    LoopbackHub env;
    std::shared_ptr<WebSocketChannel> socket;
    // Starts with the init frame, marked by S, that the client waits for. Tests append to it, so
    // their frames follow init.
    std::vector<std::string> onConnect = {R"({"C":"x","S":1,"M":[]})"};
    std::vector<json> hellos;
    std::vector<ConnectionState> statesAtHello;
    std::string startQuery, reconnectMessageId;
    int reconnects = 0;
    int aborts = 0;
};

TEST_F(ScriptedServer, FramesThatDoNotParseAreDroppedAndTheNextOnesDispatched) {
    // A call sent between init and the /start reply waits until the connection is up.
    onConnect.push_back(Hello(1, "d-1|A,1"));
    auto c = Start();
    EXPECT_EQ(startQuery, kToken);  // the token survived percent-encoding
    ASSERT_TRUE(env.RunUntil([&] { return hellos.size() == 1; }));
    // The frame was sent before the /start reply, yet its handler must see a connection that is
    // already up.
    EXPECT_EQ(statesAtHello[0], ConnectionState::Connected);
    // Text that is not JSON, then valid JSON of the wrong shape: a list, a number where M needs a
    // list, a bare string, and an object as the id I.
    for (const char* bad : {"not json", "[1,2]", R"({"M":5})", "\"text\"", R"({"I":{"x":1}})"}) {
        socket->Send(bad);
    }
    socket->Send(Hello(2, "d-1|A,2"));
    // Frames arrive in order, so once the second hello is here the five bad ones have been dealt
    // with.
    ASSERT_TRUE(env.RunUntil([&] { return hellos.size() == 2; }));
    EXPECT_EQ(hellos[1][0], 2);
    EXPECT_EQ(c->MessageId(), "d-1|A,2");
    EXPECT_EQ(c->State(), ConnectionState::Connected);
}

TEST_F(ScriptedServer, ShuttingDownFlagMakesTheClientReconnectFromItsCursor) {
    auto c = Start();
    socket->Send(Hello(1, "d-1|A,9"));
    // T asks the client to move away. The frame has no calls, so the reconnect can come only from
    // the flag.
    socket->Send(R"({"C":"d-1|A,9","T":1,"M":[]})");
    // The server counts a reconnect when it accepts the socket, which can be before the client
    // knows of it, so both sides are awaited.
    ASSERT_TRUE(env.RunUntil([&] { return reconnects == 1 && c->State() == ConnectionState::Connected; }));
    EXPECT_EQ(reconnectMessageId, "d-1|A,9");
}

TEST_F(ScriptedServer, ErrorFrameStopsTheConnection) {
    auto c = Start();
    std::string error;
    c->SetError([&](const std::string& e) { error = e; });
    socket->Send(R"({"E":"server is sad","M":[]})");
    ASSERT_TRUE(env.RunUntil([&] { return c->State() == ConnectionState::Disconnected; }));
    EXPECT_EQ(error, "the server reported an error: server is sad");
    // Awaited separately: the client is already Disconnected while its abort request is still on
    // the way.
    ASSERT_TRUE(env.RunUntil([&] { return aborts == 1; }));
}

}  // namespace
