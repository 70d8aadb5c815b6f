/*
 * Finds sprites, texts, sounds and other files below one asset directory and decodes pictures into
 * RGBA pixels. Names from callers go through Resolve before they reach the disk, and lookups
 * without an extension try a fixed list of them in order. Sprites are cached, failures included,
 * and a missing asset is logged once per kind and path. Slice borders are read in the constructor
 * because GetSprite attaches them when it first caches a sprite. For PNG and JPEG data the size is
 * read from the header and checked against limits before a decoder runs.
 */
#include "engine/resources/Resources.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cairo.h>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace pellino::engine {

namespace {
// Not owned: it points at the newest live Resources and is set and restored by the constructor and
// destructor.
Resources* g_instance = nullptr;

// An empty file gives an empty string; nothing is returned only when the file cannot be opened.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return std::move(ss).str();
}

// Relative asset paths only: no root, no "..", no empty parts.
bool IsSafeRelative(std::string_view rel) {
    if (rel.empty() || rel.front() == '/' || rel.front() == '\\') return false;
    if (rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos) return false;
    // The loop runs while start <= size so that a trailing slash is caught: for "a/" the second
    // round starts at 2, finds an empty part and refuses the path.
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        const auto part = rel.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// A read position over borrowed bytes, which must stay alive until cairo has finished decoding.
struct PngReader {
    std::string_view data;
    size_t offset = 0;
};

// Cairo expects exactly the requested number of bytes or an error, so a truncated file fails here
// instead of being read past its end.
cairo_status_t ReadPngChunk(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->offset + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.data() + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

// The assert guards debug builds only; code that may run before a Resources exists should use
// TryInstance and check for null.
Resources& Resources::Instance() {
    assert(g_instance && "Resources::Instance() before the composition root created it");
    return *g_instance;
}
Resources* Resources::TryInstance() { return g_instance; }

Resources::Resources(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {
    // librsvg runs SVG filters (the soft shadows) on a worker pool sized to
    // the machine, started on the first filtered sprite. Our sprites are small
    // and rasterised once per size, so one worker does the same job; a pool of
    // one thread per core costs a stack and a malloc arena per thread (about
    // 3 MiB on a game screen) and start-up time. The pixels do not depend on
    // the worker count. Set before any rendering and while the process is
    // still single-threaded; a value the user exported wins.
    setenv("RAYON_NUM_THREADS", "1", 0);
    // Instances nest like a stack: the newest is current and its destructor puts the previous one
    // back, so they must be destroyed in reverse order of creation.
    previous_ = g_instance;
    g_instance = this;
    LoadSlices();
}

Resources::~Resources() {
    if (g_instance == this) g_instance = previous_;
}

void Resources::LoadSlices() {
    auto text = ReadWholeFile(assetDir_ / "sprites" / "slices.json");
    // The slice file is optional, so its absence is not logged.
    if (!text) return;
    // With exceptions turned off, a syntax error gives a discarded value, which is no object
    // either, so the check below covers both cases.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        spdlog::warn("Resources::LoadSlices::sprites/slices.json is not a JSON object");
        return;
    }
    // Each entry maps a sprite path, without "sprites/" or extension, to [left, top, right,
    // bottom]. For example "panel": [12, 8, 12, 8] gives 12 at the sides and 8 above and below. An
    // entry of another shape is skipped, and a member that is not a number counts as 0.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (!v.is_array() || v.size() != 4) continue;
        SliceBorder b;
        b.left = v[0].is_number() ? v[0].get<float>() : 0;
        b.top = v[1].is_number() ? v[1].get<float>() : 0;
        b.right = v[2].is_number() ? v[2].get<float>() : 0;
        b.bottom = v[3].is_number() ? v[3].get<float>() : 0;
        slices_[it.key()] = b;
    }
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view relative) const {
    // This checks the form of the name, not whether the file exists; callers still have to handle
    // a failed open.
    if (!IsSafeRelative(relative)) return std::nullopt;
    return assetDir_ / std::filesystem::path(std::string(relative));
}

void Resources::ReportMissing(std::string_view kind, std::string_view path) {
    std::string key = std::string(kind) + ":" + std::string(path);
    if (missing_.insert(key).second) spdlog::warn("Resources::missing {}: {}", kind, path);
}

// Tries the cache, then .svg, .png, .jpg and .jpeg, and takes the first that yields a sprite. A
// file that cannot be decoded does not end the search, so a bad SVG can still be replaced by a PNG
// of the same name.
std::shared_ptr<Sprite> Resources::GetSprite(std::string_view path) {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second;
    std::shared_ptr<Sprite> sprite;
    std::string broken;  // a file that is there but is no picture
    const std::string rel = "sprites/" + std::string(path);
    if (auto svgPath = Resolve(rel + ".svg")) {
        if (auto text = ReadWholeFile(*svgPath)) {
            sprite = Sprite::FromSvgDeferred(std::string(path), std::move(*text));
            if (!sprite) broken = svgPath->string();
        }
    }
    if (!sprite) {
        for (const char* ext : {".png", ".jpg", ".jpeg"}) {
            auto p = Resolve(rel + ext);
            // A name refused with one extension is refused with all of them, so there is no point
            // in trying the rest.
            if (!p) break;
            if (auto bytes = ReadWholeFile(*p)) {
                sprite = SpriteFromEncoded(std::string(path), *bytes);
                if (sprite) break;
                broken = p->string();
            }
        }
    }
    if (!sprite) {
        // Remember the miss too, so a screen asking every frame logs once and
        // does not hit the disk again. Images draw the placeholder instead.
        if (!broken.empty()) {
            // Uses the same key format as ReportMissing, so a sprite is logged once whichever way
            // it failed.
            if (missing_.insert("sprite:" + std::string(path)).second)
                spdlog::warn("Resources::sprite {}: {} is not a readable picture", path, broken);
        } else {
            ReportMissing("sprite", std::string(path) + " (no " + (assetDir_ / rel).string() + ".svg, .png or .jpg)");
        }
        // The null entry is what stops later calls from searching again; a file added afterwards
        // is not noticed unless AddSprite replaces the entry.
        sprites_.emplace(std::string(path), nullptr);
        return nullptr;
    }
    if (auto s = slices_.find(path); s != slices_.end()) sprite->SetBorder(s->second);
    sprites_.emplace(std::string(path), sprite);
    return sprite;
}

// Before the first GetSprite this only checks that a file exists, without decoding it. It can
// therefore say true for a broken picture and false once GetSprite has cached the failure.
bool Resources::HasSprite(std::string_view path) const {
    if (auto it = sprites_.find(path); it != sprites_.end()) return it->second != nullptr;
    const std::string rel = "sprites/" + std::string(path);
    for (const char* ext : {".svg", ".png", ".jpg", ".jpeg"}) {
        auto p = Resolve(rel + ext);
        if (!p) return false;
        // The error_code overload keeps file system errors from throwing; they count as "not
        // there".
        std::error_code ec;
        if (std::filesystem::is_regular_file(*p, ec)) return true;
    }
    return false;
}

// Replaces a cached sprite or a remembered miss, while holders of the old sprite keep it. Slice
// borders are not applied here, so the caller sets any it needs.
void Resources::AddSprite(std::string path, std::shared_ptr<Sprite> sprite) { sprites_[std::move(path)] = std::move(sprite); }

// The leading bytes choose the decoder, not the file name, so a PNG saved as .jpg still loads.
// Other formats give null.
std::shared_ptr<Sprite> Resources::SpriteFromEncoded(std::string name, std::string_view bytes) {
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G'};
    std::optional<PixelImage> img;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPng, 4) == 0)
        img = DecodePng(bytes);
    else if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xD8)
        img = DecodeJpeg(bytes);
    if (!img) return nullptr;
    return Sprite::FromPixels(std::move(name), std::move(*img));
}

std::optional<std::string> Resources::GetText(std::string_view path) {
    const std::string rel = "text/" + std::string(path);
    // Looks for a dot only after the last slash. "v1.2/help" has none there, so the extensions are
    // tried; "help/intro.txt" has one and is read exactly as named.
    const bool hasExt = path.find('.', path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/')) !=
                        std::string_view::npos;
    if (hasExt) {
        if (auto p = Resolve(rel))
            if (auto t = ReadWholeFile(*p)) return t;
    } else {
        for (const char* ext : {".xml", ".json", ".txt"}) {
            auto p = Resolve(rel + ext);
            if (!p) break;
            if (auto t = ReadWholeFile(*p)) return t;
        }
    }
    ReportMissing("text", path);
    return std::nullopt;
}

// Returns a path, not the contents, because AudioDevice::Load opens the file itself.
std::optional<std::filesystem::path> Resources::SoundPath(std::string_view name) {
    if (auto p = Resolve("sounds/" + std::string(name) + ".wav")) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*p, ec)) return p;
    }
    ReportMissing("sound", name);
    return std::nullopt;
}

std::optional<std::string> Resources::ReadAssetFile(std::string_view relative) {
    if (auto p = Resolve(relative))
        if (auto t = ReadWholeFile(*p)) return t;
    ReportMissing("file", relative);
    return std::nullopt;
}

// Reads only header bytes and decodes nothing, so it is cheap on huge or damaged pictures. The
// byte helpers do no bounds checks: each use must follow a test of the length.
std::optional<PictureSize> ReadPictureSize(std::string_view bytes) {
    // Going through unsigned char matters where char is signed: 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the sums below.
    auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // Both formats store numbers high byte first: 0x01 0x2C reads as 1 * 256 + 44 = 300.
    auto be16 = [&](size_t i) { return (byte(i) << 8) | byte(i + 1); };
    auto be32 = [&](size_t i) { return (be16(i) << 16) | be16(i + 2); };
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes cover the signature (8), the chunk length (4), its type (4), the width (4) and the
    // height (4).
    if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        // The first chunk of every PNG is IHDR: length 13, then width and height.
        if (be32(8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
        const uint32_t w = be32(16), h = be32(20);
        if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
        return PictureSize{static_cast<int64_t>(w), static_cast<int64_t>(h)};
    }
    if (bytes.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xD8) {
        // Walk the segments up to the frame header (SOF0..SOF15 but DHT, JPG and DAC).
        size_t i = 2;
        // Four bytes are needed for a marker and the length that follows it.
        while (i + 4 <= bytes.size()) {
            if (byte(i) != 0xFF) return std::nullopt;
            const uint32_t marker = byte(i + 1);
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
                i += 2;
                continue;
            }
            if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before scan
            const uint32_t length = be16(i + 2);
            // The length includes its own two bytes, so less than 2 is malformed.
            if (length < 2) return std::nullopt;
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // From i come the marker (2 bytes), length (2), precision (1), height (2) and
                // width (2): nine bytes in all, seven of them counted by the length. Height
                // precedes width, the reverse of PNG.
                if (length < 7 || i + 9 > bytes.size()) return std::nullopt;
                const uint32_t h = be16(i + 5), w = be16(i + 7);
                if (w == 0 || h == 0) return std::nullopt;  // a height given later (DNL) is not accepted
                return PictureSize{static_cast<int64_t>(w), static_cast<int64_t>(h)};
            }
            // The marker's two bytes are not part of the length: a segment at 2 with length 16
            // puts the next marker at 2 + 2 + 16 = 20.
            i += 2 + length;
        }
    }
    return std::nullopt;
}

namespace {
// Pictures come from other players: the size is checked before any decoder allocates for it.
bool WithinLimits(std::string_view bytes, const char* kind) {
    if (bytes.size() > kMaxPictureBytes) {
        spdlog::warn("Resources::{} picture of {} bytes refused (at most {})", kind, bytes.size(), kMaxPictureBytes);
        return false;
    }
    auto size = ReadPictureSize(bytes);
    if (!size) {
        spdlog::warn("Resources::{} picture without a readable header refused", kind);
        return false;
    }
    // The side limit also stops long thin pictures that would pass on pixel count alone. The sizes
    // are 64-bit, so the product cannot overflow.
    if (size->width > kMaxPictureSide || size->height > kMaxPictureSide ||
        size->width * size->height > static_cast<int64_t>(kMaxPicturePixels)) {
        spdlog::warn("Resources::{} picture of {}x{} pixels refused", kind, size->width, size->height);
        return false;
    }
    return true;
}
}  // namespace

std::optional<PixelImage> DecodePng(std::string_view bytes) {
    if (!WithinLimits(bytes, "PNG")) return std::nullopt;
    PngReader reader{bytes, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPngChunk, &reader);
    // On failure cairo returns an error surface rather than null, so the status is what counts,
    // and the surface is destroyed either way.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    // Whatever cairo decoded into (RGB24, A8, ...) is drawn onto ARGB32 so
    // the conversion below has one format to handle.
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Out of memory gives an error surface without pixels: never written through.
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(argb);
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    // SOURCE copies colour and alpha as they are instead of blending them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    const bool painted = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(argb);
    if (!painted || cairo_image_surface_get_data(argb) == nullptr) {
        cairo_surface_destroy(argb);
        return std::nullopt;
    }

    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    // Rows may be padded, so they are stepped by stride and not by w * 4.
    const int stride = cairo_image_surface_get_stride(argb);
    const unsigned char* data = cairo_image_surface_get_data(argb);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            // ARGB32 is a 32-bit word in the machine's own byte order, so shifting finds the
            // channels on any machine where reading single bytes would not.
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Cairo stores colours multiplied by alpha, and this undoes it with rounding: red 64
            // at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 would divide by zero and 255
            // changes nothing, so both skip it. The cap at 255 covers a colour larger than its
            // alpha.
            if (a != 0 && a != 255) {
                r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
            }
            uint8_t* o = img.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
            o[0] = static_cast<uint8_t>(r);
            o[1] = static_cast<uint8_t>(g);
            o[2] = static_cast<uint8_t>(b);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    cairo_surface_destroy(argb);
    return img;
}

std::optional<PixelImage> DecodeJpeg(std::string_view bytes) {
    // gdk-pixbuf comes with librsvg and decodes JPEG without any window-system
    // library; only the JPEG loader is asked for, so odd bytes never reach
    // another image parser.
    if (!WithinLimits(bytes, "JPEG")) return std::nullopt;
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", &error);
    if (!loader) {
        spdlog::warn("Resources::DecodeJpeg::no JPEG loader: {}", error ? error->message : "");
        if (error) g_error_free(error);
        return std::nullopt;
    }
    bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    if (error) {
        // GLib wants the error pointer to be null when it is passed on, so it is cleared before
        // the close call reuses it.
        g_error_free(error);
        error = nullptr;
    }
    // The loader must be closed even after a failed write, so the call stands before "&& ok".
    // Closing also reports data that ended too early.
    ok = gdk_pixbuf_loader_close(loader, &error) && ok;
    if (error) g_error_free(error);
    // The pixbuf belongs to the loader and is not released here; its pixels must be copied before
    // the loader is unreferenced.
    GdkPixbuf* pix = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<PixelImage> result;
    // Checks what was really decoded, since the copy below relies on 8-bit samples and 3 or 4
    // channels.
    const bool usable = pix && gdk_pixbuf_get_colorspace(pix) == GDK_COLORSPACE_RGB &&
                        gdk_pixbuf_get_bits_per_sample(pix) == 8 &&
                        gdk_pixbuf_get_n_channels(pix) == (gdk_pixbuf_get_has_alpha(pix) ? 4 : 3) &&
                        gdk_pixbuf_get_width(pix) > 0 && gdk_pixbuf_get_width(pix) <= kMaxPictureSide &&
                        gdk_pixbuf_get_height(pix) > 0 && gdk_pixbuf_get_height(pix) <= kMaxPictureSide &&
                        gdk_pixbuf_read_pixels(pix) != nullptr;
    if (usable) {
        const int w = gdk_pixbuf_get_width(pix), h = gdk_pixbuf_get_height(pix);
        const int n = gdk_pixbuf_get_n_channels(pix), stride = gdk_pixbuf_get_rowstride(pix);
        const bool alpha = gdk_pixbuf_get_has_alpha(pix);
        const guchar* px = gdk_pixbuf_read_pixels(pix);
        PixelImage img;
        img.width = w;
        img.height = h;
        img.rgba.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows can be padded here too, and each pixel takes n bytes, 3 without alpha or 4
                // with it.
                const guchar* s = px + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * n;
                uint8_t* o = img.rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                // Unlike cairo, gdk-pixbuf keeps colours unmultiplied, so they are copied
                // straight; without an alpha channel the pixel is opaque.
                o[3] = alpha ? s[3] : 255;
            }
        result = std::move(img);
    }
    g_object_unref(loader);
    return result;
}

}  // namespace pellino::engine
