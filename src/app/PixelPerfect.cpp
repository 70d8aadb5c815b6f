/*
 * Computes a canvas scale factor from the ratios of the effective size to the reference
 * resolution, combined by the match mode.
 */
#include "app/PixelPerfect.h"

#include <algorithm>
#include <cmath>

namespace pellino::app {

engine::Vec2 PixelPerfect::EffectiveSize(const Input& in) {
    if (in.targetDisplay > 0 && static_cast<std::size_t>(in.targetDisplay) < in.displayRenderingSizes.size())
        return in.displayRenderingSizes[static_cast<std::size_t>(in.targetDisplay)];
    return in.cameraPixelSize.value_or(in.screenSize);
}

float PixelPerfect::ScaleFactor(const Input& in) {
    engine::Vec2 size = EffectiveSize(in);
    if (in.referenceResolution.x <= 0 || in.referenceResolution.y <= 0 || size.x <= 0 || size.y <= 0) return 1.0f;
    float rx = size.x / in.referenceResolution.x;
    float ry = size.y / in.referenceResolution.y;
    switch (in.mode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            float t = std::clamp(in.matchWidthOrHeight, 0.0f, 1.0f);
            float logW = std::log2(rx);
            float logH = std::log2(ry);
            // Blending logarithms keeps opposite ratios balanced: with rx 2, ry 0.5 and t 0.5 the
            // logs 1 and -1 average to 0, giving factor 1, not the 1.25 of a plain mean.
            return std::pow(2.0f, logW + (logH - logW) * t);
        }
        case ScreenMatchMode::Expand: return std::min(rx, ry);
        case ScreenMatchMode::Shrink: return std::max(rx, ry);
    }
    return 1.0f;
}

}  // namespace pellino::app
