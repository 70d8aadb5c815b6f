/*
 * Formats and parses the text that screens show: numbers, shortened names, rich-text tags and
 * colours. Anything that counts, trims or cuts text walks it through NextCodePoint, which moves a
 * byte offset forward by one whole character, so cuts fall between characters. Colours go through
 * one table, which supplies both the tag codes and the engine colours. The functions keep no state
 * between calls.
 */
#include "app/Extensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pellino::app {
namespace {


// Takes the Unicode blanks as well as the ASCII ones, so a name made only of no-break spaces
// (U+00A0) counts as empty.
bool IsWhiteSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// "{0:0.##}": rounded half away from zero to two decimals, trailing zeros dropped.
std::string TwoDecimals(double value) {
    // Only NaN differs from itself, which is what the first test relies on.
    if (!std::isfinite(value)) return value != value ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
    double hundredths = std::round(value * 100.0);
    // A small negative such as -0.001 rounds to -0, which equals 0; without this line it would
    // print as "-0".
    if (hundredths == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", hundredths / 100.0);
    std::string s(buf);
    // Zeros are dropped only when there is a decimal point, and the loop stops at it: "2.50"
    // becomes "2.5", and "100.00" becomes "100." and then "100".
    if (auto dot = s.find('.'); dot != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

struct NamedColor {
    Colors color;
    std::string_view code;
};

// Names the text widget knows, and the fixed codes of the bold members. The bold codes are
// opaque: a "#RRGGBB00" code would draw invisible text.
constexpr std::array<NamedColor, 18> kColorCodes{{
    {Colors::black, "#000000"},     {Colors::blue, "#0000FF"},      {Colors::brown, "#A52A2A"},
    {Colors::cyan, "#00FFFF"},      {Colors::green, "#008000"},     {Colors::grey, "#808080"},
    {Colors::lightblue, "#ADD8E6"}, {Colors::magenta, "#FF00FF"},   {Colors::orange, "#FFA500"},
    {Colors::purple, "#800080"},    {Colors::red, "#FF0000"},       {Colors::white, "#FFFFFF"},
    {Colors::yellow, "#FFFF00"},    {Colors::boldYellow, "#DEAD2D"}, {Colors::boldGreen, "#0D7A1F"},
    {Colors::boldRed, "#761313"},   {Colors::boldBlue, "#004385"},  {Colors::hintgreen, "#1E7B00"},
}};

// A value outside the table gives white, so callers always get a code that ParseHexColor accepts.
std::string_view HexOf(Colors c) {
    for (const auto& n : kColorCodes)
        if (n.color == c) return n.code;
    return "#FFFFFF";
}

// Picks the members that ColorCode writes as a hex code instead of by name; hintgreen belongs here
// too.
bool IsBoldMember(Colors c) {
    return c == Colors::boldYellow || c == Colors::boldGreen || c == Colors::boldRed || c == Colors::boldBlue ||
           c == Colors::hintgreen;
}

}  // namespace

bool Extensions::IsNullOrEmpty(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!IsWhiteSpace(NextCodePoint(text, i))) return false;
    return true;
}

// One forward pass: start is fixed at the first non-blank and end moves past each later one, so
// inner blanks stay. For " a b " start is 1 and end is 4, which gives "a b".
std::string Extensions::Trim(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        if (!IsWhiteSpace(NextCodePoint(text, i))) {
            if (!seen) start = at;
            seen = true;
            end = i;
        }
    }
    return seen ? std::string(text.substr(start, end - start)) : std::string();
}

std::size_t Extensions::CharCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) NextCodePoint(text, i);
    return n;
}

// Tests run from the largest unit down, so the first match wins: 2,500,000 gives "2.5M" and 12,500
// gives "12.5K". 1,500 gives "1.5K" with charOnThousand and "1500" without it.
std::string Extensions::ToNumberFormat(double value, bool convertToChar, bool charOnThousand) {
    if (!convertToChar) return TwoDecimals(value);
    if (value >= 1'000'000'000.0) return TwoDecimals(value / 1'000'000'000.0) + "B";
    if (value >= 1'000'000.0) return TwoDecimals(value / 1'000'000.0) + "M";
    if (value >= 10'000.0) return TwoDecimals(value / 1'000.0) + "K";
    if (value >= 1'000.0 && charOnThousand) return TwoDecimals(value / 1'000.0) + "K";
    return TwoDecimals(value);
}

std::optional<double> Extensions::ParseNumber(std::string_view text) {
    std::string s = Trim(text);
    if (s.empty()) return std::nullopt;
    // strtod alone would also accept "inf", "nan" and hexadecimal such as "0x10"; this filter
    // turns them away first.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The whole text must be used up, which rejects "1-2", and an overflow such as "1e999" comes
    // back infinite and is rejected as well.
    if (end != s.c_str() + s.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::string Extensions::ToNumberFormat(std::string_view text, bool convertToChar, bool charOnThousand) {
    auto d = ParseNumber(text);
    if (!d) return std::string(text);
    return ToNumberFormat(*d, convertToChar, charOnThousand);
}

std::string Extensions::ToWord(int number) {
    static constexpr std::array<std::string_view, 10> words{"One", "Two",   "Three", "Four", "Five",
                                                            "Six", "Seven", "Eight", "Nine", "Ten"};
    if (number >= 1 && number <= 10) return std::string(words[static_cast<std::size_t>(number - 1)]);
    return std::to_string(number);
}

std::string Extensions::ToShortner(std::string_view text, int length) {
    std::string trimmed = Trim(text);
    if (length < 0) length = 0;
    // The comparison is strict, so text of exactly length characters also gets the dots: "Rahul"
    // with 5 gives "Rahul...". FitName tests with <= first to avoid that.
    if (CharCount(trimmed) < static_cast<std::size_t>(length)) return trimmed;
    std::size_t i = 0;
    // n counts characters while i is the byte offset they end at, so substr never splits a UTF-8
    // sequence.
    for (int n = 0; n < length && i < trimmed.size(); ++n) NextCodePoint(trimmed, i);
    return trimmed.substr(0, i) + "...";
}

std::string Extensions::FitName(std::string_view name, int length) {
    if (CharCount(name) <= static_cast<std::size_t>(std::max(length, 0))) return std::string(name);
    return ToShortner(name, length);
}

bool Extensions::IsBuiltInPictureName(std::string_view name) { return CharCount(name) <= 6; }

std::string Extensions::ColorCode(Colors color) {
    if (IsBoldMember(color)) return std::string(HexOf(color));
    return EnumToString(color);
}

std::string Extensions::Colored(std::string_view text, Colors color) { return Colored(text, ColorCode(color)); }

std::string Extensions::Colored(std::string_view text, std::string_view code) {
    return "<color=" + std::string(code) + ">" + std::string(text) + "</color>";
}

std::string Extensions::Sized(std::string_view text, int size) {
    return "<size=" + std::to_string(size) + ">" + std::string(text) + "</size>";
}

std::string Extensions::Bold(std::string_view text) { return "<b>" + std::string(text) + "</b>"; }

std::string Extensions::Italics(std::string_view text) { return "<i>" + std::string(text) + "</i>"; }

std::optional<engine::Color> Extensions::ParseHexColor(std::string_view hex) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 1, so a six-digit code gives an opaque colour.
    float parts[4] = {1, 1, 1, 1};
    // Each pair of digits is one channel: "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about
    // 0.5.
    for (std::size_t k = 0; k < hex.size() / 2; ++k) {
        int v = 0;
        for (std::size_t d = 0; d < 2; ++d) {
            char c = hex[k * 2 + d];
            int x = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (x < 0) return std::nullopt;
            v = v * 16 + x;
        }
        parts[k] = static_cast<float>(v) / 255.0f;
    }
    return engine::Color(parts[0], parts[1], parts[2], parts[3]);
}

engine::Color Extensions::ToColor(Colors color) { return ParseHexColor(HexOf(color)).value_or(engine::Color{}); }

engine::Color Extensions::ToColor(std::string_view amountText) {
    return amountText.find('-') != std::string_view::npos ? engine::Color(1, 0, 0, 1) : engine::Color(0, 1, 0, 1);
}

// Works on bytes. An ASCII c is never found inside a multi-byte character, whose bytes are all
// 0x80 or above.
std::string Extensions::ToRemoveChar(std::string_view text, char c) {
    std::string s(text);
    for (auto& ch : s)
        if (ch == c) ch = ' ';
    return s;
}

std::string Extensions::ToReplace(std::string_view text, std::string_view from, std::string_view to) {
    // An empty from would match at pos without moving it, and the loop would never end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos)).append(to);
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again: "aaa" with "aa" to "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Needs i < s.size(). Every path advances i by at least one byte, which is what ends the callers'
// loops.
char32_t Extensions::NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the sequence length; 0 marks a byte that cannot start
    // one.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the payload bits of the first byte; each following byte adds six. E0 A4 95 gives 0,
    // then 0x24, then 0x24 * 64 + 0x15 = 0x915.
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Only the first byte is skipped, so a valid character right after a broken sequence is
        // still decoded.
        if ((c >> 6) != 0x2) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

}  // namespace pellino::app
