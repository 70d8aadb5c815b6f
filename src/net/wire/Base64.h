#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellino::net {

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
struct Base64 {
    static std::string Encode(std::string_view bytes);
    // Appends the encoding of bytes to out.
    static void EncodeTo(std::string& out, const unsigned char* bytes, std::size_t size);
    // Nothing for text that is not canonical padded Base64 (wrong length, foreign characters,
    // misplaced padding).
    static std::optional<std::string> Decode(std::string_view text);
};

}  // namespace pellino::net
