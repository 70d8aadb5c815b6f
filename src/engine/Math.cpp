/*
 * Converts colours between float channels in 0..1 and hex text, two digits per channel, in the
 * order red, green, blue, alpha.
 */
#include "engine/Math.h"

#include <algorithm>
#include <cmath>

namespace pellino::engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamping first keeps the result in 0..255, so it fits two hex digits; 0.5 gives 127.5, which
// rounds to 128.
int ToByte(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Six digits fill only the first three entries, so alpha stays 1.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::ToHex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    auto put = [&out](int byte) {
        out.push_back(kDigits[(byte >> 4) & 0xF]);
        out.push_back(kDigits[byte & 0xF]);
    };
    put(ToByte(r));
    put(ToByte(g));
    put(ToByte(b));
    // Compares the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) is also left out.
    if (ToByte(a) != 255) put(ToByte(a));
    return out;
}

}  // namespace pellino::engine
