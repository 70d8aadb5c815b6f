#pragma once
// Turns SDL events into engine input events: mouse and touch become pointer
// events in renderer output pixels (so high-DPI windows hit-test right),
// Escape and the Android back key become Key::Escape and Key::Back, the
// window's minimise/restore become Paused/Resumed once each.
#include <vector>

#include "engine/Backend.h"

union SDL_Event;

namespace pellino::engine::backend {

class SdlEventMapper {
public:
    // pixelScale: output pixels per window point; outputSize: output pixels.
    void Map(const SDL_Event& event, Vec2 pixelScale, Vec2 outputSize, std::vector<InputEvent>& out);
    bool Paused() const { return paused_; }

private:
    void SetPaused(bool paused, std::vector<InputEvent>& out);
    bool paused_ = false;
};

}  // namespace pellino::engine::backend
