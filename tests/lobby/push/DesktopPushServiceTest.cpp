// The desktop push stand-in on its own, over a scripted server: what it accepts as a token, who
// hears it, and how it recovers from a forgotten token and from replies it cannot read.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/Scheduler.h"
#include "engine/Time.h"
#include "lobby/push/DesktopPushService.h"

namespace pellino::lobby {
namespace {

// The server's side of a test: replies waiting to be handed out from the front, and a log of the
// requests in the order they were made.
struct ScriptedServer {
    struct Reply {
        int status;
        std::string body;
    };
    // An empty queue still answers. A registration then fails with status 0, and a poll gets
    // status 200 with no messages, so a test scripts only the replies it cares about.
    std::deque<Reply> registrations, polls;
    std::vector<std::string> requests;
};

// Replaces the service's network, notifications and clock. The fake post and get call done before
// they return, so a reply is handled inside the call that asked for it, and time moves only
// through Run.
class PushServiceTest : public ::testing::Test {
protected:
    PushServiceTest() {
        DesktopPushService::Options o;
        // Nothing connects to this address, since post and get are replaced below. It only appears
        // in the logged requests.
        o.baseUrl = "http://127.0.0.1:9";
        o.deviceId = [] { return std::string("device-1"); };
        o.post = [this](const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
                        DesktopPushService::Reply done) {
            server.requests.push_back("POST " + url + " " + fields.at(0).first + "=" + fields.at(0).second);
            // r is a copy, so it stays valid when the front entry is removed on the next line.
            auto r = server.registrations.empty() ? ScriptedServer::Reply{0, "refused"} : server.registrations.front();
            if (!server.registrations.empty()) server.registrations.pop_front();
            done(r.status, r.body);
        };
        o.get = [this](const std::string& url, DesktopPushService::Reply done) {
            server.requests.push_back("GET " + url);
            auto r = server.polls.empty() ? ScriptedServer::Reply{200, R"({"Messages":[]})"} : server.polls.front();
            if (!server.polls.empty()) server.polls.pop_front();
            done(r.status, r.body);
        };
        o.notify = [this](const std::string& title, const std::string& body) { notified.push_back(title + "|" + body); };
        o.scheduler = &scheduler;
        o.pollSeconds = 5;
        o.retrySeconds = 30;
        service = std::make_unique<DesktopPushService>(o);
    }
    // Moves the clock in half-second frames and lets the scheduler run after each. Half a second
    // is exact in binary, so Run(29) is exactly 58 frames and the retry times can be checked to
    // the second.
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 0.5) {
            time.AdvanceExact(0.5);
            scheduler.Update();
        }
    }
    // Subscribes with callbacks that append to the caller's vectors. They are held by reference,
    // so the vectors must live as long as the service may still call the listener.
    DesktopPushService::ListenerId Listen(std::vector<std::string>& tokens, std::vector<std::string>& bodies) {
        return service->Subscribe([&tokens](const std::string& t) { tokens.push_back(t); },
                                  [&bodies](const PushMessage& m) { bodies.push_back(m.Body + "|" + m.JsonData); });
    }

    engine::Time time;
    engine::Scheduler scheduler{time};
    ScriptedServer server;
    std::vector<std::string> notified;
    // Declared last and so destroyed first, while the scheduler, the script and the notification
    // list that its callbacks use still exist.
    std::unique_ptr<DesktopPushService> service;
};

const std::string kToken = "0123456789abcdef0123456789abcdef";

TEST_F(PushServiceTest, OnlyAServerTokenOfHexDigitsIsTakenAndARefusalIsRetriedLater) {
    // Each is refused: the service asks again after the retry time and takes the good one after them.
    server.registrations = {{0, "connection refused"},
                            {500, R"({"Token":")" + kToken + R"("})"},
                            {200, "not json"},
                            {200, R"({"Token":"../../admin?x=0123456789abcdef"})"},
                            {200, R"({"Token":"0123"})"},
                            {200, R"({"Token":")" + kToken + R"("})"}};
    std::vector<std::string> tokens, bodies;
    Listen(tokens, bodies);  // the first listener starts the service
    EXPECT_TRUE(tokens.empty());
    // Request n goes out at 30 × (n − 1) seconds. After 29 more seconds the count is still n, and
    // the last second brings the next request. The fifth round ends at 150 seconds with the sixth
    // request, whose token is good.
    for (int refused = 1; refused <= 5; ++refused) {
        Run(29);
        EXPECT_EQ(server.requests.size(), static_cast<size_t>(refused)) << "no new request before the retry time";
        Run(1);
    }
    // Exactly one token was announced, so none of the five bad replies reached the listener, not
    // even the well-formed token that came with status 500.
    ASSERT_EQ(tokens, std::vector<std::string>{kToken});
    EXPECT_EQ(server.requests.front(), "POST http://127.0.0.1:9/api/push/register DeviceId=device-1");
    EXPECT_EQ(service->Token(), kToken);
}

TEST_F(PushServiceTest, EveryListenerHearsTheTokenAndEachMessageOnceAndALateOneHearsTheTokenNextFrame) {
    server.registrations = {{200, R"({"Token":")" + kToken + R"("})"}};
    server.polls = {{200, R"({"Messages":[{"Title":"T","Body":"B1","jsondata":"{}"},{"Title":"T","Body":"B2"}]})"},
                    {200, "{\"Messages\": 5}"},  // unreadable: dropped, polling goes on
                    {200, R"({"Messages":[{"Title":"T","Body":"B3","jsondata":"x"}]})"}};
    std::vector<std::string> tokens1, bodies1, tokens2, bodies2;
    Listen(tokens1, bodies1);
    // The first listener starts the registration, and the fake server answers at once, so the
    // token is there when Subscribe returns.
    EXPECT_EQ(tokens1, std::vector<std::string>{kToken});
    const auto late = Listen(tokens2, bodies2);
    EXPECT_TRUE(tokens2.empty()) << "never inside Subscribe";
    Run(0.5);
    EXPECT_EQ(tokens2, std::vector<std::string>{kToken});
    // Long enough for three polls at five-second intervals, one for each scripted reply.
    Run(16);
    // B2 came without jsondata and gives an empty string. The "x" of B3 is no JSON but is passed
    // on as it came.
    EXPECT_EQ(bodies1, (std::vector<std::string>{"B1|{}", "B2|", "B3|x"}));
    EXPECT_EQ(bodies2, bodies1);
    // The desktop notification is shown once per message, not once per listener.
    EXPECT_EQ(notified, (std::vector<std::string>{"T|B1", "T|B2", "T|B3"}));
    EXPECT_EQ(server.requests.at(1), "GET http://127.0.0.1:9/api/push/poll?token=" + kToken);
    service->Unsubscribe(late);
    server.polls = {{200, R"({"Messages":[{"Title":"T","Body":"B4"}]})"}};
    Run(6);
    EXPECT_EQ(bodies2.size(), 3u) << "an unsubscribed listener hears nothing more";
    EXPECT_EQ(bodies1.size(), 4u);
}

TEST_F(PushServiceTest, AForgottenTokenIsReplacedByANewRegistration) {
    const std::string second = "fedcba9876543210fedcba9876543210";
    server.registrations = {{200, R"({"Token":")" + kToken + R"("})"}, {200, R"({"Token":")" + second + R"("})"}};
    server.polls = {{0, "server away"}, {404, "{}"}};
    std::vector<std::string> tokens, bodies;
    Listen(tokens, bodies);
    // Eleven seconds cover two polls. The failed one keeps the token, as only two tokens are seen
    // in all; the 404 leads to the second registration.
    Run(11);
    EXPECT_EQ(tokens, (std::vector<std::string>{kToken, second}));
    Run(6);
    EXPECT_EQ(server.requests.back(), "GET http://127.0.0.1:9/api/push/poll?token=" + second);
}

// The service is destroyed while its polling is under way. Twenty more seconds would bring about
// four polls, so a task left in the scheduler would show up as a new request.
TEST_F(PushServiceTest, NothingRunsAfterTheServiceEnds) {
    server.registrations = {{200, R"({"Token":")" + kToken + R"("})"}};
    std::vector<std::string> tokens, bodies;
    Listen(tokens, bodies);
    const auto before = server.requests.size();
    service.reset();
    Run(20);
    EXPECT_EQ(server.requests.size(), before);
}

}  // namespace
}  // namespace pellino::lobby
