#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Enums.h"
#include "app/models/Serialization.h"
#include "engine/Math.h"

namespace pellino::app {

// Text helpers shared by every screen. Lengths count characters (Unicode code points), never
// bytes, so names in Devanagari are cut between letters.
class Extensions {
public:
    // True for null, empty or white-space-only text.
    static bool IsNullOrEmpty(std::string_view text);
    static bool IsNullOrEmpty(const std::string& text) { return IsNullOrEmpty(std::string_view(text)); }
    static bool IsNullOrEmpty(const NullableString& text) { return !text || IsNullOrEmpty(std::string_view(*text)); }
    static bool IsNullOrEmpty(const char* text) { return !text || IsNullOrEmpty(std::string_view(text)); }
    static std::string Trim(std::string_view text);

    // At most two decimals ("0.##"). With conversion: from 1,000,000,000 divided by a billion with
    // "B", from 1,000,000 by a million with "M", from 10,000 by a thousand with "K", and from 1,000
    // with "K" only when charOnThousand is set.
    static std::string ToNumberFormat(double value, bool convertToChar = false, bool charOnThousand = false);
    static std::string ToNumberFormat(std::int64_t value, bool convertToChar = false, bool charOnThousand = false) {
        return ToNumberFormat(static_cast<double>(value), convertToChar, charOnThousand);
    }
    static std::string ToNumberFormat(int value, bool convertToChar = false, bool charOnThousand = false) {
        return ToNumberFormat(static_cast<double>(value), convertToChar, charOnThousand);
    }
    static std::string ToNumberFormat(float value, bool convertToChar = false, bool charOnThousand = false) {
        return ToNumberFormat(static_cast<double>(value), convertToChar, charOnThousand);
    }
    // Text that is no number comes back unchanged.
    static std::string ToNumberFormat(std::string_view text, bool convertToChar = false, bool charOnThousand = false);
    static std::string ToNumberFormat(const char* text, bool convertToChar = false, bool charOnThousand = false) {
        return ToNumberFormat(std::string_view(text ? text : ""), convertToChar, charOnThousand);
    }
    // Parses a decimal number written in invariant form ("250.5"); nothing for other text.
    static std::optional<double> ParseNumber(std::string_view text);

    // 1..10 as "One".."Ten"; other numbers as digits.
    static std::string ToWord(int number);
    // The trimmed text when shorter than length, else its first length characters and "...".
    static std::string ToShortner(std::string_view text, int length);
    // A name plate's text: the name as it is when it has at most length characters, else
    // ToShortner(name, length).
    static std::string FitName(std::string_view name, int length);
    // A picture name of at most six characters ("1".."8", "comp_1") names a built-in avatar;
    // anything longer is an address.
    static bool IsBuiltInPictureName(std::string_view name);

    // Rich-text tags understood by the engine's text widget.
    static std::string ColorCode(Colors color);  // "red", or "#DEAD2D" for the bold members
    static std::string Colored(std::string_view text, Colors color);
    static std::string Colored(std::string_view text, std::string_view code);
    static std::string Sized(std::string_view text, int size);
    static std::string Bold(std::string_view text);
    static std::string Italics(std::string_view text);
    // The colour that Colored would name (for tinting an image).
    static engine::Color ToColor(Colors color);
    // Red for an amount text that contains "-", green otherwise.
    static engine::Color ToColor(std::string_view amountText);
    // "#RRGGBB" or "#RRGGBBAA"; nothing for other text.
    static std::optional<engine::Color> ParseHexColor(std::string_view hex);

    template <ReflectedEnum E>
    static std::optional<E> ToEnum(std::string_view name) {
        return EnumFromName<E>(name);
    }
    template <ReflectedEnum E>
    static std::optional<E> ToEnum(int value) {
        return EnumFromInt<E>(value);
    }

    // Every c replaced by a space.
    static std::string ToRemoveChar(std::string_view text, char c);
    // Every occurrence of from replaced by to.
    static std::string ToReplace(std::string_view text, std::string_view from, std::string_view to);

    // Characters (code points) of UTF-8 text; invalid bytes count one each.
    static std::size_t CharCount(std::string_view text);
    // Decodes one UTF-8 sequence at i, returns its code point and advances i;
    // invalid bytes are taken one at a time as U+FFFD.
    static char32_t NextCodePoint(std::string_view text, std::size_t& i);
};

}  // namespace pellino::app
