#pragma once
// PictureFile: reading a picture the user picked (PNG or JPEG only, scaled down while it is
// decoded so a large photo never needs its full size in memory) and JPEG encoding of pictures.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellino::platform::picker {

// RGBA, 4 bytes per pixel, rows top to bottom.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

class PictureFile {
public:
    static constexpr std::size_t kMaxFileBytes = 40u << 20;
    static constexpr std::int64_t kMaxSourcePixels = 100'000'000;

    // The picture at path, fitted into maxSide x maxSide (never enlarged, aspect kept); nothing,
    // with the reason in error, for a missing, oversized or non-PNG/JPEG file.
    static std::optional<RgbaPicture> Load(const std::string& path, int maxSide, std::string& error);
    // The same from bytes in memory (pictures that did not come from a file).
    static std::optional<RgbaPicture> Decode(const std::vector<std::uint8_t>& bytes, int maxSide, std::string& error);
    // Baseline JPEG of the picture (transparent parts over white); nothing on failure.
    static std::optional<std::vector<std::uint8_t>> EncodeJpeg(const RgbaPicture& picture, int quality = 85);
};

}  // namespace pellino::platform::picker
