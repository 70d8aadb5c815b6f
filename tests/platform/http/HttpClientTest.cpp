// The HTTP client against the server's listener over loopback.
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include "platform/signalr/LoopbackHub.h"

using pellino::platform::http::FormPart;
using pellino::platform::http::HttpClient;
using pellino::platform::http::HttpRequest;
using pellino::platform::http::HttpResponse;
using pellino::server::Form;
using pellino::server::HttpServerOptions;
using ServerRequest = pellino::server::HttpRequest;
using ServerResponse = pellino::server::HttpResponse;
using pellino::server::Respond;
using pellino::testing::LoopbackHub;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Lets a test write an asynchronous request as one expression. The caller's lambda passes the
    // given callback to whichever client method it tests, and the loop then runs until the reply
    // is stored. If the time runs out the expectation fails and a default response comes back, so
    // the test goes on without reading an empty optional.
    HttpResponse Run(const std::function<void(HttpClient::Callback)>& start, double seconds = 5.0) {
        std::optional<HttpResponse> out;
        start([&](HttpResponse r) { out = std::move(r); });
        EXPECT_TRUE(env.RunUntil([&] { return out.has_value(); }, seconds));
        return out.value_or(HttpResponse{});
    }

    LoopbackHub env;
    HttpClient client{env.net};
};

TEST_F(HttpClientTest, FormsArriveExactlyAsSent) {
    // Holds the form as the server parsed it, so the checks compare what arrived and not what the
    // client believes it sent.
    std::optional<Form> seen;
    env.router.Add("POST", "/api/form", [&](const ServerRequest& r) {
        seen = Form::Parse(r);
        return ServerResponse::Json(R"({"Status":true})");
    });
    // The first value contains characters with a meaning of their own in a form body: plus, space,
    // ampersand and equals sign. The others cover UTF-8 beyond ASCII and a field that is present
    // but empty.
    pellino::platform::http::Fields fields = {{"UserId", "a+b c&d=e"}, {"Name", "Zoë 🙂"}, {"Empty", ""}};
    auto res = Run([&](auto cb) { client.PostForm(env.Url("/api/form"), fields, cb); });
    ASSERT_TRUE(res.Ok()) << res.Describe();
    EXPECT_EQ(res.body, R"({"Status":true})");
    ASSERT_TRUE(seen);
    for (const auto& [k, v] : fields) EXPECT_EQ(seen->Get(k), v) << k;

    // The explicit length is needed because of the zero byte in the middle, where a plain C string
    // would end. 16 takes the 15 written bytes and the literal's closing zero. The line breaks and
    // dashes resemble a multipart delimiter, so the part must not be cut at them.
    std::string picture("\xff\xd8\r\n--\0binary\r\n", 16);
    // Each part gives name, value, file name and content type; the last two stay empty for an
    // ordinary field.
    std::vector<FormPart> parts = {{"UserId", "42", "", ""}, {"ProfilePic", picture, "me.jpg", "image/jpeg"}};
    // Without the reset the checks below could pass on the form left from the first request.
    seen.reset();
    res = Run([&](auto cb) { client.PostMultipart(env.Url("/api/form"), parts, cb); });
    ASSERT_TRUE(res.Ok()) << res.Describe();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Get("UserId"), "42");
    const auto* file = seen->Find("ProfilePic");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value, picture);
    EXPECT_EQ(file->fileName, "me.jpg");
    EXPECT_EQ(file->contentType, "image/jpeg");
}

TEST_F(HttpClientTest, DownloadsReportProgressAndRespectTheSizeLimit) {
    std::string big(300 * 1024, 'x');
    env.router.Add("GET", "/big", [&](const ServerRequest&) { return ServerResponse::Text(200, big); });
    std::vector<std::uint64_t> received;
    std::optional<std::uint64_t> total;
    HttpRequest req;
    req.url = env.Url("/big");
    // Keeps every reported count. They are running totals, so they must not fall, and the last one
    // must equal the full 307,200 bytes.
    req.progress = [&](std::uint64_t n, std::optional<std::uint64_t> t) {
        received.push_back(n);
        total = t;
    };
    auto res = Run([&](auto cb) { client.Send(req, cb); });
    ASSERT_TRUE(res.Ok()) << res.Describe();
    EXPECT_EQ(res.body.size(), big.size());
    ASSERT_FALSE(received.empty());
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    EXPECT_EQ(received.back(), big.size());
    EXPECT_EQ(total, big.size());

    // The same request again with a cap of 102,400 bytes, a third of the body, so it must end in
    // an error and not in a shortened success.
    req.maxBodyBytes = 100 * 1024;
    req.progress = nullptr;
    res = Run([&](auto cb) { client.Send(req, cb); });
    EXPECT_EQ(res.error, "reply body larger than the limit");
    EXPECT_FALSE(res.Ok());
}

TEST_F(HttpClientTest, DeadlinesCancelAndDestructionEndRequestsWithoutStrayCallbacks) {
    std::vector<Respond> parked;  // replies that never come
    // Storing respond without calling it keeps the request open, so it can end only from the
    // client's side.
    env.router.AddAsync("GET", "/slow", [&](const ServerRequest&, Respond respond) { parked.push_back(respond); });
    HttpRequest req;
    req.url = env.Url("/slow");
    // Far below the 5 s that Run waits, so the client's own deadline is what ends the request.
    req.timeout = 0.2;
    auto res = Run([&](auto cb) { client.Send(req, cb); });
    EXPECT_EQ(res.error, "timed out");
    EXPECT_FALSE(env.net.HasPendingWork());

    // Counts callbacks of the cancelled request and of the one whose client is destroyed. Both
    // must stay silent, so it has to end at 0.
    int calls = 0;
    auto id = client.Get(env.Url("/slow"), [&](HttpResponse) { ++calls; });
    EXPECT_TRUE(env.net.HasPendingWork());
    client.Cancel(id);
    {
        HttpClient shortLived(env.net);
        shortLived.Get(env.Url("/slow"), [&](HttpResponse) { ++calls; });
        // Gives the request time to get under way, so the client is destroyed with work in flight
        // and not before anything was sent.
        env.RunFor(0.05);
    }
    // A late callback would need the loop to run, so it gets a further 0.1 s to show itself before
    // the count is checked.
    env.RunFor(0.1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(env.net.HasPendingWork());

    // An address that cannot be used is still reported through the callback, in the same way as a
    // network error.
    res = Run([&](auto cb) { client.Get("ftp://example.invalid/x", cb); });
    EXPECT_EQ(res.error, "not an http(s) address: ftp://example.invalid/x");
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinLimits) {
    // A 303 reply asks for the new address to be fetched with GET. The target is registered for
    // GET and returns the method it saw, so a repeated POST would be noticed.
    env.router.Add("POST", "/old", [](const ServerRequest&) { return ServerResponse::Redirect("/new", 303); });
    env.router.Add("GET", "/new", [](const ServerRequest& r) { return ServerResponse::Text(200, "new via " + r.method); });
    env.router.Add("GET", "/loop", [](const ServerRequest&) { return ServerResponse::Redirect("/loop"); });
    auto res = Run([&](auto cb) { client.PostForm(env.Url("/old"), {{"a", "1"}}, cb); });
    EXPECT_EQ(res.body, "new via GET");
    EXPECT_EQ(res.finalUrl, env.Url("/new"));
    res = Run([&](auto cb) { client.Get(env.Url("/loop"), cb); });
    EXPECT_EQ(res.status, 302);  // handed back once the redirect budget is spent
}

TEST_F(HttpClientTest, CookiesTheServerSetsAreSentBackLikeABrowserDoes) {
    // Sets two cookies with different paths: session applies to the whole site, api only below
    // /api.
    env.router.Add("GET", "/login", [](const ServerRequest&) {
        ServerResponse r = ServerResponse::Text(200, "ok");
        r.headers.emplace_back("Set-Cookie", "session=abc; Path=/; HttpOnly");
        r.headers.emplace_back("Set-Cookie", "api=1; Path=/api");
        return r;
    });
    // Returns the Cookie header as it arrived, so the reply body shows exactly what the jar sent.
    auto echo = [](const ServerRequest& r) { return ServerResponse::Text(200, r.Header("cookie")); };
    env.router.Add("GET", "/page", echo);
    env.router.Add("GET", "/api/x", echo);
    Run([&](auto cb) { client.Get(env.Url("/login"), cb); });
    EXPECT_EQ(Run([&](auto cb) { client.Get(env.Url("/page"), cb); }).body, "session=abc");
    // Both cookies match here. The one with the longer path comes first, although it was set
    // second.
    EXPECT_EQ(Run([&](auto cb) { client.Get(env.Url("/api/x"), cb); }).body, "api=1; session=abc");

    // A jar restored from its export sends the same cookies.
    std::string sealed = env.net.Cookies().Export();
    // Emptying the jar first, and checking that nothing is sent, ensures that the cookie seen
    // after the import came from the export.
    env.net.Cookies().Clear();
    EXPECT_EQ(Run([&](auto cb) { client.Get(env.Url("/page"), cb); }).body, "");
    ASSERT_TRUE(env.net.Cookies().Import(sealed));
    EXPECT_EQ(Run([&](auto cb) { client.Get(env.Url("/page"), cb); }).body, "session=abc");
}

}  // namespace
