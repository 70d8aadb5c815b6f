#pragma once
// Resources: sprites, text assets and sound files looked up by path.
//
// One instance is created by the composition root (or a test) on an asset
// directory and reached through Instance() while it lives. Paths are relative
// and use '/', e.g. GetSprite("GamePlay/pawn_red") reads
// <assets>/sprites/GamePlay/pawn_red.svg (or .png). A missing resource returns
// nothing and is logged once per path. Paths that try to leave the asset
// directory ("..", absolute paths) are treated as missing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/resources/Sprite.h"

namespace pellino::engine {

class FontService;

class Resources {
public:
    static Resources& Instance();       // asserts that one exists
    static Resources* TryInstance();

    explicit Resources(std::filesystem::path assetDir);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    const std::filesystem::path& AssetDir() const { return assetDir_; }

    // Sprite by path (without extension); parsed once and shared.
    std::shared_ptr<Sprite> GetSprite(std::string_view path);
    bool HasSprite(std::string_view path) const;
    // A picture that did not come from the asset folder (downloaded profile
    // photos): PNG or JPEG bytes. Nothing when the bytes are not a picture.
    static std::shared_ptr<Sprite> SpriteFromEncoded(std::string name, std::string_view bytes);
    // Registers a sprite under a path (pictures made at run time).
    void AddSprite(std::string path, std::shared_ptr<Sprite> sprite);

    // Text asset <assets>/text/<path>.xml, .json or .txt (first that exists),
    // or with the extension given in the path.
    std::optional<std::string> GetText(std::string_view path);
    // Full path of <assets>/sounds/<name>.wav; nothing when the file is missing.
    std::optional<std::filesystem::path> SoundPath(std::string_view name);
    // Whole-file read of <assets>/<relative> (layout files use this).
    std::optional<std::string> ReadAssetFile(std::string_view relative);

    // The backend's font service (text widgets measure and render through it);
    // null until the composition root sets it.
    void SetFontService(FontService* fonts) { fonts_ = fonts; }
    FontService* Fonts() const { return fonts_; }

    // Logs "missing <kind>: <path>" the first time only.
    void ReportMissing(std::string_view kind, std::string_view path);
    size_t MissingCount() const { return missing_.size(); }

private:
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;
    void LoadSlices();

    std::filesystem::path assetDir_;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites_;
    std::map<std::string, SliceBorder, std::less<>> slices_;
    std::set<std::string, std::less<>> missing_;
    FontService* fonts_ = nullptr;
    Resources* previous_ = nullptr;
};

// Limits of a picture handed to the decoders (downloaded profile pictures come from other
// players): the encoded size, each side and the pixel count. Larger pictures are refused from
// their header, before anything is allocated for them.
inline constexpr size_t kMaxPictureBytes = 8u << 20;
inline constexpr int kMaxPictureSide = 4096;
inline constexpr size_t kMaxPicturePixels = 4096u * 1024u;  // 16 MiB as RGBA

struct PictureSize {
    int64_t width = 0, height = 0;
};
// Width and height from a PNG's IHDR or a JPEG's frame header; nothing for other bytes.
std::optional<PictureSize> ReadPictureSize(std::string_view bytes);

// PNG decoding through cairo (no platform library in engine code), within the limits above.
std::optional<PixelImage> DecodePng(std::string_view bytes);
// JPEG decoding through gdk-pixbuf's JPEG loader only, within the limits above.
std::optional<PixelImage> DecodeJpeg(std::string_view bytes);

}  // namespace pellino::engine
