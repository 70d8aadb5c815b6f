#include "engine/backend/common/ImageFiles.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <spdlog/spdlog.h>

namespace pellino::engine::backend {

bool WritePng(const PixelImage& image, std::FILE* stream) {
    if (stream == nullptr || image.Empty() ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Speed over size: a screenshot is written at once and read by a person
    // or a test, and the default compression took a fifth of a start-up.
    png.flags = PNG_IMAGE_FLAG_FAST;
    const bool ok = png_image_write_to_stdio(&png, stream, 0, image.rgba.data(), image.width * 4, nullptr) != 0;
    if (!ok) spdlog::warn("ImageFiles::WritePng: {}", png.message);
    png_image_free(&png);
    return ok;
}

bool SavePngFile(const PixelImage& image, const std::string& path) {
    if (image.Empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        spdlog::warn("ImageFiles::SavePngFile::{}: empty image", path);
        return false;
    }
    // Only a regular file this call created may be removed after a failure
    // (never a device such as /dev/null, nor a file that was there before).
    struct stat before{};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        spdlog::warn("ImageFiles::SavePngFile::{}: {}", path, std::strerror(errno));
        return false;
    }
    const bool encoded = WritePng(image, file);
    const std::string encodeError = "the picture could not be encoded";
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    const int flushErrno = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno;
    if (encoded && flushed && closed) return true;
    const std::string reason =
        !encoded ? encodeError : std::strerror(!flushed ? flushErrno : closeErrno);
    spdlog::warn("ImageFiles::SavePngFile::{}: {}", path, reason);
    struct stat after{};
    if (!existed && ::stat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode)) std::remove(path.c_str());
    return false;
}

std::optional<PixelImage> LoadImageFile(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    PixelImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace pellino::engine::backend
