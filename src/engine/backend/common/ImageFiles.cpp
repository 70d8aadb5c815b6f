#include "engine/backend/common/ImageFiles.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

namespace {
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
}  // namespace

bool SavePngFile(const PixelImage& image, const std::string& path) {
    if (image.Empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        spdlog::warn("ImageFiles::SavePngFile::{}: empty image", path);
        return false;
    }
    // The surface only borrows the pixels; IMG_SavePNG does not write to them.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                          image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        spdlog::warn("ImageFiles::SavePngFile::{}: {}", path, SDL_GetError());
        return false;
    }
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        spdlog::warn("ImageFiles::SavePngFile::{}: {}", path, IMG_GetError());
        return false;
    }
    return true;
}

std::optional<PixelImage> LoadImageFile(const std::string& path) {
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded) return std::nullopt;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    PixelImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(image.width) * 4);
    }
    SDL_UnlockSurface(rgba.get());
    return image;
}

}  // namespace pellino::engine::backend
