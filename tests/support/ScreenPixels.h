#pragma once
// Reading a rendered frame: pixels at points of the canvas, and which of the four pin
// colours a pixel shows. Hue is compared rather than exact values, so a colour stays
// recognisable when it is shaded, lit or drawn half transparent over white.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/Renderer.h"

namespace pellino::testing {

struct Rgb {
    int r = 0, g = 0, b = 0;
    std::string Hex() const {
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
        return buf;
    }
};

inline Rgb PixelAt(const engine::PixelImage& img, engine::Vec2 px) {
    const int x = std::clamp(static_cast<int>(px.x), 0, img.width - 1);
    const int y = std::clamp(static_cast<int>(px.y), 0, img.height - 1);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
    return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
}

// Hue in degrees and saturation (0..1) of a pixel.
inline std::pair<float, float> HueSat(Rgb c) {
    const float r = c.r / 255.0f, g = c.g / 255.0f, b = c.b / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    if (d <= 1e-6f) return {0.0f, 0.0f};
    float h = 0.0f;
    if (mx == r) h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    else if (mx == g) h = 60.0f * ((b - r) / d + 2.0f);
    else h = 60.0f * ((r - g) / d + 4.0f);
    return {h, mx > 0 ? d / mx : 0.0f};
}

inline float HueDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

// Index (0..3, in the order given) of the colour whose hue is nearest, when the pixel is
// coloured at all (saturation above `minSat`) and within 30 degrees of it.
inline std::optional<int> NearestHue(Rgb c, const std::array<Rgb, 4>& palette, float minSat = 0.25f) {
    const auto [h, s] = HueSat(c);
    if (s < minSat) return std::nullopt;
    int best = -1;
    float bestD = 1e9f;
    for (int i = 0; i < 4; ++i) {
        const float d = HueDistance(h, HueSat(palette[static_cast<size_t>(i)]).first);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (bestD > 30.0f) return std::nullopt;
    return best;
}

// Of a (2r+1)^2 block around a point, the colour most of its pixels show (nothing when
// no colour wins at least half of them).
inline std::optional<int> MajorityHue(const engine::PixelImage& img, engine::Vec2 px, int radius,
                                      const std::array<Rgb, 4>& palette, float minSat = 0.25f) {
    std::array<int, 4> votes{};
    int total = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            ++total;
            if (auto k = NearestHue(PixelAt(img, {px.x + static_cast<float>(dx), px.y + static_cast<float>(dy)}), palette,
                                    minSat))
                ++votes[static_cast<size_t>(*k)];
        }
    const auto it = std::max_element(votes.begin(), votes.end());
    if (*it * 2 < total) return std::nullopt;
    return static_cast<int>(it - votes.begin());
}

inline int ColourDistance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

}  // namespace pellino::testing
