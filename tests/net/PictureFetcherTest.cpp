/*
 * Checks which picture addresses PictureFetcher refuses, first by asking Refusal directly for a
 * table of URLs, then through the Getter callback.
 */
#include <gtest/gtest.h>

#include "net/PictureFetcher.h"
#include "platform/http/HttpClient.h"
#include "platform/http/NetworkService.h"

using namespace pellino;
using namespace pellino::net;

// The two fetchers differ only in their flag, and in the table that changes one row: plain http to
// a public host.
TEST(PictureFetcher, FetchesOnlyPublicHttpsAndTheRoomServer) {
    platform::http::NetworkService network;
    platform::http::HttpClient http(network);
    PictureFetcher strict(http, {false, "127.0.0.1"});
    PictureFetcher dev(http, {true, "127.0.0.1"});
    struct Case {
        const char* url;
        bool strictOk, devOk;
    } cases[] = {
        {"https://pics.example/u/asha.png", true, true},
        {"http://pics.example/u/asha.png", false, true},
        {"ftp://pics.example/a.png", false, false},
        {"https://127.0.0.1:5080/uploads/1.jpg", true, true},  // the room server itself
        {"https://127.0.0.2/a.png", false, false},
        {"https://localhost/a.png", false, false},
        {"https://printer.localhost/a.png", false, false},
        {"https://10.1.2.3/a.png", false, false},
        {"https://172.20.0.1/a.png", false, false},
        {"https://172.32.0.1/a.png", true, true},
        {"https://192.168.1.1/a.png", false, false},
        {"https://169.254.169.254/latest", false, false},
        {"https://0.0.0.0/a.png", false, false},
        {"https://[::1]/a.png", false, false},
        {"https://[fd00::1]/a.png", false, false},
        {"https://[fe80::1]/a.png", false, false},
        {"https://[::ffff:192.168.0.1]/a.png", false, false},
        {"https://[2001:db8::1]/a.png", true, true},
        {"not an address", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!strict.Refusal(c.url), c.strictOk) << c.url;
        EXPECT_EQ(!dev.Refusal(c.url), c.devOk) << c.url;
    }
    // A refused address is reported to the caller without a request.
    std::optional<app::HttpResult> result;
    // The callback has to run before this call returns, as `result` is checked right after.
    strict.Getter()("https://192.168.1.1/a.png", [&](app::HttpResult r) { result = std::move(r); });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(http.InFlight(), 0u);
}
