#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "net/wire/Base64.h"
#include "net/wire/PayloadCipher.h"

using namespace pellino::net;

namespace {
const std::string kKey = "0123456789abcdef0123456789ABCDEF";

// The reference: OpenSSL's own AES-256-CBC with a zero IV and its own Base64.
std::string ReferenceEncrypt(const std::string& key, const std::string& plain) {
    unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(plain.size() + 16, '\0');
    int n = 0, tail = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(n + tail));
    std::string b64(4 * ((out.size() + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                              reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(out.size()));
    b64.resize(static_cast<std::size_t>(len));
    return b64;
}
}  // namespace

TEST(PayloadCipher, MatchesOpenSslForEveryPaddingLength) {
    auto cipher = PayloadCipher::Create(kKey);
    ASSERT_TRUE(cipher);
    // 0..33 bytes covers an empty text, a full padding block, and texts on both sides of a block edge.
    std::string text;
    for (int len = 0; len <= 33; ++len) {
        EXPECT_EQ(cipher->Encrypt(text), ReferenceEncrypt(kKey, text)) << len;
        auto back = cipher->Decrypt(cipher->Encrypt(text));
        ASSERT_TRUE(back) << len;
        EXPECT_EQ(*back, text);
        text.push_back(static_cast<char>('a' + len % 26));
    }
    // Each message starts from the zero IV again: the same text gives the same cipher text.
    std::string json = R"({"Type":"RPC","Method":"getprofile","Data":{"UserId":"42"}})";
    EXPECT_EQ(cipher->Encrypt(json), cipher->Encrypt(json));
    EXPECT_EQ(cipher->Encrypt(json), ReferenceEncrypt(kKey, json));
}

TEST(PayloadCipher, KnownVector) {
    // An empty text is one block of padding (16 x 0x10), encrypted under an all-'k' key.
    auto cipher = PayloadCipher::Create(std::string(32, 'k'));
    ASSERT_TRUE(cipher);
    auto b64 = cipher->Encrypt("");
    EXPECT_EQ(b64.size(), 24u);
    EXPECT_EQ(b64, ReferenceEncrypt(std::string(32, 'k'), ""));
}

TEST(PayloadCipher, RefusesKeysThatAreNot32Bytes) {
    for (std::string key : {std::string(), std::string(31, 'a'), std::string(33, 'a'), std::string(16, 'a')})
        EXPECT_FALSE(PayloadCipher::Create(key)) << key.size();
}

TEST(PayloadCipher, RejectsWhatDoesNotDecrypt) {
    auto cipher = PayloadCipher::Create(kKey);
    auto other = PayloadCipher::Create(std::string(32, 'x'));
    ASSERT_TRUE(cipher && other);
    std::string good = cipher->Encrypt("{\"a\":1}");
    const std::string cases[] = {
        "",                               // nothing
        "not base64!",                    // foreign characters
        good.substr(0, good.size() - 1),  // cut short
        Base64::Encode("0123456789"),     // not a whole block
    };
    for (const auto& c : cases) EXPECT_FALSE(cipher->Decrypt(c)) << c;
    // A message made with another key fails on its padding (or, rarely, yields garbage that
    // is no JSON); it never yields the original text.
    auto wrong = other->Decrypt(good);
    if (wrong) {
        EXPECT_NE(*wrong, "{\"a\":1}");
    }
}

TEST(Base64, RoundTripsAndRejectsNonCanonicalText) {
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = Base64::Encode(s);
        auto dec = Base64::Decode(enc);
        ASSERT_TRUE(dec) << s;
        EXPECT_EQ(*dec, s);
    }
    EXPECT_EQ(Base64::Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64::Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64::Encode(std::string("\xff\xfe", 2)), "//4=");
    for (const char* bad : {"Zm9", "Zm=v", "=m9v", "Zm9v\n", "Zm 9", "Zg==Zg=="})
        EXPECT_FALSE(Base64::Decode(bad)) << bad;
}
