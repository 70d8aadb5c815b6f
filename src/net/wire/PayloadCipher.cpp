/*
 * Encrypts outgoing message text to Base64 and turns incoming Base64 back into plain text, using
 * OpenSSL. Create prepares one context per direction with the key, and each Encrypt or Decrypt
 * call restarts its context before use. The contexts and the buffer change with every call, so
 * calls on one object must not overlap.
 */
#include "net/wire/PayloadCipher.h"

#include <openssl/evp.h>

#include "net/wire/Base64.h"

namespace pellino::net {

namespace {
constexpr unsigned char kZeroIv[16] = {};
}

void PayloadCipher::CtxDeleter::operator()(evp_cipher_ctx_st* ctx) const {
    EVP_CIPHER_CTX_free(ctx);
}

// The contexts are owned here and only move. A moved-from object holds null contexts and may only
// be assigned to or destroyed.
PayloadCipher::PayloadCipher(Ctx encrypt, Ctx decrypt) : encrypt_(std::move(encrypt)), decrypt_(std::move(decrypt)) {}
PayloadCipher::PayloadCipher(PayloadCipher&&) noexcept = default;
PayloadCipher& PayloadCipher::operator=(PayloadCipher&&) noexcept = default;
PayloadCipher::~PayloadCipher() = default;

std::optional<PayloadCipher> PayloadCipher::Create(std::string_view key) {
    // OpenSSL reads 32 bytes through the bare key pointer without being told a length, so a
    // shorter key must be stopped here.
    if (key.size() != KeySize) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    Ctx enc(EVP_CIPHER_CTX_new());
    Ctx dec(EVP_CIPHER_CTX_new());
    if (!enc || !dec) return std::nullopt;
    // The key schedule is made once; each message only resets the IV.
    if (EVP_EncryptInit_ex(enc.get(), EVP_aes_256_cbc(), nullptr, k, kZeroIv) != 1) return std::nullopt;
    if (EVP_DecryptInit_ex(dec.get(), EVP_aes_256_cbc(), nullptr, k, kZeroIv) != 1) return std::nullopt;
    return PayloadCipher(std::move(enc), std::move(dec));
}

std::string PayloadCipher::Encrypt(std::string_view plain) {
    std::string out;
    // Null arguments keep the cipher and key from Create. The restart is needed because CBC chains
    // each block to the one before, and a message must not depend on the previous one.
    if (EVP_EncryptInit_ex(encrypt_.get(), nullptr, nullptr, nullptr, kZeroIv) != 1) return out;
    // Padding adds 1 to 16 bytes: 5 bytes become 16, and 16 become 32, so 16 extra always suffice.
    buffer_.resize(plain.size() + 16);
    auto* dst = reinterpret_cast<unsigned char*>(buffer_.data());
    int n = 0, tail = 0;
    // A failure returns empty text. Success never does, since even an empty message yields one
    // padded block, 24 characters in Base64.
    if (EVP_EncryptUpdate(encrypt_.get(), dst, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(encrypt_.get(), dst + n, &tail) != 1)
        return out;
    out.reserve((static_cast<std::size_t>(n + tail) + 2) / 3 * 4);
    Base64::EncodeTo(out, dst, static_cast<std::size_t>(n + tail));
    return out;
}

std::optional<std::string> PayloadCipher::Decrypt(std::string_view base64) {
    auto bytes = Base64::Decode(base64);
    if (!bytes || bytes->empty() || bytes->size() % 16 != 0) return std::nullopt;
    if (EVP_DecryptInit_ex(decrypt_.get(), nullptr, nullptr, nullptr, kZeroIv) != 1) return std::nullopt;
    std::string out(bytes->size(), '\0');
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    int n = 0, tail = 0;
    if (EVP_DecryptUpdate(decrypt_.get(), dst, &n, reinterpret_cast<const unsigned char*>(bytes->data()),
                          static_cast<int>(bytes->size())) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(decrypt_.get(), dst + n, &tail) != 1) return std::nullopt;
    // Cuts off the padding. For a 5-byte message in one block, the update step writes nothing and
    // the final step writes 5.
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

}  // namespace pellino::net
