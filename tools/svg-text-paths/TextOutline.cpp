/*
 * Turns a line of UTF-8 text into SVG path data, one path per shaped glyph. Open loads the same
 * font file into FreeType, which supplies outlines, and HarfBuzz, which supplies glyph ids and
 * positions. Layout shapes the text, measures it to apply the anchor, then walks the glyphs and
 * has FreeType replay each outline through callbacks that append SVG commands to a PathWriter.
 * Both libraries work in font units, so a single factor, size divided by units per em, converts
 * everything to user units.
 */
#include "TextOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <cstdio>

namespace pellino::tools {

namespace {

struct PathWriter {
    std::string d;
    double originX = 0;
    double originY = 0;
    double scale = 1;

    // Font y grows upward and SVG y downward, hence the subtraction. With origin y 100 and scale
    // 0.016, a point at y 500 is written as 92.00.
    void Point(const FT_Vector* p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f %.2f", originX + static_cast<double>(p->x) * scale,
                      originY - static_cast<double>(p->y) * scale);
        d += buf;
    }
};

PathWriter& Writer(void* user) { return *static_cast<PathWriter*>(user); }

// FreeType doesn't report the end of a contour, so each new one closes its predecessor here, and
// Layout closes the last. A nonzero return from any of these callbacks would abort the
// decomposition.
int MoveTo(const FT_Vector* to, void* user) {
    auto& w = Writer(user);
    if (!w.d.empty()) w.d += "Z";
    w.d += "M";
    w.Point(to);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    Writer(user).d += "L";
    Writer(user).Point(to);
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto& w = Writer(user);
    w.d += "Q";
    w.Point(control);
    w.d += " ";
    w.Point(to);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto& w = Writer(user);
    w.d += "C";
    w.Point(c1);
    w.d += " ";
    w.Point(c2);
    w.d += " ";
    w.Point(to);
    return 0;
}

}  // namespace

std::string TextRun::PathData() const {
    std::string d;
    for (const GlyphPath& g : glyphs) d += g.d;
    return d;
}

struct TextOutline::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;

    // Open can fail halfway, so each handle may still be null. The face goes before the library,
    // because FT_Done_FreeType also frees any faces left open.
    ~Impl() {
        if (font) hb_font_destroy(font);
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

TextOutline::TextOutline(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextOutline::~TextOutline() = default;

std::unique_ptr<TextOutline> TextOutline::Open(const std::string& fontFile, std::string& error) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->lib) != 0 || FT_New_Face(impl->lib, fontFile.c_str(), 0, &impl->face) != 0) {
        error = "cannot open font " + fontFile;
        return nullptr;
    }
    // HarfBuzz reads the same file for shaping; its positions are in font units (no hinting,
    // no rounding to pixels) and its glyph ids are FreeType's.
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(fontFile.c_str());
    if (!blob) {
        error = "cannot read font " + fontFile;
        return nullptr;
    }
    hb_face_t* face = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, and the font one to the face, so the local
    // references can be dropped at once.
    hb_blob_destroy(blob);
    impl->font = hb_font_create(face);
    hb_face_destroy(face);
    const int upem = static_cast<int>(impl->face->units_per_EM);
    hb_font_set_scale(impl->font, upem, upem);
    return std::unique_ptr<TextOutline>(new TextOutline(std::move(impl)));
}

// Although const, each call loads glyphs into the face's single glyph slot, so calls on one object
// must not overlap. Empty text gives a run with no glyphs and zero advance.
std::optional<TextRun> TextOutline::Layout(const std::string& text, double size, double spacing, double x, double y,
                                           TextAnchor anchor, std::string& error) const {
    FT_Face face = impl_->face;
    const double scale = size / face->units_per_EM;
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(impl_->font, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);

    double width = 0;
    // Spacing follows the last glyph too, so it counts towards the width that Middle and End shift
    // by.
    for (unsigned i = 0; i < count; ++i) width += pos[i].x_advance * scale + spacing;
    double penX = x - (anchor == TextAnchor::Middle ? width / 2 : anchor == TextAnchor::End ? width : 0);

    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    TextRun run;
    run.advance = width;
    for (unsigned i = 0; i < count; ++i) {
        // Clusters are byte offsets into text, and a glyph's characters run to the next higher
        // offset in use. If "ffix" shapes to a ligature and an x, the clusters are 0 and 3, giving
        // "ffi" and "x". Searching all glyphs keeps this independent of their order.
        const unsigned start = info[i].cluster;
        unsigned end = static_cast<unsigned>(text.size());
        for (unsigned k = 0; k < count; ++k)
            if (info[k].cluster > start && info[k].cluster < end) end = info[k].cluster;
        GlyphPath glyph{text.substr(start, end - start), {}};
        // After shaping, codepoint holds a glyph id, and 0 is the font's missing-glyph entry.
        if (info[i].codepoint == 0) {
            error = "no glyph for \"" + glyph.text + "\"";
            hb_buffer_destroy(buf);
            return std::nullopt;
        }
        if (FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            error = "cannot load the glyph for \"" + glyph.text + "\"";
            hb_buffer_destroy(buf);
            return std::nullopt;
        }
        PathWriter w;
        w.originX = penX + pos[i].x_offset * scale;
        w.originY = y - pos[i].y_offset * scale;
        w.scale = scale;
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &w) != 0) {
            error = "bad outline for \"" + glyph.text + "\"";
            hb_buffer_destroy(buf);
            return std::nullopt;
        }
        // A space has no contours, so its path stays empty, but its entry is kept and the pen
        // still advances.
        if (!w.d.empty()) w.d += "Z";
        glyph.d = std::move(w.d);
        glyph.x = w.originX;
        glyph.y = w.originY;
        run.glyphs.push_back(std::move(glyph));
        penX += pos[i].x_advance * scale + spacing;
    }
    hb_buffer_destroy(buf);
    return run;
}

}  // namespace pellino::tools
