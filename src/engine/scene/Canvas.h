#pragma once
// Canvas: the portrait reference canvas (1080 x 1920 units) fitted into the
// window. The fitted area keeps the 9:16 shape (bars left/right or top/bottom
// are painted in the letterbox colour); one canvas unit is PixelsPerUnit()
// output pixels.
//
// The UI scale manager sets a scale factor: 1 means the reference canvas fills
// the fitted area; a factor f makes every widget f times larger and the
// logical canvas (Size()) 1/f as big, so anchored layouts re-fit. Canvas
// coordinates: origin at the fitted area's top-left, y down.
#include <utility>

#include "engine/Math.h"
#include "engine/Node.h"

namespace pellino::engine {

class Canvas {
public:
    static constexpr Vec2 kReferenceSize{1080.0f, 1920.0f};

    explicit Canvas(Vec2 referenceSize = kReferenceSize);

    // Window size in pixels; returns true when the layout changed.
    bool SetOutputSize(Vec2 pixels);
    Vec2 OutputSize() const { return output_; }
    // Insets of the device's safe area in pixels (left, top, right, bottom in
    // x, y, w, h); returns true when they changed.
    bool SetSafeAreaInsets(Rect insetsPixels);
    Rect SafeAreaInsets() const { return insets_; }

    // UI scale factor (> 0; other values are ignored). Returns true on change.
    bool SetScaleFactor(float factor);
    float ScaleFactor() const { return factor_; }

    Vec2 ReferenceSize() const { return reference_; }
    // Logical size in canvas units: the reference size divided by the factor.
    Vec2 Size() const { return reference_ / factor_; }
    // The fitted area in output pixels.
    Rect Viewport() const { return viewport_; }
    float PixelsPerUnit() const { return ppu_; }

    Vec2 CanvasToPixels(Vec2 p) const { return {viewport_.x + p.x * ppu_, viewport_.y + p.y * ppu_}; }
    Vec2 PixelsToCanvas(Vec2 px) const { return {(px.x - viewport_.x) / ppu_, (px.y - viewport_.y) / ppu_}; }
    // Canvas units -> output pixels, for drawing.
    Transform2D ToPixels() const;

    // The safe area inside the canvas, in canvas units, and as anchors
    // (0..1 of the canvas, min = top-left, max = bottom-right) for panels.
    Rect SafeArea() const;
    std::pair<Vec2, Vec2> SafeAreaAnchors() const;

    // Colour of the bars around the fitted area.
    Color LetterboxColor() const { return letterbox_; }
    void SetLetterboxColor(Color c) { letterbox_ = c; }

private:
    void Recompute();

    Vec2 reference_;
    Vec2 output_;
    Rect insets_;
    float factor_ = 1.0f;
    Rect viewport_;
    float ppu_ = 1.0f;
    Color letterbox_{0.93f, 0.94f, 0.97f, 1.0f};
};

}  // namespace pellino::engine
