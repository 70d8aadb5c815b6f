/*
 * Fits a fixed-shape canvas into the window and maps its units to pixels. Size and scale changes
 * go through Recompute, which refreshes the viewport and unit size that the conversions read;
 * insets skip it because SafeArea reads them on demand.
 */
#include "engine/scene/Canvas.h"

#include <algorithm>
#include <cmath>

namespace pellino::engine {

Canvas::Canvas(Vec2 referenceSize) : reference_(referenceSize), output_(referenceSize) { Recompute(); }

bool Canvas::SetOutputSize(Vec2 pixels) {
    // Written as negated comparisons so that NaN is refused too.
    if (!(pixels.x > 0) || !(pixels.y > 0) || pixels == output_) return false;
    output_ = pixels;
    Recompute();
    return true;
}

bool Canvas::SetSafeAreaInsets(Rect insetsPixels) {
    if (insetsPixels == insets_) return false;
    insets_ = insetsPixels;
    return true;
}

bool Canvas::SetScaleFactor(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor) || factor == factor_) return false;
    factor_ = factor;
    Recompute();
    return true;
}

void Canvas::Recompute() {
    // The smaller ratio wins: 1080 x 1920 in a 1920 x 1080 window gives 0.5625, a 607.5 x 1080
    // viewport starting at x 656.25.
    const float fit = std::min(output_.x / reference_.x, output_.y / reference_.y);
    const float w = reference_.x * fit, h = reference_.y * fit;
    viewport_ = {(output_.x - w) * 0.5f, (output_.y - h) * 0.5f, w, h};
    ppu_ = fit * factor_;
}

Transform2D Canvas::ToPixels() const {
    Transform2D t;
    t.a = ppu_;
    t.d = ppu_;
    t.tx = viewport_.x;
    t.ty = viewport_.y;
    return t;
}

Rect Canvas::SafeArea() const {
    // Safe rectangle in pixels, cut to the fitted area, then in canvas units.
    const float l = std::max(insets_.x, viewport_.x);
    const float t = std::max(insets_.y, viewport_.y);
    const float r = std::min(output_.x - insets_.w, viewport_.x + viewport_.w);
    const float b = std::min(output_.y - insets_.h, viewport_.y + viewport_.h);
    const Vec2 tl = PixelsToCanvas({l, t});
    // Overlapping insets collapse to zero size, never negative.
    const Vec2 br = PixelsToCanvas({std::max(l, r), std::max(t, b)});
    return {tl.x, tl.y, br.x - tl.x, br.y - tl.y};
}

std::pair<Vec2, Vec2> Canvas::SafeAreaAnchors() const {
    const Rect s = SafeArea();
    const Vec2 size = Size();
    // The scale factor cancels out here, so anchors survive SetScaleFactor unchanged.
    return {{s.x / size.x, s.y / size.y}, {(s.x + s.w) / size.x, (s.y + s.h) / size.y}};
}

}  // namespace pellino::engine
