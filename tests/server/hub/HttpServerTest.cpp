// The listener, router and form parsing of the server's web layer.
#include "web/HttpServer.h"

#include <gtest/gtest.h>

#include "platform/http/HttpClient.h"
#include "platform/signalr/LoopbackHub.h"
#include "support/TempDir.h"

using pellino::platform::http::HttpClient;
using pellino::platform::http::HttpRequest;
using pellino::platform::http::HttpResponse;
using pellino::server::Form;
using pellino::server::HttpServerOptions;
using ServerRequest = pellino::server::HttpRequest;
using ServerResponse = pellino::server::HttpResponse;
using pellino::testing::LoopbackHub;

namespace {

// Sends requests through the platform's own HTTP client over loopback and checks what the server's
// routes and folder serving make of them. Send makes the asynchronous client look blocking by
// running env until the answer has come. Each test adds its own routes to env.router, and Limits
// sets a body limit low enough to exceed cheaply. Form parsing is tested apart, with requests
// built in memory and no server.
class HttpServerTest : public ::testing::Test {
protected:
    HttpServerTest() : env(LoopbackHub::Fast(), Limits()) {}
    static HttpServerOptions Limits() {
        HttpServerOptions o;
        o.maxBodyBytes = 1024;
        return o;
    }
    HttpResponse Send(HttpRequest req) {
        std::optional<HttpResponse> out;
        client.Send(std::move(req), [&](HttpResponse r) { out = r; });
        EXPECT_TRUE(env.RunUntil([&] { return out.has_value(); }));
        // On a time-out the EXPECT has already failed the test; the empty response lets the caller
        // go on without reading an empty optional.
        return out.value_or(HttpResponse{});
    }
    HttpResponse Get(const std::string& path) {
        HttpRequest r;
        r.url = env.Url(path);
        return Send(r);
    }

    // Declared before client, which is built from env.net and so must be destroyed first.
    LoopbackHub env;
    HttpClient client{env.net};
};

TEST_F(HttpServerTest, RoutesByPathWithoutRegardToCaseAndLimitsBodies) {
    env.router.Add("POST", "/api/Kyc", [](const ServerRequest& r) { return ServerResponse::Text(200, "kyc " + r.body); });
    env.router.AddPrefix("GET", "/user", [](const ServerRequest& r, pellino::server::Respond respond) {
        respond(ServerResponse::Text(200, "prefix " + r.path + " " + r.Query("userid").value_or("-")));
    });
    HttpRequest post;
    post.method = "POST";
    post.url = env.Url("/API/kyc");
    post.body = "a=1";
    post.contentType = "application/x-www-form-urlencoded";
    EXPECT_EQ(Send(post).body, "kyc a=1");
    post.url = env.Url("/api/Kyc/");  // a trailing slash finds the same page
    EXPECT_EQ(Send(post).body, "kyc a=1");
    // 2000 bytes are over the limit of 1024, so the answer is 413 instead of the handler's echo.
    post.body = std::string(2000, 'x');
    EXPECT_EQ(Send(post).status, 413);
    // The prefix handler gets the path with its trailing slash, while %2B in the query is decoded
    // to a plus sign.
    EXPECT_EQ(Get("/user/ledger/?userid=a%2Bb").body, "prefix /user/ledger/ a+b");
    EXPECT_EQ(Get("/nothing").status, 404);
    EXPECT_EQ(Get("/api/Kyc").status, 404);  // GET is not routed to the POST handler
    // %zz is no valid escape, so the request is refused although the prefix /user would match.
    EXPECT_EQ(Get("/user?x=%zz").status, 400);
}

TEST_F(HttpServerTest, ServesAFolderWithoutEscapingIt) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("site"));
    TempDir::Write(dir.File("site/index.html"), "<p>home</p>");
    TempDir::Write(dir.File("site/app.js"), "go()");
    // Placed beside site, so a single step up from the served folder would reach it.
    TempDir::Write(dir.File("secret.txt"), "key");
    env.router.ServeDirectory("/static", dir.File("site"));
    auto js = Get("/static/app.js");
    EXPECT_EQ(js.body, "go()");
    EXPECT_EQ(js.Header("content-type"), "application/javascript; charset=utf-8");
    EXPECT_EQ(Get("/static/").body, "<p>home</p>");
    // Plain dots, escaped dots and an escaped slash must all get the same 404 as a file that does
    // not exist.
    for (const char* bad : {"/static/../secret.txt", "/static/%2e%2e/secret.txt", "/static/..%2fsecret.txt",
                            "/static/missing.js"}) {
        auto r = Get(bad);
        EXPECT_EQ(r.status, 404) << bad;
        EXPECT_NE(r.body, "key") << bad;
    }
}

TEST(Form, RefusesMalformedBodies) {
    auto request = [](std::string type, std::string body) {
        ServerRequest r;
        r.method = "POST";
        r.headers = {{"content-type", std::move(type)}};
        r.body = std::move(body);
        return r;
    };
    const std::string mp = "multipart/form-data; boundary=XX";
    // The line break before the closing boundary belongs to the boundary, so the value is 1 alone.
    auto good = Form::Parse(request(mp, "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XX--\r\n"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->Get("a"), "1");
    struct Case {
        std::string type, body;
    };
    // The last two fail for other reasons: %g1 is no hex escape, and JSON is not a form type.
    for (const Case& c : {Case{mp, "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"},  // truncated
                          Case{mp, "--XX\r\nContent-Disposition: form-data\r\n\r\n1\r\n--XX--"},     // no name
                          Case{"multipart/form-data", "--XX--"},                                     // no boundary
                          Case{"application/x-www-form-urlencoded", "a=%g1"},
                          Case{"application/json", "{}"}}) {
        std::string why;
        EXPECT_FALSE(Form::Parse(request(c.type, c.body), &why)) << c.body;
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
