// The real server process and the platform's hub client over loopback: logins bind sessions,
// and calls, announcements and tokens that are not the session's own are refused without
// changing the database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>

#include "ServerProcess.h"
#include "net/wire/PayloadCipher.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"
#include "platform/signalr/HubConnection.h"

using namespace pellino;
using nlohmann::json;

namespace {

// One client: its own cookie jar, hub connection and decrypted server messages.
struct Client {
    // Declared before hub because the connection is built over it; members are destroyed in
    // reverse order, so hub goes first.
    platform::http::NetworkService net;
    std::unique_ptr<platform::signalr::HubConnection> hub;
    net::PayloadCipher cipher = *net::PayloadCipher::Create(pellino::testing::ServerProcess::Key);
    std::vector<std::pair<std::string, json>> received;

    // Only prepares the connection; nothing is sent until Start, so a test can still change net,
    // such as its CA file, after construction.
    explicit Client(const std::string& url) {
        platform::signalr::HubConnectionOptions o;
        o.url = url;
        o.hubs = {"Event"};
        hub = std::make_unique<platform::signalr::HubConnection>(net, o);
        for (const char* m : {"EventResponse", "OnConnectUser", "OnConnectUserFailed", "OnRoomJoined", "OnRoomJoinFailed",
                              "OnLeaveRoom", "OnPublicBroadcast"}) {
            std::string method = m;
            // The handler keeps this, so a Client has to stay at the address where it was built.
            hub->On("Event", method, [this, method](const json& args) {
                auto text = cipher.Decrypt(args.at(0).get<std::string>());
                // A message that fails to decrypt is still recorded under its method name, with a
                // null body, so Send wakes up and the test sees what arrived.
                received.emplace_back(method, text ? json::parse(*text) : json());
            });
        }
    }
    // Drives the network in 5 ms slices until pred holds. The predicate is tested before the
    // deadline, so a condition that is already true succeeds without any pumping. Tests wait
    // through here because callbacks only set local flags.
    bool RunUntil(const std::function<bool()>& pred, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            net.RunFor(0.005);
        }
        return true;
    }
    bool Start() {
        bool done = false, ok = false;
        hub->Start([&](std::optional<std::string> error) {
            done = true;
            ok = !error;
        });
        // ok is read only after done is set; a timeout and a reported error both give false.
        return RunUntil([&] { return done; }) && ok;
    }
    // Sends one hub method and waits for the next server message.
    std::pair<std::string, json> Send(const std::string& method, const json& body) {
        // Taken before the call, so with one message already stored the reply is received[1]. The
        // next message counts as the reply whatever its name, so requests have to be sent one at a
        // time.
        std::size_t before = received.size();
        hub->Invoke("Event", method, json::array({cipher.Encrypt(body.dump())}));
        if (!RunUntil([&] { return received.size() > before; })) return {"timeout", json()};
        return received[before];
    }
    // Wraps data in the request envelope and returns only the reply's body. After a timeout that
    // body is null, and reading ["Status"].get<bool>() from it throws, so a missing answer cannot
    // pass for a refusal in EXPECT_FALSE.
    json Rpc(const std::string& name, const json& data) {
        json env = {{"Type", "RPC"}, {"RoomId", nullptr}, {"LobbyId", nullptr}, {"Method", name},
                    {"Message", nullptr}, {"Data", data}, {"Status", false}, {"ActionCode", 0}};
        return Send("OnRequestEvent", env).second;
    }
};

// Returns the first column of the first row as text. An SQL error, no row and a NULL value all
// give an empty string. The database is opened read-only so that looking at it cannot change what
// is being checked.
std::string QueryOne(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // The text belongs to the statement, so it has been copied into out before this point;
    // finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

}  // namespace

TEST(ServerSecurity, SessionsBindLoginsAndRefuseEverythingElse) {
    pellino::testing::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.Error();

    Client alice(server.HubUrl());
    ASSERT_TRUE(alice.Start());
    json reg = alice.Rpc("registeruser", {{"MobNo", "alice-device"}, {"UName", "Alice"}, {"PIN", "alice-device"},
                                          {"DeviceId", "alice-device"}, {"RegType", "GUEST"}});
    ASSERT_TRUE(reg["Status"].get<bool>()) << reg.dump();
    // Every later request names this id, from Alice's session or from Mallory's, so the session is
    // what decides the answer.
    std::string id = reg["Data"]["UserId"];
    EXPECT_EQ(alice.Send("ConnectUser", {{"UserId", id}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", "alice-device"}}).first,
              "OnConnectUser");

    // Another client (its own cookies): announcing or acting as Alice is refused.
    Client mallory(server.HubUrl());
    ASSERT_TRUE(mallory.Start());
    EXPECT_EQ(mallory.Send("ConnectUser", {{"UserId", id}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", "x"}}).first,
              "OnConnectUserFailed");
    // Mallory has no login yet at this point; the same call is repeated below once she has one.
    EXPECT_FALSE(mallory.Rpc("editprofile", {{"UserId", id}, {"UName", "Owned"}})["Status"].get<bool>());
    // With an account of her own, the refusals that follow come from the id not matching her
    // session, not from a missing login.
    json mreg = mallory.Rpc("registeruser", {{"MobNo", "mallory-device"}, {"UName", "M"}, {"PIN", "mallory-device"},
                                             {"DeviceId", "mallory-device"}, {"RegType", "GUEST"}});
    ASSERT_TRUE(mreg["Status"].get<bool>());
    EXPECT_EQ(mallory.Rpc("editprofile", {{"UserId", id}, {"UName", "Owned"}})["Message"], "Not allowed");
    EXPECT_EQ(mallory.Rpc("collectreward", {{"UserId", id}})["Message"], "Not allowed");

    // The pages at the addresses the client opens (with their trailing slash).
    auto get = [](Client& who, const std::string& url) {
        platform::http::HttpClient http(who.net);
        int code = 0;
        http.Get(url, [&](platform::http::HttpResponse r) { code = r.status; });
        who.RunUntil([&] { return code != 0; });
        return code;
    };
    EXPECT_EQ(get(alice, server.BaseUrl() + "rules/?LUDO"), 200);
    EXPECT_EQ(get(alice, server.BaseUrl() + "payment/?id=" + id + "&planid=1"), 200);
    EXPECT_EQ(get(alice, server.BaseUrl() + "user/ledger/?userid=" + id), 200);
    // The same address that just gave Alice 200; only the session differs.
    EXPECT_EQ(get(mallory, server.BaseUrl() + "user/ledger/?userid=" + id), 403);

    // A forged upload for Alice from Mallory's session.
    platform::http::HttpClient web(mallory.net);
    int status = 0;
    web.PostForm(server.BaseUrl() + "api/UploadProfilePic", {{"ProfilePic", "iVBORw0KGgo="}, {"UserId", id}},
                 [&](platform::http::HttpResponse r) { status = r.status; });
    ASSERT_TRUE(mallory.RunUntil([&] { return status != 0; }));
    EXPECT_EQ(status, 403);

    // A closed connection's token cannot be used again, even with its own cookie.
    std::string token = alice.hub->Negotiated().connectionToken;
    alice.hub->Stop();
    // The predicate never holds, so this simply pumps the network for 0.2 s to let the close reach
    // the server.
    alice.RunUntil([] { return false; }, 0.2);
    platform::http::HttpClient replay(alice.net);
    // Zero means "no answer yet" to the wait below. Without the reset, the 403 left from the
    // upload would end that wait at once and satisfy the last check.
    status = 0;
    std::string escaped;
    // Percent-encodes everything but letters and digits, so '+' becomes %2B and '/' becomes %2F.
    // The cast to unsigned char keeps bytes above 0x7F at two hex digits.
    for (char c : token) escaped += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "%" + [&] {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(c));
        return std::string(b);
    }();
    replay.Get(server.HubUrl() + "/start?transport=webSockets&clientProtocol=1.5&connectionToken=" + escaped +
                   "&connectionData=%5B%7B%22name%22%3A%22event%22%7D%5D",
               [&](platform::http::HttpResponse r) { status = r.status; });
    ASSERT_TRUE(alice.RunUntil([&] { return status != 0; }));
    EXPECT_GE(status, 400);

    // Replies alone could hide a change that was made anyway, so the database is asked directly:
    // the name survived two editprofile calls, and collectreward left no row.
    EXPECT_EQ(QueryOne(server.Database(), "SELECT name FROM users WHERE id = " + id), "Alice");
    EXPECT_EQ(QueryOne(server.Database(), "SELECT picture FROM users WHERE id = " + id), "");
    EXPECT_EQ(QueryOne(server.Database(), "SELECT COUNT(*) FROM rewards"), "0");
}

TEST(ServerSecurity, RefusesToStartWithoutAKeyOrInTheOpenWithoutTls) {
    pellino::testing::ServerProcess noKey(std::map<std::string, std::string>{{"PELLINO_PAYLOAD_KEY", ""}});
    EXPECT_FALSE(noKey.Start());
    pellino::testing::ServerProcess shortKey(std::map<std::string, std::string>{{"PELLINO_PAYLOAD_KEY", "short"}});
    EXPECT_FALSE(shortKey.Start());
    // The same default settings start in the test above, so here it is the address, all interfaces
    // without a certificate, that is refused.
    pellino::testing::ServerProcess open;
    EXPECT_FALSE(open.Start("0.0.0.0:0"));
}

TEST(ServerSecurity, ALoginOutlivesARestartOfTheServerButNotItsConnections) {
    pellino::testing::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.Error();
    Client bob(server.HubUrl());
    ASSERT_TRUE(bob.Start());
    json reg = bob.Rpc("registeruser", {{"MobNo", "bob-device"}, {"UName", "Bob"}, {"PIN", "bob-device"}, {"DeviceId", "bob-device"},
                                        {"RegType", "GUEST"}});
    ASSERT_TRUE(reg["Status"].get<bool>());
    std::string id = reg["Data"]["UserId"];
    std::string oldId = bob.hub->ConnectionId();
    // Bob's hub keeps its URL, so the server has to come back at the same address.
    ASSERT_TRUE(server.Restart()) << server.Error();
    // The old connection is gone with the process; a new one with the same cookie is still Bob.
    bob.RunUntil([&] { return bob.hub->State() == platform::signalr::ConnectionState::Disconnected; }, 15.0);
    // The wait above may run out with the hub in another state; stopping it by hand lets Start
    // begin from a closed connection.
    if (bob.hub->State() != platform::signalr::ConnectionState::Disconnected) bob.hub->Stop();
    ASSERT_TRUE(bob.Start());
    EXPECT_NE(bob.hub->ConnectionId(), oldId);
    // No second registeruser is sent: the cookie held in bob.net is all that ties the new
    // connection to the account.
    EXPECT_EQ(bob.Send("ConnectUser", {{"UserId", id}, {"IpAddress", ""}, {"Lat", 0}, {"Long", 0}, {"DeviceId", "bob-device"}}).first,
              "OnConnectUser");
    EXPECT_TRUE(bob.Rpc("getprofile", {{"UserId", id}})["Status"].get<bool>());
}

#include "TestCertificates.h"

TEST(ServerSecurity, ServesHttpsWithItsCertificateAndTheClientChecksIt) {
    TempDir certs;
    pellino::testing::TestCertificates made;
    // Has to run before the server is constructed, because it fills in the certificate paths
    // passed there. certs is declared first so that its folder outlives the server.
    ASSERT_TRUE(made.Make(certs.Path()));
    pellino::testing::ServerProcess server(
        std::map<std::string, std::string>{{"PELLINO_SERVER_TLS_CERT", made.certFile}, {"PELLINO_SERVER_TLS_KEY", made.keyFile}});
    ASSERT_TRUE(server.Start()) << server.Error();
    const std::string url = "https://" + server.Address() + "/signalr";

    Client trusting(url);
    // Set before Start, which is when the TLS handshake takes place.
    trusting.net.SetCaFile(made.caFile);
    ASSERT_TRUE(trusting.Start());
    json reg = trusting.Rpc("registeruser", {{"MobNo", "tls-device"}, {"UName", "T"}, {"PIN", "tls-device"}, {"DeviceId", "tls-device"},
                                             {"RegType", "GUEST"}});
    EXPECT_TRUE(reg["Status"].get<bool>()) << reg.dump();
    EXPECT_EQ(reg["Data"]["UserId"].get<std::string>().empty(), false);

    Client stranger(url);  // the system's authorities do not know the test's
    // The server has just accepted a client that was given the CA file, so the missing CA is the
    // only difference.
    EXPECT_FALSE(stranger.Start());
}
