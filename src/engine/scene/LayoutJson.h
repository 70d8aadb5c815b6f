/*
 * Turns loosely typed JSON members into typed values. Get finds the member, and the Read overload
 * chosen by the type of out checks its shape and writes only on success, so a caller can preset a
 * default and ignore the result. String tells a missing member from an empty one.
 */
#pragma once
// Small readers for layout-file properties, shared by every widget's
// ReadProperties. Each leaves the target unchanged when the key is missing or
// has the wrong shape, so a widget's defaults stay in its constructor.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Math.h"

namespace pellino::engine::layout {

// The result points into j itself, so it lasts only while j lives and is not changed.
inline const nlohmann::json* Get(const nlohmann::json& j, std::string_view key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

inline bool Read(const nlohmann::json& j, std::string_view key, float& out) {
    const auto* v = Get(j, key);
    if (!v || !v->is_number()) return false;
    out = v->get<float>();
    return true;
}
inline bool Read(const nlohmann::json& j, std::string_view key, int& out) {
    const auto* v = Get(j, key);
    if (!v || !v->is_number()) return false;
    // The fraction is cut off toward zero: 2.9 gives 2 and -2.9 gives -2.
    out = static_cast<int>(v->get<double>());
    return true;
}
inline bool Read(const nlohmann::json& j, std::string_view key, bool& out) {
    const auto* v = Get(j, key);
    if (!v || !v->is_boolean()) return false;
    out = v->get<bool>();
    return true;
}
inline bool Read(const nlohmann::json& j, std::string_view key, std::string& out) {
    const auto* v = Get(j, key);
    if (!v || !v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}
// [x, y]
inline bool Read(const nlohmann::json& j, std::string_view key, Vec2& out) {
    const auto* v = Get(j, key);
    // The size is checked before the elements are touched, because indexing a const array past its
    // end is undefined.
    if (!v || !v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number()) return false;
    out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
    return true;
}
// "#RRGGBB" / "#RRGGBBAA"
inline bool Read(const nlohmann::json& j, std::string_view key, Color& out) {
    const auto* v = Get(j, key);
    if (!v || !v->is_string()) return false;
    auto c = Color::FromHex(v->get<std::string>());
    if (!c) return false;
    out = *c;
    return true;
}
inline std::optional<std::string> String(const nlohmann::json& j, std::string_view key) {
    std::string s;
    if (Read(j, key, s)) return s;
    return std::nullopt;
}

}  // namespace pellino::engine::layout
