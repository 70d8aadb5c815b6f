// The hub client against the hub server over loopback.
#include <gtest/gtest.h>

#include <vector>

#include "platform/signalr/HubConnection.h"
#include "platform/signalr/LoopbackHub.h"

using pellino::platform::signalr::ConnectionState;
using pellino::platform::signalr::HubConnection;
using pellino::platform::signalr::HubConnectionOptions;
using pellino::platform::signalr::InvokeResult;
using pellino::server::HubCallContext;
using pellino::server::HubError;
using pellino::server::HubServerOptions;
using pellino::testing::LoopbackHub;
using json = nlohmann::json;

namespace {

// Runs the client against the hub server, with both driven by one loop. The constructor registers
// the hub methods and notes the server's connection events, Connect() returns a started client,
// and Call() waits for one result. Tests then compare the client's states with what the server
// saw.
class HubConnectionTest : public ::testing::Test {
protected:
    explicit HubConnectionTest(HubServerOptions options = LoopbackHub::Fast()) : env(options) {
        env.hub->AddMethod("Event", "Echo", 1, [](HubCallContext&, const json& args) { return args[0]; });
        // Same name with two parameters. It joins its arguments where the other returns its one
        // argument, so a result shows which overload ran.
        env.hub->AddMethod("Event", "Echo", 2, [](HubCallContext&, const json& args) { return args[0].get<std::string>() + args[1].get<std::string>(); });
        // A HubError is meant for the caller: its message and data reach the client. The plain
        // exception from Crash is replaced by a general message, so "db gone" stays on the server.
        env.hub->AddMethod("Event", "Refuse", 0, [](HubCallContext&, const json&) -> json {
            throw HubError("not allowed", json{{"code", 7}});
        });
        env.hub->AddMethod("Event", "Crash", 0, [](HubCallContext&, const json&) -> json { throw std::runtime_error("db gone"); });
        // Replies to the caller before the result, as the room server does.
        env.hub->AddMethod("Event", "OnRequestEvent", 1, [this](HubCallContext& call, const json& args) {
            env.hub->Send(call.connection.connectionId, "Event", "EventResponse", json::array({args[0]}));
            return json();
        });
        // These record the server's view. stopCalled tells a deliberate stop by the client from
        // other ends.
        env.hub->SetOnConnected([this](const auto& c) { connected.push_back(c.connectionId); });
        env.hub->SetOnReconnected([this](const auto& c) { reconnected.push_back(c.connectionId); });
        env.hub->SetOnDisconnected([this](const auto& c, bool stopCalled) { disconnected.emplace_back(c.connectionId, stopCalled); });
    }

    // The hub name is in lower case here but registered as "Event", so each test also relies on
    // names matching in any casing. The short times keep failures quick.
    HubConnectionOptions Options() {
        HubConnectionOptions o;
        o.url = env.Url();
        o.hubs = {"event"};
        o.invocationTimeout = 2.0;
        o.reconnectInterval = 0.1;
        return o;
    }

    std::unique_ptr<HubConnection> Connect(HubConnectionOptions o) {
        auto c = std::make_unique<HubConnection>(env.net, o);
        // Set before Start(), or the change to Connecting would be missing from states.
        c->SetStateChanged([this](ConnectionState, ConnectionState to) { states.push_back(to); });
        bool done = false;
        std::optional<std::string> error;
        c->Start([&](std::optional<std::string> e) {
            done = true;
            error = e;
        });
        EXPECT_TRUE(env.RunUntil([&] { return done; }));
        EXPECT_FALSE(error) << error.value_or("");
        return c;
    }

    // Sends one call and runs the loop until its result is in. A call that gets no answer still
    // ends, with an error, through invocationTimeout, so a refusal and a timeout both come back as
    // a result to inspect.
    InvokeResult Call(HubConnection& c, const std::string& method, json args) {
        std::optional<InvokeResult> r;
        c.Invoke("event", method, std::move(args), [&](InvokeResult res) { r = std::move(res); });
        EXPECT_TRUE(env.RunUntil([&] { return r.has_value(); }));
        return r.value_or(InvokeResult{});
    }

    LoopbackHub env;
    std::vector<ConnectionState> states;
    std::vector<std::string> connected, reconnected;
    std::vector<std::pair<std::string, bool>> disconnected;
};

TEST_F(HubConnectionTest, StartsCallsAndReceivesServerCalls) {
    auto c = Connect(Options());
    EXPECT_EQ(c->State(), ConnectionState::Connected);
    EXPECT_EQ(states, (std::vector{ConnectionState::Connecting, ConnectionState::Connected}));
    ASSERT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[0], c->ConnectionId());
    // An open but idle connection does not count as pending work, so it would not hold back a
    // virtual clock.
    EXPECT_FALSE(env.net.HasPendingWork());

    // Results by id, overloads by argument count, method names in any casing.
    EXPECT_EQ(Call(*c, "ECHO", json::array({"a"})).value, "a");
    // Two arguments select the joining overload, hence "ab".
    EXPECT_EQ(Call(*c, "echo", json::array({"a", "b"})).value, "ab");

    auto refused = Call(*c, "Refuse", json::array());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "not allowed");
    EXPECT_TRUE(refused.hubError);
    // The data given to HubError arrives in value, which a successful call uses for its result.
    EXPECT_EQ(refused.value["code"], 7);
    auto crashed = Call(*c, "Crash", json::array());
    // Hub and method appear as the server registered them, although the client asked for "event".
    EXPECT_EQ(crashed.error, "There was an error invoking Hub method 'Event.Crash'.");
    auto unknown = Call(*c, "Nope", json::array());
    EXPECT_EQ(unknown.error, "'Nope' method could not be resolved on hub 'Event'.");

    // A server call arrives before the result; the handler is found whatever the casing.
    std::vector<std::string> received;
    // Differs in case both from the registration and from the name the server sends.
    c->On("EVENT", "eventresponse", [&](const json& args) { received.push_back(args[0]); });
    auto r = Call(*c, "OnRequestEvent", json::array({"payload+/="}));
    // The checks below run without turning the loop again, so the server's call must have been
    // dispatched by the time the result came.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(received, std::vector<std::string>{"payload+/="});
    EXPECT_FALSE(c->MessageId().empty());

    std::optional<bool> alive;
    c->Ping([&](bool a) { alive = a; });
    ASSERT_TRUE(env.RunUntil([&] { return alive.has_value(); }));
    EXPECT_TRUE(*alive);
}

TEST_F(HubConnectionTest, HandlerThatThrowsDoesNotStopTheNextMessage) {
    auto c = Connect(Options());
    int calls = 0;
    c->On("Event", "EventResponse", [&](const json& args) {
        ++calls;
        // Throws for the first message only. The count goes up before the throw, so 2 means that
        // the second message was delivered as well.
        if (args[0] == "bad") throw std::runtime_error("handler bug");
    });
    std::string id = c->ConnectionId();
    env.hub->Send(id, "Event", "EventResponse", json::array({"bad"}));
    env.hub->Send(id, "Event", "EventResponse", json::array({"good"}));
    EXPECT_TRUE(env.RunUntil([&] { return calls == 2; }));
    EXPECT_EQ(c->State(), ConnectionState::Connected);
    // Shows that the connection still carries calls after the exception, not just that its state
    // reads Connected.
    EXPECT_TRUE(Call(*c, "Echo", json::array({1})).ok);
}

TEST_F(HubConnectionTest, ReconnectsAfterTheSocketDropsAndGetsWhatItMissed) {
    auto c = Connect(Options());
    std::vector<std::string> received;
    c->On("Event", "EventResponse", [&](const json& args) { received.push_back(args[0]); });
    std::string id = c->ConnectionId();
    // Joining a group is what gives the client a groups token. The check waits until "before" has
    // arrived, since the client learns the token from the server.
    env.hub->AddToGroup(id, "Event", "room-1");
    env.hub->Send(id, "Event", "EventResponse", json::array({"before"}));
    ASSERT_TRUE(env.RunUntil([&] { return received.size() == 1; }));
    EXPECT_FALSE(c->GroupsToken().empty());

    // A call in flight when the socket goes fails; results are never replayed.
    std::optional<InvokeResult> inFlight;
    // The loop does not run between this call and the drop, so no result can have reached the
    // client yet.
    c->Invoke("Event", "Echo", json::array({1}), [&](InvokeResult r) { inFlight = r; });
    env.hub->DropSocket(id);
    // Sent while the client has no socket. The server has to keep it and deliver it once the
    // client returns with its cursor.
    env.hub->Send(id, "Event", "EventResponse", json::array({"while down"}));
    ASSERT_TRUE(env.RunUntil([&] { return reconnected.size() == 1; }));
    EXPECT_EQ(c->State(), ConnectionState::Connected);
    EXPECT_EQ(states, (std::vector{ConnectionState::Connecting, ConnectionState::Connected,
                                   ConnectionState::Reconnecting, ConnectionState::Connected}));
    // The server reports the reconnect first; the missed message may need further turns of the
    // loop.
    ASSERT_TRUE(env.RunUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[1], "while down");
    ASSERT_TRUE(inFlight);
    EXPECT_FALSE(inFlight->ok);
    // The same id on both sides shows that the old connection was resumed. That is also why the
    // group membership remains and no disconnect was reported.
    EXPECT_EQ(reconnected, std::vector<std::string>{id});
    EXPECT_EQ(c->ConnectionId(), id);
    EXPECT_EQ(env.hub->GroupMembers("Event", "room-1"), std::vector<std::string>{id});
    EXPECT_TRUE(Call(*c, "Echo", json::array({2})).ok);
    EXPECT_TRUE(disconnected.empty());
}

TEST_F(HubConnectionTest, KeepAliveLossIsNoticedSlowThenReconnecting) {
    auto c = Connect(Options());
    bool slow = false;
    c->SetSlow([&] { slow = true; });
    // Keep-alive every 0.5 s, so the client's timeout is 1 s and its warning 0.67 s.
    env.hub->Faults().stopKeepAlives = true;
    ASSERT_TRUE(env.RunUntil([&] { return slow; }, 3.0));
    // The warning by itself leaves the state alone; it changes when the full timeout passes.
    EXPECT_EQ(c->State(), ConnectionState::Connected);
    // Connecting and Connected are the first two entries, so a third means that the client has
    // reacted to the silence.
    ASSERT_TRUE(env.RunUntil([&] { return states.size() > 2; }, 3.0));
    EXPECT_EQ(states[2], ConnectionState::Reconnecting);
    // Switched back on, or the new socket would fall silent and be lost in the same way.
    env.hub->Faults().stopKeepAlives = false;
    ASSERT_TRUE(env.RunUntil([&] { return c->State() == ConnectionState::Connected; }, 3.0));
    EXPECT_EQ(reconnected.size(), 1u);
}

TEST_F(HubConnectionTest, GivesUpWhenTheServerStaysAwayForTheDisconnectTimeout) {
    auto c = Connect(Options());
    std::string error;
    c->SetError([&](const std::string& e) { error = e; });
    // The order matters: with the listener stopped first, even the first attempt after the drop
    // fails.
    env.http->Stop();  // nothing listens any more: every attempt is refused
    env.hub->DropSocket();
    ASSERT_TRUE(env.RunUntil([&] { return c->State() == ConnectionState::Disconnected; }, 4.0));
    EXPECT_EQ(error, "the reconnect window has passed");
    // Nothing is left that would hold a headless clock back.
    EXPECT_TRUE(env.RunUntil([&] { return !env.net.HasPendingWork(); }, 1.0));
    // However many attempts were made, Reconnecting is entered once.
    EXPECT_EQ(states, (std::vector{ConnectionState::Connecting, ConnectionState::Connected,
                                   ConnectionState::Reconnecting, ConnectionState::Disconnected}));
}

TEST_F(HubConnectionTest, GivesUpAtOnceWhenTheServerHasEndedTheConnection) {
    auto c = Connect(Options());
    std::string id = c->ConnectionId();
    env.hub->Disconnect(id);
    // The limit of 1 s is the point: the client must learn that its connection is gone and not
    // keep trying until the reconnect window closes.
    ASSERT_TRUE(env.RunUntil([&] { return c->State() == ConnectionState::Disconnected; }, 1.0));
    // A fresh start is a new connection.
    bool done = false;
    // Set only when the start succeeds, so a failed start ends as a timeout here.
    c->Start([&](std::optional<std::string> e) { done = !e; });
    ASSERT_TRUE(env.RunUntil([&] { return done; }));
    EXPECT_NE(c->ConnectionId(), id);
}

TEST_F(HubConnectionTest, StopAbortsSoTheServerEndsTheConnectionAtOnce) {
    auto c = Connect(Options());
    std::string id = c->ConnectionId();
    c->Stop();
    // Checked without running the loop: Stop() changes the state before it returns, while the
    // abort request goes out afterwards.
    EXPECT_EQ(c->State(), ConnectionState::Disconnected);
    ASSERT_TRUE(env.RunUntil([&] { return !disconnected.empty(); }, 1.0));
    // True means that the server saw a deliberate stop; it did not have to wait for a timeout to
    // end the connection.
    EXPECT_EQ(disconnected[0], std::make_pair(id, true));
    EXPECT_TRUE(env.hub->Connections().empty());
}

TEST_F(HubConnectionTest, CallsTimeOutWhenTheServerNeverAnswers) {
    auto o = Options();
    o.invocationTimeout = 0.2;
    auto c = Connect(o);
    std::optional<InvokeResult> r;
    // An unknown hub gets no answer at all from the server.
    c->Invoke("NoSuchHub", "Echo", json::array({1}), [&](InvokeResult res) { r = res; });
    // Unlike an idle connection, a call waiting for its result does count as pending work.
    EXPECT_TRUE(env.net.HasPendingWork());
    ASSERT_TRUE(env.RunUntil([&] { return r.has_value(); }));
    EXPECT_EQ(r->error, "the call timed out");
    // A call that times out fails alone and leaves the connection up.
    EXPECT_EQ(c->State(), ConnectionState::Connected);
}

TEST_F(HubConnectionTest, StartFailsCleanly) {
    // One way for a start to fail. The fault is applied to the server beforehand, an empty url
    // keeps the normal address, and error is the exact text expected.
    struct Case {
        const char* name;
        std::function<void(LoopbackHub&)> fault;
        std::string url;
        const char* error;
    };
    std::vector<Case> cases = {
        {"start rejected", [](LoopbackHub& e) { e.hub->Faults().rejectStart = true; }, "", "start failed: HTTP 500"},
        {"init too late", [](LoopbackHub& e) { e.hub->Faults().initDelay = 3.0; }, "", "no init frame from the server in time"},
        {"wrong path", [](LoopbackHub&) {}, "/nothing", "negotiate failed: HTTP 404"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // Clears the fault of the previous case, which would otherwise still be active and could
        // hide the failure under test.
        env.hub->Faults() = {};
        tc.fault(env);
        auto o = Options();
        if (!tc.url.empty()) o.url = env.Url(tc.url);
        // Keeps the wait for the init frame short. The delayed init comes after 3 s, so the client
        // has to give up well before that and within the limit of the wait below.
        o.initExtraTimeout = 0.2;
        HubConnection c(env.net, o);
        std::optional<std::string> error;
        bool done = false;
        c.Start([&](std::optional<std::string> e) {
            done = true;
            error = e;
        });
        ASSERT_TRUE(env.RunUntil([&] { return done; }, 3.0));
        // A start that wrongly succeeds gives an empty text, which matches none of the expected
        // errors.
        EXPECT_EQ(error.value_or(""), tc.error);
        EXPECT_EQ(c.State(), ConnectionState::Disconnected);
    }
    // None of the failed starts may have been announced as a connection on the server.
    EXPECT_TRUE(connected.empty());
}

}  // namespace
