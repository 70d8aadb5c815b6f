/*
 * Checks that a PIN hash is salted, verifies only its own PIN, and carries its iteration count in
 * the text.
 */
#include "store/PinHash.h"

#include <gtest/gtest.h>

using pellino::server::PinHash;

TEST(PinHash, VerifiesOnlyTheSamePinAndSaltsEveryHash) {
    std::string a = PinHash::Make("secret12", 1000);
    std::string b = PinHash::Make("secret12", 1000);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);  // fresh salt
    EXPECT_EQ(a.find("secret12"), std::string::npos);
    EXPECT_TRUE(PinHash::Verify("secret12", a));
    EXPECT_TRUE(PinHash::Verify("secret12", b));
    EXPECT_FALSE(PinHash::Verify("secret13", a));
    EXPECT_FALSE(PinHash::Verify("", a));
}

TEST(PinHash, MalformedStoredTextNeverMatches) {
    std::string good = PinHash::Make("pin", 10);
    // Searching from position 15 skips the first dollar sign, at 13, and finds the one after the
    // count, so the rest is salt and hash. Each variant spoils one part, and Verify must answer
    // false without throwing.
    for (std::string bad : {std::string(), std::string("pin"), std::string("pbkdf2-sha256$0$AAAA$AAAA"),
                            std::string("md5$10$") + good.substr(good.find('$', 15) + 1), good.substr(0, good.size() - 4),
                            std::string("pbkdf2-sha256$x$") + good.substr(good.find('$', 15) + 1)}) {
        EXPECT_FALSE(PinHash::Verify("pin", bad)) << bad;
    }
}

TEST(PinHash, CarriesItsIterationCount) {
    std::string h = PinHash::Make("pin", 1234);
    EXPECT_EQ(h.rfind("pbkdf2-sha256$1234$", 0), 0u);
}
