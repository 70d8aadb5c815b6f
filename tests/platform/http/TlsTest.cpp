// https and wss against the server with a certificate authority made here.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http/HttpClient.h"
#include "platform/signalr/HubConnection.h"
#include "platform/signalr/LoopbackHub.h"
#include "support/TempDir.h"

using pellino::platform::http::HttpClient;
using pellino::platform::http::HttpResponse;
using pellino::platform::signalr::ConnectionState;
using pellino::platform::signalr::HubConnection;
using pellino::server::HttpServerOptions;
using ServerResponse = pellino::server::HttpResponse;
using pellino::testing::LoopbackHub;

namespace {

// Creates its keys and certificates once for the whole suite, by running the openssl command line
// tool, since that is slow compared with the tests. Each test then starts its own server with one
// of the leaf certificates and chooses which authority the client accepts.
class TlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        // Runs one command inside the temporary folder, so the file names in it can be relative.
        // Its output is discarded, which is why a failure prints the command. The assertion
        // returns from this lambda only; the commands after it still run.
        auto run = [](const std::string& cmd) {
            std::string full = "cd '" + dir->Path() + "' && " + cmd + " >/dev/null 2>&1";
            ASSERT_EQ(std::system(full.c_str()), 0) << cmd;
        };
        // Elliptic curve keys are quick to generate, and -nodes stores them without a passphrase,
        // so nothing has to prompt for one.
        const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // A test authority, and a second one nobody trusts.
        for (const char* ca : {"ca", "rogue"}) {
            // Self-signed, with the two extensions that mark a certificate as an authority allowed
            // to sign others.
            run("openssl req -x509 " + key + " -keyout " + ca + ".key -out " + ca + ".pem -days 2 -subj '/CN=" + ca +
                " test authority' -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign'");
        }
        // Leaf certificates: right name by the test authority, wrong name by it, right name by the rogue one.
        struct Leaf {
            const char* name;
            const char* san;
            const char* ca;
        };
        // Each bad leaf is wrong in one respect, so a refusal can have one cause. "wrongname" has
        // an accepted signer but not the server's address; "untrusted" has the right address but
        // the rogue signer.
        for (const Leaf& leaf : {Leaf{"good", "IP:127.0.0.1,DNS:localhost", "ca"}, Leaf{"wrongname", "DNS:other.test", "ca"},
                                 Leaf{"untrusted", "IP:127.0.0.1", "rogue"}}) {
            std::string n = leaf.name;
            // The names go into a file because signing a request with openssl x509 does not copy
            // extensions from the request unless told to. Clients match the address against
            // subjectAltName.
            TempDir::Write(dir->File(n + ".ext"), std::string("subjectAltName=") + leaf.san +
                                                      "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
            // Two steps per leaf: a key with its signing request, then the signature by the chosen
            // authority. The files are named after the leaf, which is what Tls() relies on.
            run("openssl req " + key + " -keyout " + n + ".key -out " + n + ".csr -subj '/CN=" + n + "'");
            run("openssl x509 -req -in " + n + ".csr -CA " + leaf.ca + ".pem -CAkey " + leaf.ca + ".key -CAcreateserial -out " +
                n + ".pem -days 2 -extfile " + n + ".ext");
        }
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    // Takes the name of a leaf, such as "good", and points the server at good.pem and good.key.
    static HttpServerOptions Tls(const std::string& leaf) {
        HttpServerOptions o;
        o.certFile = dir->File(leaf + ".pem");
        o.keyFile = dir->File(leaf + ".key");
        return o;
    }

    // Static because the suite's set-up runs before any test object exists; the tests share this
    // one folder.
    static TempDir* dir;
};
TempDir* TlsTest::dir = nullptr;

TEST_F(TlsTest, ReachesTheServerOverHttpsAndWss) {
    LoopbackHub env(LoopbackHub::Fast(), Tls("good"));
    // Makes the test authority acceptable to this network service. It has to happen before the
    // first request, or the handshake would fail.
    env.net.SetCaFile(dir->File("ca.pem"));
    env.router.Add("GET", "/hello", [](const pellino::server::HttpRequest& r) {
        return ServerResponse::Text(200, r.secure ? "secure" : "plain");
    });
    // Nothing needs to listen at the target: the expected error shows that the scheme is refused,
    // not that a connection failed.
    env.router.Add("GET", "/to-plain", [](const pellino::server::HttpRequest&) {
        return ServerResponse::Redirect("http://127.0.0.1:1/x");
    });
    ASSERT_EQ(env.Url().substr(0, 8), "https://");
    HttpClient client(env.net);
    std::optional<HttpResponse> res;
    client.Get(env.Url("/hello"), [&](HttpResponse r) { res = r; });
    ASSERT_TRUE(env.RunUntil([&] { return res.has_value(); }));
    EXPECT_EQ(res->body, "secure") << res->Describe();

    // A redirect may never leave https.
    res.reset();
    client.Get(env.Url("/to-plain"), [&](HttpResponse r) { res = r; });
    ASSERT_TRUE(env.RunUntil([&] { return res.has_value(); }));
    EXPECT_EQ(res->error, "redirect from https to http refused");

    env.hub->AddMethod("Event", "Echo", 1, [](auto&, const nlohmann::json& a) { return a[0]; });
    // Gets the same https address as the plain requests, so negotiation and the socket both have
    // to work over TLS.
    HubConnection hub(env.net, {.url = env.Url(), .hubs = {"Event"}});
    bool started = false;
    hub.Start([&](std::optional<std::string> e) {
        EXPECT_FALSE(e) << e.value_or("");
        started = true;
    });
    ASSERT_TRUE(env.RunUntil([&] { return started; }));
    EXPECT_EQ(hub.State(), ConnectionState::Connected);
    std::optional<nlohmann::json> echoed;
    hub.Invoke("Event", "Echo", nlohmann::json::array({"over wss"}), [&](auto r) { echoed = r.value; });
    ASSERT_TRUE(env.RunUntil([&] { return echoed.has_value(); }));
    EXPECT_EQ(*echoed, "over wss");
    // The session cookie came over TLS, so it is marked Secure.
    ASSERT_EQ(env.net.Cookies().Size(), 1u);
    EXPECT_TRUE(env.net.Cookies().All()[0].secure);
}

TEST_F(TlsTest, RefusesCertificatesItCannotTrust) {
    for (const char* leaf : {"untrusted", "wrongname"}) {
        SCOPED_TRACE(leaf);
        LoopbackHub env(LoopbackHub::Fast(), Tls(leaf));
        env.net.SetCaFile(dir->File("ca.pem"));
        // Counts requests that reach a handler. It must stay 0, which shows that nothing was sent
        // past the failed handshake.
        int served = 0;
        env.router.Add("GET", "/hello", [&](const pellino::server::HttpRequest&) {
            ++served;
            return ServerResponse::Text(200, "hi");
        });
        HttpClient client(env.net);
        std::optional<HttpResponse> res;
        client.Get(env.Url("/hello"), [&](HttpResponse r) { res = r; });
        ASSERT_TRUE(env.RunUntil([&] { return res.has_value(); }));
        // Status 0 means that there was no HTTP reply at all, as opposed to an error status from
        // the server.
        EXPECT_EQ(res->status, 0);
        // rfind with position 0 tests for a prefix. The rest of the message may vary with the TLS
        // library, so it is left open.
        EXPECT_EQ(res->error.rfind("TLS handshake failed", 0), 0u) << res->error;

        HubConnection hub(env.net, {.url = env.Url(), .hubs = {"Event"}});
        std::optional<std::string> error;
        // A successful start is stored as "started", so the wait ends at once and the prefix check
        // below fails, where an empty optional would merely time out.
        hub.Start([&](std::optional<std::string> e) { error = e.value_or("started"); });
        ASSERT_TRUE(env.RunUntil([&] { return error.has_value(); }));
        // The hub client negotiates over HTTP first, so the same handshake error appears here
        // behind the name of that step.
        EXPECT_EQ(error->rfind("negotiate failed: TLS handshake failed", 0), 0u) << *error;
        EXPECT_EQ(served, 0);
    }
}

}  // namespace
