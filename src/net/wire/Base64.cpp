/*
 * Converts bytes to padded Base64 text and back. Encoding packs three bytes into a 24-bit number
 * and cuts it into four 6-bit alphabet positions; decoding reverses this through a table built at
 * compile time from the same alphabet.
 */
#include "net/wire/Base64.h"

#include <array>
#include <cstdint>

namespace pellino::net {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
    std::array<std::int8_t, 256> t{};
    // Minus one marks characters outside the alphabet; zero cannot, as it is the value of 'A'. The
    // '=' sign is also minus one, so Decode handles it before the lookup.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto kDecode = MakeDecodeTable();
}  // namespace

void Base64::EncodeTo(std::string& out, const unsigned char* in, std::size_t size) {
    const std::size_t start = out.size();
    // Every started group of three takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8. The
    // write pointer is taken after the resize, which may move the buffer.
    out.resize(start + (size + 2) / 3 * 4);
    char* p = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    // One byte fills two characters: 0x4D gives positions 19 and 16, so "TQ==".
    if (size - i == 1) {
        std::uint32_t v = std::uint32_t(in[i]) << 16;
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (size - i == 2) {
        // Two bytes fill three characters: 0x4D 0x61 gives "TWE=".
        std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8);
        *p++ = kAlphabet[(v >> 18) & 63];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = '=';
    }
}

std::string Base64::Encode(std::string_view bytes) {
    std::string out;
    EncodeTo(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

std::optional<std::string> Base64::Decode(std::string_view text) {
    // Empty text passes this check and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=') {
                // Padding only at the very end.
                if (!last || k < 4 - pad) return std::nullopt;
                // A padding sign counts as six zero bits, which keeps the real bits in place:
                // "TQ==" becomes 0x4D0000. The byte 0x4D is kept, and the two filler bytes are
                // dropped below.
                v <<= 6;
                continue;
            }
            auto d = kDecode[static_cast<unsigned char>(c)];
            if (d < 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<char>((v >> 16) & 0xFF));
        if (!(last && pad >= 2)) out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (!(last && pad >= 1)) out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}

}  // namespace pellino::net
