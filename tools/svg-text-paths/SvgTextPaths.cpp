// Prints the outlines of a text as SVG path data, one character per line, so
// a sprite can carry its lettering as paths instead of a <text> element.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct PathWriter {
    std::string d;
    double originX = 0;
    double originY = 0;
    double scale = 1;

    void Point(const FT_Vector* p) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f %.2f", originX + static_cast<double>(p->x) * scale,
                      originY - static_cast<double>(p->y) * scale);
        d += buf;
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<PathWriter*>(user);
    if (!w->d.empty()) w->d += "Z";
    w->d += "M";
    w->Point(to);
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* w = static_cast<PathWriter*>(user);
    w->d += "L";
    w->Point(to);
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* w = static_cast<PathWriter*>(user);
    w->d += "Q";
    w->Point(control);
    w->d += " ";
    w->Point(to);
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* w = static_cast<PathWriter*>(user);
    w->d += "C";
    w->Point(c1);
    w->d += " ";
    w->Point(c2);
    w->d += " ";
    w->Point(to);
    return 0;
}

struct Character {
    unsigned long codePoint = 0;
    std::string utf8;
};

// Characters of a UTF-8 string; a malformed or cut-off byte stands for itself.
std::vector<Character> Characters(const std::string& s) {
    std::vector<Character> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (i + extra >= s.size()) extra = 0;
        unsigned long cp = extra == 0 ? c : (c & (0x3F >> extra));
        for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back({cp, s.substr(i, extra + 1)});
        i += 1 + extra;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s FONT SIZE SPACING X Y TEXT\n", argv[0]);
        return 2;
    }
    const double size = std::atof(argv[2]);
    const double spacing = std::atof(argv[3]);
    double penX = std::atof(argv[4]);
    const double baseline = std::atof(argv[5]);
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "%s: cannot open font %s\n", argv[0], argv[1]);
        return 1;
    }
    const double scale = size / face->units_per_EM;
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    FT_UInt previous = 0;
    for (const Character& ch : Characters(argv[6])) {
        const unsigned long cp = ch.codePoint;
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
            FT_Vector kern{};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0) {
                penX += static_cast<double>(kern.x) * scale;
            }
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            std::fprintf(stderr, "%s: no glyph for U+%04lX\n", argv[0], cp);
            return 1;
        }
        PathWriter w;
        w.originX = penX;
        w.originY = baseline;
        w.scale = scale;
        if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &w) != 0) {
            std::fprintf(stderr, "%s: bad outline for U+%04lX\n", argv[0], cp);
            return 1;
        }
        if (!w.d.empty()) w.d += "Z";
        std::printf("%s %s\n", ch.utf8.c_str(), w.d.c_str());
        penX += static_cast<double>(face->glyph->advance.x) * scale + spacing;
        previous = glyph;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return std::ferror(stdout) != 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
