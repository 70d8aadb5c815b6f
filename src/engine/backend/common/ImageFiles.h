#pragma once
// PNG files through libpng, for screenshots and tests.
#include <cstdio>
#include <optional>
#include <string>

#include "engine/Renderer.h"

namespace pellino::engine::backend {

// Writes straight-alpha RGBA8 pixels as a PNG; false (logged) on failure,
// with a partly written file removed.
bool SavePngFile(const PixelImage& image, const std::string& path);

// Encodes the pixels as a PNG into an open stream, favouring speed over size;
// false on failure (the caller checks and closes the stream).
bool WritePng(const PixelImage& image, std::FILE* stream);

// Reads a PNG into RGBA8; nothing on failure.
std::optional<PixelImage> LoadImageFile(const std::string& path);

}  // namespace pellino::engine::backend
