/*
 * Checks sealing of short texts under a 32-byte key, the key file behind it, and the Base64 and
 * HMAC helpers. A sealed value is bound to both its key and a purpose string, and opening returns
 * nothing when either differs or a byte has changed. Keys come from a file that is created on
 * first use, or directly from bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/SecretBox.h"

using namespace pellino::platform;

TEST(SecretBox, KeyFileIsCreatedPrivateAndReused) {
    TempDir dir;
    auto box = SecretBox::LoadOrCreate(dir.File("secret.key"));
    ASSERT_TRUE(box);
    struct stat st{};
    ASSERT_EQ(::stat(dir.File("secret.key").c_str(), &st), 0);
    // The mask drops the file type bits, leaving only the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    Bytes sealed = box->Seal("pin 1234", "pk_user_cred");
    auto again = SecretBox::LoadOrCreate(dir.File("secret.key"));
    ASSERT_TRUE(again);
    // Opening with the second box what the first one sealed proves that the key was read back, not
    // made anew.
    EXPECT_EQ(again->Open(sealed, "pk_user_cred"), "pin 1234");
}

TEST(SecretBox, SealedValueOpensOnlyUnchangedUnderItsKeyAndPurpose) {
    auto box = SecretBox::FromKey(Bytes(32, 7));
    auto other = SecretBox::FromKey(Bytes(32, 8));
    ASSERT_TRUE(box && other);
    Bytes sealed = box->Seal("secret text", "purpose");
    EXPECT_EQ(box->Open(sealed, "purpose"), "secret text");
    EXPECT_FALSE(box->Open(sealed, "other purpose"));
    EXPECT_FALSE(other->Open(sealed, "purpose"));
    for (std::size_t i : {std::size_t{0}, std::size_t{12}, sealed.size() - 1}) {
        // A fresh copy each round keeps it to one flipped byte, at the start, inside or at the
        // end.
        Bytes tampered = sealed;
        tampered[i] ^= 1;
        EXPECT_FALSE(box->Open(tampered, "purpose")) << "flipped byte " << i;
    }
    // Input too short to be a sealed value gives an empty result.
    EXPECT_FALSE(box->Open(Bytes(5, 0), "purpose"));
    // A fresh nonce per seal: the same text never seals to the same bytes.
    EXPECT_NE(box->Seal("secret text", "purpose"), sealed);
}

TEST(SecretBox, RejectsKeysOfTheWrongSizeAndKeepsABrokenKeyFile) {
    EXPECT_FALSE(SecretBox::FromKey(Bytes(16, 1)));
    // A new key would lose every value sealed under the old one: the file is refused, not replaced.
    TempDir dir;
    TempDir::Write(dir.File("k"), "short");
    std::string error;
    EXPECT_FALSE(SecretBox::LoadOrCreate(dir.File("k"), &error));
    EXPECT_NE(error.find("5 bytes instead of 32"), std::string::npos) << error;
    EXPECT_EQ(TempDir::ReadAll(dir.File("k")), "short");
}

TEST(Crypto, Base64RoundTripAndRejectsNonBase64) {
    // Lengths 0 to 6 cover each padding case: "f" needs two signs, "fo" one and "foo" none.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = Crypto::Base64Encode(s);
        auto dec = Crypto::Base64Decode(enc);
        ASSERT_TRUE(dec) << s;
        EXPECT_EQ(std::string(dec->begin(), dec->end()), s);
    }
    EXPECT_EQ(Crypto::Base64Encode(std::string_view("foobar")), "Zm9vYmFy");
    // Refused in turn: a character outside the alphabet, a length that is not a multiple of four,
    // and padding in the middle.
    EXPECT_FALSE(Crypto::Base64Decode("Zm9v!mFy"));
    EXPECT_FALSE(Crypto::Base64Decode("Zm9"));
    EXPECT_FALSE(Crypto::Base64Decode("Z=9v"));
}

TEST(Crypto, HmacSha256KnownAnswer) {
    // RFC 4231 test case 2.
    EXPECT_EQ(Crypto::ToHex(Crypto::HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}
