#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellino::platform {

using Bytes = std::vector<std::uint8_t>;

// Small wrappers over OpenSSL that the rest of the platform layer shares.
class Crypto {
public:
    // Bytes from the operating system's CSPRNG; empty on failure (never a weak fallback).
    static Bytes RandomBytes(std::size_t count);
    // HMAC-SHA256 of data under key.
    static Bytes HmacSha256(std::string_view key, std::string_view data);
    static std::string ToHex(const Bytes& bytes);
    static std::string Base64Encode(const Bytes& bytes);
    static std::string Base64Encode(std::string_view bytes);
    // Nothing for text that is not canonical Base64.
    static std::optional<Bytes> Base64Decode(std::string_view text);
};

}  // namespace pellino::platform
