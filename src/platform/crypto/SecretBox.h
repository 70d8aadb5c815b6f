#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/Crypto.h"

namespace pellino::platform {

// Authenticated encryption (AES-256-GCM) of small secret values under one per-install key.
// A sealed value is nonce(12) || ciphertext || tag(16); the associated data binds it to its
// purpose (the preference key), so a value copied to another key does not open.
class SecretBox {
public:
    static constexpr std::size_t KeySize = 32;
    static constexpr std::size_t NonceSize = 12;
    static constexpr std::size_t TagSize = 16;

    // Reads the key file, or creates it with a fresh random key (mode 0600) when it does not exist.
    // Nothing, with the reason in error, when the file is there but cannot be trusted or read
    // (see SecretFile): such a file is left as it is, since a new key would lose every value
    // sealed under the old one.
    static std::unique_ptr<SecretBox> LoadOrCreate(const std::string& keyFilePath, std::string* error = nullptr);
    // A box over a given key (tests, tools). Nothing unless the key has KeySize bytes.
    static std::unique_ptr<SecretBox> FromKey(const Bytes& key);

    Bytes Seal(std::string_view plain, std::string_view associated) const;
    // Nothing when the value was altered, sealed under another key or for another purpose.
    std::optional<std::string> Open(const Bytes& sealed, std::string_view associated) const;

    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

private:
    struct Token {
        explicit Token() = default;
    };

public:
    SecretBox(Token, const Bytes& key);  // through FromKey only

private:
    Bytes key_;
};

}  // namespace pellino::platform
