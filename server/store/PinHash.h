#pragma once

#include <string>
#include <string_view>

namespace pellino::server {

// Salted slow hashes of PINs (PBKDF2-HMAC-SHA256). The stored text carries its own
// iteration count and salt: "pbkdf2-sha256$ITERATIONS$SALT$HASH" (Base64 parts), so the
// count can be raised later without breaking stored hashes.
class PinHash {
public:
    // A new hash with a fresh 16-byte salt; empty when no random salt could be made.
    static std::string Make(std::string_view pin, int iterations);
    // True when pin matches the stored text; false for any malformed stored text.
    static bool Verify(std::string_view pin, std::string_view stored);
    // SHA-256 of a high-entropy key (login tokens), hex; fast on purpose.
    static std::string FastDigest(std::string_view key);
};

}  // namespace pellino::server
