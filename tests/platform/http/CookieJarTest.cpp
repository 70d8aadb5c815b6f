/*
 * Checks which stored cookies a jar sends back for a given URL, how they are replaced and expire,
 * and how a jar is exported and imported. Cookies enter through Store with the URL that set them
 * and leave as one header string, which is empty when nothing matches. Expiry is tested against a
 * clock set by hand, so no test has to wait.
 */
#include "platform/http/CookieJar.h"

#include <gtest/gtest.h>

using pellino::platform::http::CookieJar;
using pellino::platform::http::Url;

namespace {
Url U(const char* s) { return *Url::Parse(s); }
}  // namespace

TEST(CookieJar, KeepsCookiesByHostDomainPathAndSecurity) {
    struct Case {
        const char* from;
        const char* header;
        const char* to;
        const char* sent;
    };
    // Each row stores header as sent by from, then asks what goes to to. Paths match by whole
    // segments: with Path=/api, /api/1 gets the cookie, but /apix does not, although it begins
    // with the same letters.
    const Case cases[] = {
        {"http://a.example.com/", "k=v", "http://a.example.com/x", "k=v"},
        {"http://a.example.com/", "k=v", "http://b.example.com/", ""},                     // host only
        {"http://a.example.com/", "k=v; Domain=example.com", "http://b.example.com/", "k=v"},
        {"http://a.example.com/", "k=v; Domain=other.com", "http://other.com/", ""},       // not its domain
        {"http://a.example.com/", "k=v; Domain=com", "http://x.com/", ""},                 // a bare top-level domain
        {"http://h.test:1/", "k=v", "http://h.test:2/", "k=v"},                            // ports do not separate
        {"http://h.test/", "k=v; Path=/api", "http://h.test/apix", ""},
        {"http://h.test/", "k=v; Path=/api", "http://h.test/api/1", "k=v"},
        {"http://h.test/dir/page", "k=v", "http://h.test/dir/other", "k=v"},               // default path
        {"http://h.test/dir/page", "k=v", "http://h.test/", ""},
        {"https://h.test/", "k=v; Secure", "http://h.test/", ""},
        {"https://h.test/", "k=v; Secure", "wss://h.test/signalr", "k=v"},
        {"http://h.test/", "k=v; Secure", "https://h.test/", ""},                          // Secure over plain http
        {"http://h.test/", "k=v; Max-Age=0", "http://h.test/", ""},
        {"http://h.test/", "k=v; Expires=Thu, 01 Jan 1970 00:00:01 GMT", "http://h.test/", ""},
        {"http://h.test/", "=v", "http://h.test/", ""},
        {"http://h.test/", "k=\"quoted\"", "http://h.test/", "k=quoted"},
    };
    for (const auto& c : cases) {
        // A new jar per row keeps cookies of earlier rows from matching.
        CookieJar jar;
        jar.Store(U(c.from), c.header);
        EXPECT_EQ(jar.HeaderFor(U(c.to)), c.sent) << c.from << " " << c.header << " -> " << c.to;
    }
}

TEST(CookieJar, ReplacesDeletesAndExpires) {
    CookieJar jar;
    jar.SetNowForTest(1000);
    jar.Store(U("http://h.test/"), "k=1");
    // Same name, host and path, so it replaces k=1. Stored at 1000 with an age of 10, it lasts
    // until 1010 and is gone at 1011.
    jar.Store(U("http://h.test/"), "k=2; Max-Age=10");
    EXPECT_EQ(jar.HeaderFor(U("http://h.test/")), "k=2");
    jar.SetNowForTest(1011);
    EXPECT_EQ(jar.HeaderFor(U("http://h.test/")), "");
    jar.Store(U("http://h.test/"), "k=3");
    jar.Store(U("http://h.test/"), "k=; Max-Age=0");
    // Size shows the cookie was removed, not merely held back from the header.
    EXPECT_EQ(jar.Size(), 0u);
}

TEST(CookieJar, ImportRefusesWhatIsNotAnExportAndKeepsTheJar) {
    CookieJar jar;
    jar.Store(U("http://h.test/"), "k=v; HttpOnly");
    std::string text = jar.Export();
    // The inputs range from no text and the wrong JSON shape to an entry with missing fields and a
    // complete one whose name is empty.
    for (const char* bad : {"", "{}", "[]", R"({"cookies":[{"name":"k"}]})", R"({"cookies":[{"name":"","value":"v","domain":"h","hostOnly":true,"path":"/","secure":false,"httpOnly":false,"expires":0}]})"}) {
        EXPECT_FALSE(jar.Import(bad)) << bad;
    }
    EXPECT_EQ(jar.HeaderFor(U("http://h.test/")), "k=v");
    CookieJar other;
    ASSERT_TRUE(other.Import(text));
    EXPECT_EQ(other.HeaderFor(U("http://h.test/")), "k=v");
    // HttpOnly never appears in a request header, so the stored record is read to see that it
    // survived the round trip.
    EXPECT_TRUE(other.All()[0].httpOnly);
}
