/*
 * Converts a safe area into screen fractions and remembers it, so an unchanged area yields
 * nothing.
 */
#include "app/SafeArea.h"

namespace pellino::app {

std::optional<SafeArea::Anchors> SafeArea::Update(const engine::Rect& safe, float screenWidth, float screenHeight) {
    if (last_ && *last_ == safe) return std::nullopt;
    if (screenWidth <= 0 || screenHeight <= 0) return std::nullopt;
    // Stored only after the size check, so an area seen while the screen has no size is tried
    // again on the next call.
    last_ = safe;
    return Anchors{{safe.x / screenWidth, safe.y / screenHeight},
                   {(safe.x + safe.w) / screenWidth, (safe.y + safe.h) / screenHeight}};
}

}  // namespace pellino::app
