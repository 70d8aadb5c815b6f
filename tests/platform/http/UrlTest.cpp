/*
 * Checks how addresses are split, resolved against a base address and percent-encoded. Input that
 * does not qualify gives an empty optional, so the refusals are tested as false values and not as
 * exceptions.
 */
#include "platform/http/Url.h"

#include <gtest/gtest.h>

using namespace pellino::platform::http;

TEST(Url, ParsesAddressesAndRefusesOthers) {
    // Scheme and host are lowered, the double slash is kept and the fragment is dropped. The
    // target keeps the query, while Path() leaves it out.
    auto u = Url::Parse("HTTPS://Example.COM:8443//signalr?x=1#frag");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "https");
    EXPECT_EQ(u->host, "example.com");
    EXPECT_EQ(u->port, 8443);
    EXPECT_EQ(u->target, "//signalr?x=1");
    EXPECT_EQ(u->Path(), "//signalr");
    EXPECT_EQ(u->HostHeader(), "example.com:8443");
    auto v6 = Url::Parse("ws://[::1]:9/a");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->HostHeader(), "[::1]:9");
    EXPECT_EQ(Url::Parse("http://h")->target, "/");
    EXPECT_EQ(Url::Parse("http://h")->port, 80);
    // Among the refusals are a missing scheme or host, port 0, a port above 65535, user
    // information, a raw space and an unclosed bracket.
    for (const char* bad : {"", "h/x", "ftp://h/", "http://", "http://h:0/", "http://h:70000/", "http://u:p@h/",
                            "http://h/a b", "http://[::1/"}) {
        EXPECT_FALSE(Url::Parse(bad)) << bad;
    }
}

TEST(Url, ResolvesRedirectTargets) {
    auto base = *Url::Parse("https://h.test/a/b?q");
    EXPECT_EQ(base.Resolve("/x")->ToString(), "https://h.test/x");
    // A relative name replaces the last segment, so /a/b?q with "c" becomes /a/c, and the base's
    // query is gone.
    EXPECT_EQ(base.Resolve("c")->ToString(), "https://h.test/a/c");
    EXPECT_EQ(base.Resolve("//o.test/y")->ToString(), "https://o.test/y");
    EXPECT_EQ(base.Resolve("http://o.test/")->scheme, "http");
}

TEST(Url, PercentEncodingMatchesEncodeUriComponent) {
    EXPECT_EQ(PercentEncode("aZ09-_.!~*'()"), "aZ09-_.!~*'()");
    EXPECT_EQ(PercentEncode("tok+/= |,"), "tok%2B%2F%3D%20%7C%2C");
    EXPECT_EQ(PercentEncode("[{\"name\":\"event\"}]"), "%5B%7B%22name%22%3A%22event%22%7D%5D");
    EXPECT_EQ(PercentEncode("é"), "%C3%A9");
    // The flag makes a plus sign decode to a space. An encoded plus, %2B, must still come out as a
    // plus.
    EXPECT_EQ(PercentDecode("a%2Bb+c", true), "a+b c");
    EXPECT_EQ(PercentDecode("a+b", false), "a+b");
    EXPECT_FALSE(PercentDecode("%4", false));
    EXPECT_FALSE(PercentDecode("%zz", false));
    auto q = ParseQuery("a=1&b=%2B&c&=&d=x+y");
    ASSERT_TRUE(q);
    // Order is kept; "c" without an equals sign gets an empty value, and a lone "=" gives an empty
    // name and value.
    EXPECT_EQ(*q, (Fields{{"a", "1"}, {"b", "+"}, {"c", ""}, {"", ""}, {"d", "x y"}}));
    EXPECT_EQ(FormEncode({{"k k", "v&v"}}), "k%20k=v%26v");
}
