#pragma once

#include <optional>

#include "engine/Math.h"

namespace pellino::app {

// Fits a screen panel into the display's safe area. Called once per frame with the current safe
// area; returns new anchors only when the area changed. Anchors are fractions of the screen in
// the engine's top-left coordinates: min = top-left corner, max = bottom-right corner.
class SafeArea {
public:
    struct Anchors {
        engine::Vec2 min;
        engine::Vec2 max;
    };
    std::optional<Anchors> Update(const engine::Rect& safeArea, float screenWidth, float screenHeight);
    const std::optional<engine::Rect>& LastSafeArea() const { return last_; }

private:
    std::optional<engine::Rect> last_;
};

}  // namespace pellino::app
