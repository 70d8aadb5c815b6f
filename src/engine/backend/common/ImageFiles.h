#pragma once
// PNG writing and image reading through SDL_image, for screenshots and tests.
#include <optional>
#include <string>

#include "engine/Renderer.h"

namespace pellino::engine::backend {

// Writes straight-alpha RGBA8 pixels as a PNG; false (logged) on failure.
bool SavePngFile(const PixelImage& image, const std::string& path);

// Reads any image SDL_image understands into RGBA8; nothing on failure.
std::optional<PixelImage> LoadImageFile(const std::string& path);

}  // namespace pellino::engine::backend
