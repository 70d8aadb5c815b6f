// The "Connecting" loader of a lost network: shown only while there is something to wait for
// (a signed-in user, a call waiting for the connection, a room), so a screen before sign-in
// keeps its own buttons; the toast says why nothing works either way.
#include <ostream>

#include "NetFixture.h"

using namespace pellino;
using namespace pellino::net;
using namespace pellino::net::test;

namespace {

struct Situation {
    const char* what;
    void (*arrange)(NetFixture&);
    bool loader;
};

void PrintTo(const Situation& s, std::ostream* os) { *os << s.what; }

void SignIn(NetFixture& t) {
    app::UserProfileModel profile;
    profile.UserId = "42";
    ASSERT_TRUE(app::PreferenceManager::SetUserProfile(profile));
    t.ConnectNow();
    t.server->ConnectUser("42", [] {}, [] {});
}

const Situation kSituations[] = {
    {"nothing (the entry screen before sign-in)", [](NetFixture&) {}, false},
    {"an open connection with nobody signed in", [](NetFixture& t) { t.ConnectNow(); }, false},
    {"a signed-in user", SignIn, true},
    {"a user announced, then logged out",
     [](NetFixture& t) {
         SignIn(t);
         ASSERT_TRUE(app::PreferenceManager::ResetUserProfile());
     },
     false},
    {"a user the server refused",
     [](NetFixture& t) {
         SignIn(t);
         t.hub->Push("OnConnectUserFailed", R"({"Msg":"refused"})");
     },
     false},
    {"a call waiting for the connection",
     [](NetFixture& t) {
         t.hub->connectOnOpen = false;
         t.rpc->WebRPC("getprofile", RawJson{R"({"UserId":"42"})"});
     },
     true},
    {"a room",
     [](NetFixture& t) {
         t.ConnectNow();
         t.hub->Push("OnRoomJoined", R"({"Msg":"joined","LobbyId":"L1","RoomId":"R1"})");
     },
     true},
};

struct NetworkWatchLoaderTest : NetFixture, ::testing::WithParamInterface<Situation> {};

TEST_P(NetworkWatchLoaderTest, LoaderOnlyWithSomethingToWaitFor) {
    GetParam().arrange(*this);
    ui.log.clear();
    reachable = false;
    RunFor(6.0);  // two runs of the watch's timer (0.5 s, 5.5 s)
    EXPECT_EQ(ui.Count("toast:Please check internet connection!"), 2);
    EXPECT_EQ(ui.Count("loader:Connecting"), GetParam().loader ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Situations, NetworkWatchLoaderTest, ::testing::ValuesIn(kSituations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
