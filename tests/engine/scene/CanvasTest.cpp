/*
 * Checks how a canvas of fixed shape is fitted into an output window, and how points, scale factor
 * and safe area follow from that fit. Each test sets an output size first, since the expected
 * viewport and pixels per unit derive from it.
 */
#include "engine/scene/Canvas.h"

#include <gtest/gtest.h>

namespace pellino::engine {
namespace {

struct FitCase {
    Vec2 window;
    Rect viewport;
    float ppu;
};

TEST(CanvasTest, FitsTheReferenceCanvasKeepingItsShape) {
    // The smaller of the two window-to-reference ratios wins and the spare space is split evenly.
    // For 1000 x 960 the height gives 960 / 1920 = 0.5, the width becomes 540, and (1000 - 540) /
    // 2 leaves 230 on each side.
    const FitCase cases[] = {
        {{1080, 1920}, {0, 0, 1080, 1920}, 1.0f},      // exact
        {{540, 960}, {0, 0, 540, 960}, 0.5f},          // same shape, smaller
        {{1000, 960}, {230, 0, 540, 960}, 0.5f},       // too wide: bars left and right
        {{540, 1200}, {0, 120, 540, 960}, 0.5f},       // too tall: bars top and bottom
    };
    for (const auto& c : cases) {
        Canvas canvas;
        canvas.SetOutputSize(c.window);
        EXPECT_EQ(canvas.Viewport(), c.viewport) << c.window.x << "x" << c.window.y;
        EXPECT_FLOAT_EQ(canvas.PixelsPerUnit(), c.ppu);
        EXPECT_EQ(canvas.Size(), Canvas::kReferenceSize);
    }
}

TEST(CanvasTest, MapsBetweenCanvasAndPixelsBothWays) {
    Canvas canvas;
    canvas.SetOutputSize({1000, 960});
    EXPECT_EQ(canvas.CanvasToPixels({0, 0}), Vec2(230, 0));
    // The far corner is 230 + 1080 * 0.5 = 770 across and 1920 * 0.5 = 960 down.
    EXPECT_EQ(canvas.CanvasToPixels({1080, 1920}), Vec2(770, 960));
    const Vec2 back = canvas.PixelsToCanvas(canvas.CanvasToPixels({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-3);
    EXPECT_NEAR(back.y, 456, 1e-3);
    const Transform2D t = canvas.ToPixels();
    EXPECT_EQ(t.Apply({540, 960}), Vec2(500, 480));
}

TEST(CanvasTest, ScaleFactorGrowsWidgetsAndShrinksTheLogicalCanvas) {
    Canvas canvas;
    canvas.SetOutputSize({540, 960});
    EXPECT_TRUE(canvas.SetScaleFactor(2.0f));
    // The fit gives 0.5 and the factor doubles it to 1, so the same 540 x 960 pixels now hold half
    // as many units each way.
    EXPECT_FLOAT_EQ(canvas.PixelsPerUnit(), 1.0f);
    EXPECT_EQ(canvas.Size(), Vec2(540, 960));
    EXPECT_EQ(canvas.Viewport(), Rect(0, 0, 540, 960));  // the fitted area does not move
    // Zero and negative factors are refused, and the earlier factor of 2 stays in force.
    EXPECT_FALSE(canvas.SetScaleFactor(0.0f));
    EXPECT_FALSE(canvas.SetScaleFactor(-1.0f));
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f);
}

TEST(CanvasTest, SafeAreaInCanvasUnitsAndAsAnchors) {
    Canvas canvas;
    canvas.SetOutputSize({540, 960});
    // Insets are given in window pixels, ordered left, top, right, bottom. At 0.5 pixels per unit,
    // 48 becomes 96 units and 24 becomes 48.
    EXPECT_TRUE(canvas.SetSafeAreaInsets({0, 48, 0, 24}));  // notch on top, bar below
    const Rect s = canvas.SafeArea();
    EXPECT_FLOAT_EQ(s.y, 96);
    EXPECT_FLOAT_EQ(s.h, 1920 - 96 - 48);
    const auto [mn, mx] = canvas.SafeAreaAnchors();
    EXPECT_FLOAT_EQ(mn.x, 0);
    EXPECT_FLOAT_EQ(mn.y, 96.0f / 1920.0f);
    EXPECT_FLOAT_EQ(mx.x, 1);
    EXPECT_FLOAT_EQ(mx.y, (1920.0f - 48) / 1920.0f);
    // Insets inside the letterbox bars do not cut into the canvas.
    canvas.SetOutputSize({1000, 960});
    // The side bars are 230 pixels wide, so insets of 100 end well inside them.
    canvas.SetSafeAreaInsets({100, 0, 100, 0});
    EXPECT_EQ(canvas.SafeArea(), Rect(0, 0, 1080, 1920));
}

}  // namespace
}  // namespace pellino::engine
