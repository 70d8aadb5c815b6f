/*
 * Decides whether bytes have the structure of a PNG or JPEG picture by walking their chunks or
 * segments, without decoding any pixels. CheckPicture tries the PNG walk first and the JPEG walk
 * when that yields nothing. Both walks take the dimensions from the header they pass and judge
 * them against the limit only at the point where they would succeed. HtmlEscape is independent of
 * the picture checks and serves the code that builds pages.
 */
#include "pages/PictureCheck.h"

#include <array>
#include <cstdint>

namespace pellino::server {

namespace {
// Reads big-endian without a bounds check, so the caller must have made sure of four bytes at this
// position. The cast through uint8_t keeps a negative char from spreading its sign bits: 00 00 01
// 00 gives 256.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t Be16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

std::uint32_t Crc32(std::string_view data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : data) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<PictureInfo> CheckPng(std::string_view b, int maxSide) {
    static constexpr std::string_view sig("\x89PNG\r\n\x1a\n", 8);
    if (b.substr(0, 8) != sig) return std::nullopt;
    std::size_t at = 8;
    PictureInfo info{"png", 0, 0};
    bool first = true, data = false;
    // Twelve bytes is the smallest chunk: length, type and checksum around no data.
    while (at + 12 <= b.size()) {
        std::uint32_t len = Be32(b, at);
        // Compared by subtraction, so a huge length cannot wrap the sum; the loop condition keeps
        // the right side from going below zero.
        if (len > b.size() - at - 12) return std::nullopt;
        std::string_view type = b.substr(at + 4, 4);
        // The checksum covers the type and the data but not the length field.
        if (Crc32(b.substr(at + 4, 4 + len)) != Be32(b, at + 8 + len)) return std::nullopt;
        if (first) {
            if (type != "IHDR" || len != 13) return std::nullopt;
            // A size of 2^31 or more turns negative here and is refused by the test at IEND.
            info.Width = static_cast<int>(Be32(b, at + 8));
            info.Height = static_cast<int>(Be32(b, at + 12));
            first = false;
        } else if (type == "IDAT") {
            data = true;
        } else if (type == "IEND") {
            // Success is possible only here, so a file cut off before IEND, or one without image
            // data, gives nothing.
            if (!data || info.Width <= 0 || info.Height <= 0 || info.Width > maxSide || info.Height > maxSide) return std::nullopt;
            return info;
        }
        at += 12 + len;
    }
    return std::nullopt;
}

std::optional<PictureInfo> CheckJpeg(std::string_view b, int maxSide) {
    if (b.size() < 4 || std::uint8_t(b[0]) != 0xFF || std::uint8_t(b[1]) != 0xD8) return std::nullopt;
    if (std::uint8_t(b[b.size() - 2]) != 0xFF || std::uint8_t(b[b.size() - 1]) != 0xD9) return std::nullopt;
    std::size_t at = 2;
    PictureInfo info{"jpg", 0, 0};
    while (at + 4 <= b.size()) {
        if (std::uint8_t(b[at]) != 0xFF) return std::nullopt;
        std::uint8_t marker = std::uint8_t(b[at + 1]);
        // A marker may be preceded by extra FF fill bytes; step over one and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker. With len 16 at offset 2, the
        // next marker is at 20.
        std::uint16_t len = Be16(b, at + 2);
        if (len < 2 || at + 2 + len > b.size()) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning), which carry no dimensions.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (len < 8) return std::nullopt;
            // After the length come one precision byte, then the height, then the width.
            info.Height = Be16(b, at + 5);
            info.Width = Be16(b, at + 7);
        }
        if (marker == 0xDA) {  // start of scan: entropy-coded data follows up to the end marker
            // A scan with no frame header before it still has zero dimensions and is refused here.
            if (info.Width <= 0 || info.Height <= 0 || info.Width > maxSide || info.Height > maxSide) return std::nullopt;
            return info;
        }
        at += 2 + len;
    }
    return std::nullopt;
}
}  // namespace

std::optional<PictureInfo> CheckPicture(std::string_view bytes, int maxSide) {
    if (auto png = CheckPng(bytes, maxSide)) return png;
    return CheckJpeg(bytes, maxSide);
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace pellino::server
