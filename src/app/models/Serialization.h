#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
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

template <class V>
Json ToJsonValue(const V& v, JsonMode mode);

template <Record T>
Json RecordToJson(const T& record, JsonMode mode) {
    Json out = Json::object();
    std::apply([&](const auto&... f) { ((out[std::string(f.name)] = ToJsonValue(record.*(f.member), mode)), ...); },
               T::Fields());
    return out;
}

template <class V>
Json ToJsonValue(const V& v, JsonMode mode) {
    if constexpr (Record<V>) {
        return RecordToJson(v, mode);
    } else if constexpr (std::is_same_v<V, NullableString>) {
        if (!v) return mode == JsonMode::Engine ? Json("") : Json(nullptr);
        return Json(*v);
    } else if constexpr (IsOptional<V>::value) {
        if (!v) return Json(nullptr);
        return ToJsonValue(*v, mode);
    } else if constexpr (std::is_same_v<V, std::string>) {
        return Json(v);
    } else if constexpr (std::is_same_v<V, bool>) {
        return Json(v);
    } else if constexpr (ReflectedEnum<V>) {
        if (mode == JsonMode::Engine) return Json(EnumValue(v));
        if (auto name = EnumName(v)) return Json(std::string(*name));
        return Json(EnumValue(v));
    } else if constexpr (std::is_arithmetic_v<V>) {
        return Json(v);
    } else if constexpr (IsVector<V>::value) {
        Json arr = Json::array();
        for (const auto& item : v) arr.push_back(ToJsonValue(item, mode));
        return arr;
    } else if constexpr (std::is_same_v<V, Json>) {
        return v;
    } else {
        static_assert(sizeof(V) == 0, "field type has no JSON form");
    }
}

// Compact JSON text; text that is not valid UTF-8 is replaced rather than failing the write.
inline std::string DumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

template <class V>
std::string ToJson(const V& v, JsonMode mode = JsonMode::Shared) {
    return DumpJson(ToJsonValue(v, mode));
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
        try {
            std::size_t used = 0;
            double d = std::stod(s, &used);
            if (used == s.size() && std::isfinite(d)) return d;
        } catch (...) {
        }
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

// A list of records from a JSON array; nothing for blank text, null or text that is not an array.
template <Record T>
std::optional<std::vector<T>> ParseRecordList(std::string_view text) {
    auto j = ParseJson(text);
    if (!j || !j->is_array()) return std::nullopt;
    std::vector<T> items;
    FromJsonValue(*j, items);
    return items;
}

}  // namespace pellino::app
