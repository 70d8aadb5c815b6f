#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/Enums.h"

namespace pellino::app {

// A string field that may be null; null and "" are different values all the way to the wire.
using NullableString = std::optional<std::string>;
using Json = nlohmann::ordered_json;

// How a record is written. Shared: the JSON of the wire and the preferences (enum members by
// name, null as null). Engine: the engine serializer used inside the room options (enum members
// as numbers, null strings as "").
enum class JsonMode { Shared, Engine };

// A string-to-string map that keeps its insertion order (written as a JSON object in that order).
// Values may be null.
struct StringMap {
    std::vector<std::pair<std::string, NullableString>> Items;

    StringMap() = default;
    StringMap(std::initializer_list<std::pair<std::string, NullableString>> items) : Items(items) {}

    // Replaces the value of an existing key in place, or appends the key.
    void Set(std::string_view key, NullableString value) {
        for (auto& [k, v] : Items)
            if (k == key) {
                v = std::move(value);
                return;
            }
        Items.emplace_back(std::string(key), std::move(value));
    }
    // The value of a key; nullptr when the key is absent (a present key may hold null).
    const NullableString* Find(std::string_view key) const {
        for (const auto& [k, v] : Items)
            if (k == key) return &v;
        return nullptr;
    }
    bool operator==(const StringMap&) const = default;
};

// Any JSON value kept as its compact text and written verbatim: the body of an envelope, whose
// record the receiver picks by the envelope's method. A default value is the literal null.
struct RawJson {
    std::string Text = "null";

    bool IsNull() const { return Text == "null"; }
    bool operator==(const RawJson&) const = default;
};

// One field of a record: its name on the wire and the member it maps to.
template <class T, class M>
struct Field {
    std::string_view name;
    M T::*member;
};

template <class T, class M>
constexpr Field<T, M> MakeField(std::string_view name, M T::*member) {
    return {name, member};
}

// A record lists its fields once, in declaration order:
//   static constexpr auto Fields() { return std::make_tuple(PELLINO_FIELD(LoginReqModel, MobNo), ...); }
// Both writers and the reader walk that list.
#define PELLINO_FIELD(Type, name) ::pellino::app::MakeField(#name, &Type::name)

template <class T>
concept Record = requires { T::Fields(); };

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- writing ----
// The writers append straight to a string (no intermediate tree): envelopes are written for every
// message, so this is on the hot path of the connection.

namespace detail {

// Appends a JSON string literal. Control characters are escaped; text that is not valid UTF-8 has
// each broken byte replaced by U+FFFD rather than failing the write.
struct PlainTable {
    bool v[256] = {};
    constexpr PlainTable() {
        for (int c = 0x20; c < 0x80; ++c) v[c] = c != '"' && c != '\\';
    }
    constexpr bool operator[](unsigned char c) const { return v[c]; }
};
inline constexpr PlainTable kPlain{};

inline void AppendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Copy the longest run that needs no attention in one go.
        std::size_t run = i;
        while (run < n && kPlain[static_cast<unsigned char>(s[run])]) ++run;
        out.append(s.data() + i, run - i);
        i = run;
        if (i >= n) break;
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    out.append("\\u00");
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
            }
            ++i;
            continue;
        }
        // A multi-byte UTF-8 sequence: check it fully (no overlongs, no surrogates, <= U+10FFFF).
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (ok) {
            out.append(s.data() + i, len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    out.push_back('"');
}

template <class I>
void AppendInteger(std::string& out, I v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(end - buf));
}

// Numbers in invariant form with the shortest digits that read back to the same value. Whole
// numbers keep a ".0" so that a floating field reads as one; large and tiny magnitudes use an
// exponent. Non-finite values have no JSON form and are written as null.
template <class F>
void AppendFloating(std::string& out, F v) {
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    // Whole numbers below 10^15 (most amounts and balances) need no digit search.
    if (v == std::trunc(v) && std::fabs(v) < static_cast<F>(1e15)) {
        if (v == 0 && std::signbit(v)) out.push_back('-');
        AppendInteger(out, static_cast<long long>(v));
        out.append(".0");
        return;
    }
    char sci[40];
    auto [end, ec] = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    std::string_view text(sci, static_cast<std::size_t>(end - sci));
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    auto e = text.find('e');
    char digitBuf[40];
    int k = 0;
    for (char ch : text.substr(0, e))
        if (ch != '.') digitBuf[k++] = ch;
    std::string_view digits(digitBuf, static_cast<std::size_t>(k));
    int exp10 = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp10);
    if (negative) out.push_back('-');
    // The value is 0.d1d2d3... times 10^n.
    const int n = exp10 + 1;
    if (k <= n && n <= 15) {
        out.append(digits);
        out.append(static_cast<std::size_t>(n - k), '0');
        out.append(".0");
    } else if (0 < n && n <= 15) {
        out.append(digits.substr(0, static_cast<std::size_t>(n)));
        out.push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(n)));
    } else if (-4 < n && n <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits);
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        out.push_back('e');
        int x = n - 1;
        out.push_back(x < 0 ? '-' : '+');
        if (x < 0) x = -x;
        if (x < 10) out.push_back('0');
        AppendInteger(out, x);
    }
}

}  // namespace detail

template <class V>
void AppendJson(std::string& out, const V& v, JsonMode mode);

template <Record T>
void AppendRecordJson(std::string& out, const T& record, JsonMode mode) {
    out.push_back('{');
    bool first = true;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    // Field names are plain identifiers: nothing in them needs escaping.
                    out.append(first ? "\"" : ",\"");
                    first = false;
                    out.append(f.name);
                    out.append("\":");
                    AppendJson(out, record.*(f.member), mode);
                }(),
                ...);
        },
        T::Fields());
    out.push_back('}');
}

template <class V>
void AppendJson(std::string& out, const V& v, JsonMode mode) {
    if constexpr (Record<V>) {
        AppendRecordJson(out, v, mode);
    } else if constexpr (std::is_same_v<V, NullableString>) {
        if (v) detail::AppendJsonString(out, *v);
        else out.append(mode == JsonMode::Engine ? "\"\"" : "null");
    } else if constexpr (IsOptional<V>::value) {
        if (v) AppendJson(out, *v, mode);
        else out.append("null");
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        detail::AppendJsonString(out, v);
    } else if constexpr (std::is_same_v<V, bool>) {
        out.append(v ? "true" : "false");
    } else if constexpr (ReflectedEnum<V>) {
        auto name = EnumName(v);
        if (mode == JsonMode::Engine || !name) detail::AppendInteger(out, EnumValue(v));
        else detail::AppendJsonString(out, *name);
    } else if constexpr (std::is_floating_point_v<V>) {
        detail::AppendFloating(out, v);
    } else if constexpr (std::is_integral_v<V>) {
        detail::AppendInteger(out, v);
    } else if constexpr (IsVector<V>::value) {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v) {
            if (!first) out.push_back(',');
            first = false;
            AppendJson(out, item, mode);
        }
        out.push_back(']');
    } else if constexpr (std::is_same_v<V, StringMap>) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, value] : v.Items) {
            if (!first) out.push_back(',');
            first = false;
            detail::AppendJsonString(out, key);
            out.push_back(':');
            AppendJson(out, value, mode);
        }
        out.push_back('}');
    } else if constexpr (std::is_same_v<V, RawJson>) {
        out.append(v.Text.empty() ? std::string_view("null") : std::string_view(v.Text));
    } else if constexpr (std::is_same_v<V, Json>) {
        out.append(v.dump(-1, ' ', false, Json::error_handler_t::replace));
    } else {
        static_assert(sizeof(V) == 0, "field type has no JSON form");
    }
}

// Compact JSON text of a value.
template <class V>
std::string ToJson(const V& v, JsonMode mode = JsonMode::Shared) {
    std::string out;
    out.reserve(256);
    AppendJson(out, v, mode);
    return out;
}

// Compact JSON text; text that is not valid UTF-8 is replaced rather than failing the write.
inline std::string DumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The value as a JSON tree (for callers that inspect or merge members).
template <class V>
Json ToJsonValue(const V& v, JsonMode mode = JsonMode::Shared) {
    return Json::parse(ToJson(v, mode));
}

// A record's JSON as a verbatim body.
template <class V>
RawJson ToRawJson(const V& v, JsonMode mode = JsonMode::Shared) {
    return RawJson{ToJson(v, mode)};
}

// ---- reading ----
// Readers match members by name, ignore unknown ones and keep the field's current (default)
// value for missing members and for values of an unusable type.

template <class V>
bool FromJsonValue(const Json& j, V& out);

template <Record T>
bool RecordFromJson(const Json& j, T& record) {
    if (!j.is_object()) return false;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    auto it = j.find(std::string(f.name));
                    if (it != j.end()) FromJsonValue(*it, record.*(f.member));
                }(),
                ...);
        },
        T::Fields());
    return true;
}

namespace detail {
inline std::optional<double> NumberFromJson(const Json& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_string()) {
        // Numbers sent as text ("250.5") are common in server replies.
        const auto& s = j.get_ref<const std::string&>();
        if (s.empty()) return std::nullopt;
        double d = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(d)) return d;
    }
    return std::nullopt;
}
}  // namespace detail

template <class V>
bool FromJsonValue(const Json& j, V& out) {
    if constexpr (Record<V>) {
        return RecordFromJson(j, out);
    } else if constexpr (std::is_same_v<V, NullableString>) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (j.is_string()) {
            out = j.get<std::string>();
            return true;
        }
        if (j.is_number()) {
            out = DumpJson(j);
            return true;
        }
        return false;
    } else if constexpr (IsOptional<V>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename V::value_type inner{};
        if (!FromJsonValue(j, inner)) return false;
        out = std::move(inner);
        return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (j.is_string()) {
            out = j.get<std::string>();
            return true;
        }
        if (j.is_number()) {
            out = DumpJson(j);
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<V, bool>) {
        if (j.is_boolean()) {
            out = j.get<bool>();
            return true;
        }
        if (j.is_number_integer()) {
            out = j.get<long long>() != 0;
            return true;
        }
        if (j.is_string()) {
            if (detail::EqualsIgnoreCase(j.get_ref<const std::string&>(), "true")) return out = true, true;
            if (detail::EqualsIgnoreCase(j.get_ref<const std::string&>(), "false")) return out = false, true;
        }
        return false;
    } else if constexpr (ReflectedEnum<V>) {
        std::optional<V> e;
        if (j.is_string()) e = EnumFromName<V>(j.get_ref<const std::string&>());
        else if (j.is_number_integer()) e = EnumFromInt<V>(j.get<long long>());
        if (!e) return false;
        out = *e;
        return true;
    } else if constexpr (std::is_floating_point_v<V>) {
        auto d = detail::NumberFromJson(j);
        if (!d) return false;
        out = static_cast<V>(*d);
        return true;
    } else if constexpr (std::is_integral_v<V>) {
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                auto u = j.get<unsigned long long>();
                if (u > static_cast<unsigned long long>(std::numeric_limits<V>::max())) return false;
                out = static_cast<V>(u);
                return true;
            }
            auto i = j.get<long long>();
            if (i < static_cast<long long>(std::numeric_limits<V>::min()) ||
                i > static_cast<long long>(std::numeric_limits<V>::max()))
                return false;
            out = static_cast<V>(i);
            return true;
        }
        if (j.is_string()) {
            // Digits are read exactly: through a double, 9223372036854775808 would round to a value
            // that passes the range check and then does not fit.
            const auto& text = j.get_ref<const std::string&>();
            V exact{};
            const char* begin = text.data();
            const char* end = text.data() + text.size();
            if (begin != end && *begin == '+') ++begin;
            auto [ptr, ec] = std::from_chars(begin, end, exact);
            if (ptr == end && begin != end) {
                if (ec != std::errc()) return false;  // out of range
                out = exact;
                return true;
            }
        }
        auto d = detail::NumberFromJson(j);
        // Whole numbers only; 2.5 seats is no value of an int field. The bounds are powers of two,
        // exact as doubles, and the upper one is excluded.
        const double upper = std::ldexp(1.0, std::numeric_limits<V>::digits);
        const double lower = std::is_signed_v<V> ? -upper : 0.0;
        if (!d || std::trunc(*d) != *d || *d < lower || *d >= upper) return false;
        out = static_cast<V>(*d);
        return true;
    } else if constexpr (IsVector<V>::value) {
        if (!j.is_array()) return false;
        V items;
        for (const auto& e : j) {
            typename V::value_type item{};
            if (FromJsonValue(e, item)) items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    } else if constexpr (std::is_same_v<V, StringMap>) {
        if (!j.is_object()) return false;
        StringMap map;
        for (auto it = j.begin(); it != j.end(); ++it) {
            NullableString value;
            if (FromJsonValue(it.value(), value)) map.Set(it.key(), std::move(value));
            else if (it.value().is_boolean()) map.Set(it.key(), it.value().get<bool>() ? "True" : "False");
            else map.Set(it.key(), DumpJson(it.value()));  // nested objects kept as their text
        }
        out = std::move(map);
        return true;
    } else if constexpr (std::is_same_v<V, RawJson>) {
        out.Text = DumpJson(j);
        return true;
    } else if constexpr (std::is_same_v<V, Json>) {
        out = j;
        return true;
    } else {
        static_assert(sizeof(V) == 0, "field type has no JSON form");
    }
}

// Parses JSON text. Nothing for text that is not JSON (or is the literal null).
inline std::optional<Json> ParseJson(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || j.is_null()) return std::nullopt;
    return j;
}

// A record from JSON text; nothing for blank text, the literal null, or text that is not a JSON object.
template <Record T>
std::optional<T> ParseRecord(std::string_view text) {
    auto j = ParseJson(text);
    if (!j || !j->is_object()) return std::nullopt;
    T record{};
    RecordFromJson(*j, record);
    return record;
}

// A list of records (or plain values) from a JSON array; nothing for blank text, null or text
// that is not an array.
template <class T>
std::optional<std::vector<T>> ParseRecordList(std::string_view text) {
    auto j = ParseJson(text);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<T> items;
    FromJsonValue(*j, items);
    return items;
}

// A record from a verbatim body; nothing when the body is null or no object.
template <Record T>
std::optional<T> ParseRecord(const RawJson& body) {
    return ParseRecord<T>(std::string_view(body.Text));
}

}  // namespace pellino::app
