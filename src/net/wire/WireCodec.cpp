/*
 * Turns encrypted hub arguments back into text or string maps. Each step feeds the next: decrypt,
 * check the UTF-8, parse, convert. The first failure ends the chain with nullopt, so callers
 * cannot tell which step failed.
 */
#include "net/wire/WireCodec.h"

namespace pellino::net {

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // C0 and C1 could only begin overlong forms, so two-byte sequences need no range check
        // later.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07;
        else
            return false;
        // Must precede the loop, which reads up to len - 1 bytes ahead.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses overlong forms and surrogates.
        if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += len;
    }
    return true;
}

std::optional<std::string> DecryptPayload(PayloadCipher& cipher, std::string_view argument) {
    auto plain = cipher.Decrypt(argument);
    if (!plain || !IsValidUtf8(*plain)) return std::nullopt;
    return plain;
}

std::optional<app::StringMap> DecodeMapPayload(PayloadCipher& cipher, std::string_view argument) {
    auto text = DecryptPayload(cipher, argument);
    if (!text) return std::nullopt;
    auto j = app::ParseJson(*text);
    // An array or a bare number is valid JSON but no map.
    if (!j || !j->is_object()) return std::nullopt;
    app::StringMap map;
    if (!app::FromJsonValue(*j, map)) return std::nullopt;
    return map;
}

}  // namespace pellino::net
