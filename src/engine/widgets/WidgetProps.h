/*
 * Typed lookups into a JSON object, in two layers. The functions returning an optional find a
 * member and check its type; the Read overloads build on such checks and assign only on success.
 * The type of the caller's variable picks the overload, so a class can read its properties
 * straight into its fields, with their initial values as defaults.
 */
#pragma once
// Small readers for widget properties in layout JSON. A missing member or a
// member of the wrong type leaves the target unchanged, so layout files only
// name what differs from the defaults.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace pellino::engine::props {

// The result points into j and is valid only while j lives unchanged.
inline const nlohmann::json* Member(const nlohmann::json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

inline std::optional<float> Float(const nlohmann::json& j, const char* key) {
    auto* m = Member(j, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<float>();
}

inline std::optional<int> Int(const nlohmann::json& j, const char* key) {
    auto* m = Member(j, key);
    if (!m || !m->is_number()) return std::nullopt;
    // Fractions are accepted and cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int>(m->get<double>());
}

inline std::optional<std::string> String(const nlohmann::json& j, const char* key) {
    auto* m = Member(j, key);
    if (!m || !m->is_string()) return std::nullopt;
    return m->get<std::string>();
}

inline std::optional<Color> ColorValue(const nlohmann::json& j, const char* key) {
    auto s = String(j, key);
    if (!s) return std::nullopt;
    return Color::FromHex(*s);
}

// [x, y] or {"x":..,"y":..}.
inline std::optional<Vec2> Vec(const nlohmann::json& j, const char* key) {
    auto* m = Member(j, key);
    if (!m) return std::nullopt;
    // Exactly two numbers are required; [1, 2, 3] is refused, not shortened.
    if (m->is_array() && m->size() == 2 && (*m)[0].is_number() && (*m)[1].is_number())
        return Vec2{(*m)[0].get<float>(), (*m)[1].get<float>()};
    if (m->is_object()) {
        auto x = Float(*m, "x");
        auto y = Float(*m, "y");
        // Both parts must be present: {"x": 5} alone gives nothing, so a Vec2 is never half
        // updated.
        if (x && y) return Vec2{*x, *y};
    }
    return std::nullopt;
}

inline void Read(const nlohmann::json& j, const char* key, bool& out) {
    // Only true and false count; 1 or "true" leave the target as it was.
    if (auto* m = Member(j, key); m && m->is_boolean()) out = m->get<bool>();
}
inline void Read(const nlohmann::json& j, const char* key, float& out) {
    if (auto v = Float(j, key)) out = *v;
}
inline void Read(const nlohmann::json& j, const char* key, int& out) {
    if (auto v = Int(j, key)) out = *v;
}
inline void Read(const nlohmann::json& j, const char* key, std::string& out) {
    if (auto v = String(j, key)) out = *v;
}
inline void Read(const nlohmann::json& j, const char* key, Color& out) {
    if (auto v = ColorValue(j, key)) out = *v;
}
inline void Read(const nlohmann::json& j, const char* key, Vec2& out) {
    if (auto v = Vec(j, key)) out = *v;
}

// Index of `text` in `names` (exact match), for enum-valued properties.
inline std::optional<int> Choice(const nlohmann::json& j, const char* key, const std::vector<std::string>& names) {
    auto s = String(j, key);
    if (!s) return std::nullopt;
    // Returns the position in the list, so the order of names must match the numbering the caller
    // gives its enum. If a name is listed twice, the first wins.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == *s) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace pellino::engine::props
