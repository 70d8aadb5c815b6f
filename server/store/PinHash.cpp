/*
 * Turns a PIN into self-describing text and checks a PIN against such text. Make and Verify share
 * Derive, which yields 32 bytes, or an empty vector that both treat as failure. FastDigest stands
 * apart: one unsalted SHA-256 pass.
 */
#include "store/PinHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <charconv>
#include <vector>

#include "platform/crypto/Crypto.h"

namespace pellino::server {

using platform::Crypto;

namespace {
constexpr std::string_view kScheme = "pbkdf2-sha256";

std::vector<std::uint8_t> Derive(std::string_view pin, const std::vector<std::uint8_t>& salt, int iterations) {
    std::vector<std::uint8_t> out(32);
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), salt.data(), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        return {};
    return out;
}
}  // namespace

std::string PinHash::Make(std::string_view pin, int iterations) {
    if (iterations < 1) return {};
    auto salt = Crypto::RandomBytes(16);
    if (salt.size() != 16) return {};
    auto hash = Derive(pin, salt, iterations);
    if (hash.empty()) return {};
    // Count and salt travel with the hash because Verify has to repeat the same derivation.
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + Crypto::Base64Encode(salt) + "$" +
           Crypto::Base64Encode(hash);
}

bool PinHash::Verify(std::string_view pin, std::string_view stored) {
    // Cuts the text before the next '$' into part and moves stored past it; an empty or absent
    // part fails, so three parts are refused.
    auto next = [&stored](std::string_view& part) {
        auto pos = stored.find('$');
        part = stored.substr(0, pos);
        stored = pos == std::string_view::npos ? std::string_view() : stored.substr(pos + 1);
        return !part.empty();
    };
    std::string_view scheme, iter, saltText, hashText;
    if (!next(scheme) || scheme != kScheme || !next(iter) || !next(saltText) || !next(hashText)) return false;
    int iterations = 0;
    auto [ptr, ec] = std::from_chars(iter.data(), iter.data() + iter.size(), iterations);
    // Parsing must reach the end of the part, so "1000x" is refused, as is a number too large for
    // int.
    if (ec != std::errc() || ptr != iter.data() + iter.size() || iterations < 1) return false;
    auto salt = Crypto::Base64Decode(saltText);
    auto expected = Crypto::Base64Decode(hashText);
    if (!salt || !expected || expected->size() != 32) return false;
    auto actual = Derive(pin, *salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; the size test refuses a failed,
    // empty derivation.
    return actual.size() == expected->size() && CRYPTO_memcmp(actual.data(), expected->data(), actual.size()) == 0;
}

std::string PinHash::FastDigest(std::string_view key) {
    std::vector<std::uint8_t> digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest.data());
    return Crypto::ToHex(digest);
}

}  // namespace pellino::server
