/*
 * Seals and opens small values with AES-256-GCM under a key held in memory. LoadOrCreate gets the
 * key through SecretFile and passes it to FromKey, which checks its length. Seal and Open share
 * the layout nonce, ciphertext, tag, and both need the same associated data. Failures yield an
 * empty result, null or nullopt.
 */
#include "platform/crypto/SecretBox.h"

#include "platform/crypto/SecretFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <memory>

namespace pellino::platform {
namespace {

// Frees the cipher context on each early return in Seal and Open.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

}  // namespace

std::unique_ptr<SecretBox> SecretBox::LoadOrCreate(const std::string& keyFilePath, std::string* error) {
    auto result = SecretFile::ReadOrCreate(keyFilePath, KeySize, [] { return Crypto::RandomBytes(KeySize); });
    if (!result.value) {
        // The reason goes to the caller if it asked for it, otherwise to the log, not to both.
        if (error) *error = result.error;
        else spdlog::error("SecretBox::{}", result.error);
        return nullptr;
    }
    auto box = FromKey(*result.value);
    // The box keeps its own copy of the key, so this one is wiped at once.
    OPENSSL_cleanse(result.value->data(), result.value->size());
    return box;
}

std::unique_ptr<SecretBox> SecretBox::FromKey(const Bytes& key) {
    if (key.size() != KeySize) return nullptr;
    return std::make_unique<SecretBox>(Token{}, key);
}

SecretBox::SecretBox(Token, const Bytes& key) : key_(key) {}

SecretBox::~SecretBox() { OPENSSL_cleanse(key_.data(), key_.size()); }

Bytes SecretBox::Seal(std::string_view plain, std::string_view associated) const {
    // A fresh nonce for each call, because GCM loses its protection when a nonce repeats under one
    // key. Equal texts thus seal to different bytes.
    Bytes nonce = Crypto::RandomBytes(NonceSize);
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (nonce.size() != NonceSize || !ctx) return {};
    Bytes out(NonceSize + plain.size() + TagSize);
    std::memcpy(out.data(), nonce.data(), NonceSize);
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), nonce.data()) != 1) return {};
    // A null output buffer marks the input as associated data, which has to go in before the text.
    if (!associated.empty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return {};
    if (EVP_EncryptUpdate(ctx.get(), out.data() + NonceSize, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return {};
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceSize + total, &len) != 1) return {};
    total += len;
    // The tag exists only after the final step.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out.data() + NonceSize + total) != 1) return {};
    out.resize(NonceSize + static_cast<std::size_t>(total) + TagSize);
    return out;
}

std::optional<std::string> SecretBox::Open(const Bytes& sealed, std::string_view associated) const {
    // 28 bytes is the smallest sealed value, that of an empty text; 31 bytes hold 3 of ciphertext.
    // The check also keeps the subtraction below from wrapping.
    if (sealed.size() < NonceSize + TagSize) return std::nullopt;
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::size_t cipherLen = sealed.size() - NonceSize - TagSize;
    std::string plain(cipherLen, '\0');
    int len = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key_.data(), sealed.data()) != 1) return std::nullopt;
    if (!associated.empty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                          static_cast<int>(associated.size())) != 1)
        return std::nullopt;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, sealed.data() + NonceSize,
                          static_cast<int>(cipherLen)) != 1)
        return std::nullopt;
    // Copied because the control call takes a pointer to non-const data.
    Bytes tag(sealed.end() - TagSize, sealed.end());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1) return std::nullopt;
    int tail = 0;
    // The tag is compared here. Until then the decrypted bytes are unproven, so on a mismatch they
    // are wiped and not returned.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(len + tail));
    return plain;
}

}  // namespace pellino::platform
