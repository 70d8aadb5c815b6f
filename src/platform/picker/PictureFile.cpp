/*
 * Decodes PNG and JPEG bytes with gdk-pixbuf into tightly packed RGBA and encodes RGBA back to
 * JPEG. Load checks the file and its size, reads it whole and hands the bytes to Decode, which
 * checks them again, since bytes can also come from memory. Decode feeds a loader whose size
 * callback refuses or shrinks the picture before its pixels are produced; FromPixbuf then copies
 * the result out of memory the loader owns. Failures in Load and Decode come back as an empty
 * optional with a message in error, while EncodeJpeg gives no reason.
 */
#include "platform/picker/PictureFile.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace pellino::platform::picker {

namespace {

// Takes ownership of the error and frees it, so the caller must not use the pointer again. The
// text is copied first; a null error gives the fallback.
std::string TakeError(GError* e, const char* fallback) {
    std::string text = e && e->message ? e->message : fallback;
    if (e) g_error_free(e);
    return text;
}

// Goes by the leading bytes, so a renamed file of another format is refused. Each size test comes
// before the bytes are touched, which lets short input simply fail.
bool IsPngOrJpeg(const std::vector<std::uint8_t>& b) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::equal(png, png + 8, b.begin())) return true;
    return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Accepts 8-bit RGB with 3 channels or RGBA with 4 and refuses anything else, because the copy
// below relies on that layout. The pixbuf stays the caller's.
std::optional<RgbaPicture> FromPixbuf(GdkPixbuf* pix) {
    if (!pix || gdk_pixbuf_get_colorspace(pix) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pix) != 8)
        return std::nullopt;
    const int w = gdk_pixbuf_get_width(pix), h = gdk_pixbuf_get_height(pix);
    const int n = gdk_pixbuf_get_n_channels(pix), stride = gdk_pixbuf_get_rowstride(pix);
    const bool alpha = gdk_pixbuf_get_has_alpha(pix);
    if (w <= 0 || h <= 0 || n != (alpha ? 4 : 3)) return std::nullopt;
    const guchar* px = gdk_pixbuf_read_pixels(pix);
    RgbaPicture out{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Source rows may be padded, so they are stepped by stride and not by w * n: a row of
            // 3 RGB pixels holds 9 bytes but can take 12. The output has no padding, so pixel (1,
            // 2) of that picture starts at (2 * 3 + 1) * 4 = 28.
            const guchar* s = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x * n);
            std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = alpha ? s[3] : 255;
        }
    return out;
}

// A loader that refuses pictures beyond the pixel limit from their header and decodes the
// others straight to the fitted size.
struct SizeRequest {
    int maxSide;
    bool tooLarge = false;
};

// Runs inside the loader's write or close, once the header has given the size. The product is
// taken in 64 bits because two large ints could overflow; 10000 x 10000 is exactly the limit and
// still passes.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* req = static_cast<SizeRequest*>(data);
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > PictureFile::kMaxSourcePixels) {
        req->tooLarge = true;
        // The callback cannot stop the loader, so the output is cut to a single pixel and the flag
        // makes Decode discard it.
        gdk_pixbuf_loader_set_size(loader, 1, 1);
        return;
    }
    // Capping the scale at 1 keeps small pictures as they are. 4000 x 3000 with maxSide 1024 gives
    // 0.256 and so 1024 x 768. A very thin picture could round to 0, as 10000 x 2 does at scale
    // 0.1, hence the minimum of 1 for each side.
    const double scale = std::min(1.0, static_cast<double>(req->maxSide) / std::max(width, height));
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * scale + 0.5)),
                               std::max(1, static_cast<int>(height * scale + 0.5)));
}

}  // namespace

std::optional<RgbaPicture> PictureFile::Decode(const std::vector<std::uint8_t>& bytes, int maxSide, std::string& error) {
    if (bytes.empty() || bytes.size() > kMaxFileBytes) {
        error = bytes.empty() ? "the picture is empty" : "the picture is too large";
        return std::nullopt;
    }
    if (!IsPngOrJpeg(bytes)) {
        error = "only PNG and JPEG pictures can be used";
        return std::nullopt;
    }
    const bool png = bytes[0] == 0x89;
    GError* gerror = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(png ? "png" : "jpeg", &gerror);
    if (!loader) {
        error = TakeError(gerror, "no picture loader");
        return std::nullopt;
    }
    // The callback gets a pointer to this local, so it must outlive the write and close calls
    // below.
    SizeRequest req{std::max(1, maxSide)};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &req);
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &gerror) != FALSE;
    if (!ok) error = TakeError(gerror, "the picture could not be read"), gerror = nullptr;
    // The loader is closed even after a failed write. A cut-off file may fail only here, so
    // closing counts towards success; after a failed write no error is requested, which keeps the
    // first message.
    const bool closed = gdk_pixbuf_loader_close(loader, ok ? &gerror : nullptr) != FALSE;
    if (ok && !closed) error = TakeError(gerror, "the picture could not be read");
    ok = ok && closed;
    std::optional<RgbaPicture> out;
    // Tested first, so the pixel limit replaces whatever message the loader left.
    if (req.tooLarge) {
        error = "the picture has too many pixels";
    } else if (ok) {
        out = FromPixbuf(gdk_pixbuf_loader_get_pixbuf(loader));
        if (!out) error = "the picture could not be read";
    }
    g_object_unref(loader);
    return out;
}

std::optional<RgbaPicture> PictureFile::Load(const std::string& path, int maxSide, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    // Checked before reading, so an oversized file is never pulled into memory.
    if (size > kMaxFileBytes) {
        error = path + " is too large";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return Decode(bytes, maxSide, error);
}

// Needs at least width * height * 4 bytes of pixels; a shorter buffer is refused before the loops
// index into it.
std::optional<std::vector<std::uint8_t>> PictureFile::EncodeJpeg(const RgbaPicture& picture, int quality) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return std::nullopt;
    GdkPixbuf* pix = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, picture.width, picture.height);
    if (!pix) return std::nullopt;
    const int stride = gdk_pixbuf_get_rowstride(pix);
    guchar* px = gdk_pixbuf_get_pixels(pix);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* s =
                &picture.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4];
            guchar* d = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x) * 3;
            // JPEG has no alpha, so each channel is blended over white, with 127 added to round to
            // nearest. Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 = 127; alpha 255 keeps
            // the colour and alpha 0 gives 255.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<guchar>((s[c] * s[3] + 255 * (255 - s[3]) + 127) / 255);
        }
    gchar* buffer = nullptr;
    gsize length = 0;
    const std::string q = std::to_string(std::clamp(quality, 1, 100));
    GError* gerror = nullptr;
    const bool ok = gdk_pixbuf_save_to_buffer(pix, &buffer, &length, "jpeg", &gerror, "quality", q.c_str(), nullptr) != FALSE;
    if (gerror) g_error_free(gerror);
    g_object_unref(pix);
    if (!ok) return std::nullopt;
    // The buffer was allocated by GLib, so it is copied and then released with g_free.
    std::vector<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

}  // namespace pellino::platform::picker
