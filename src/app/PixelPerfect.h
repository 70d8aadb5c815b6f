#pragma once

#include <optional>
#include <vector>

#include "engine/Math.h"

namespace pellino::app {

// The scale-with-screen-size rule of a canvas scaler, as a pure function.
class PixelPerfect {
public:
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
    struct Input {
        std::optional<engine::Vec2> cameraPixelSize;  // when the canvas has a camera
        engine::Vec2 screenSize;
        int targetDisplay = 0;
        std::vector<engine::Vec2> displayRenderingSizes;  // index = display number
        engine::Vec2 referenceResolution{1080, 1920};
        ScreenMatchMode mode = ScreenMatchMode::MatchWidthOrHeight;
        float matchWidthOrHeight = 0;  // 0 = width, 1 = height
    };
    // The size the factor is computed from: the display's rendering size for a canvas on an
    // existing display other than the first, else the camera's pixel size, else the screen.
    static engine::Vec2 EffectiveSize(const Input& in);
    static float ScaleFactor(const Input& in);
};

}  // namespace pellino::app
