#include "BoardSvg.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "SnakeCurve.h"
#include "game/snakes/board/SBoardGeometry.h"

namespace pellino::snakesboards {
namespace {

using pellino::snakes::SBoardGeometry;
constexpr double K = 100.0;  // SVG units per board unit

struct Theme { const char* Odd; const char* Even; const char* FrameLight; const char* FrameDark; };
// Soft cell pairs with a deeper frame, one per level.
constexpr std::array<Theme, 7> Themes{{
    {"#FFF6E0", "#FFE2B5", "#F2B766", "#D98A2B"},
    {"#EAF7F0", "#C8EBD8", "#6CC495", "#2F9E63"},
    {"#EBF2FF", "#CCDEFB", "#7FA9EA", "#3F72C9"},
    {"#FDEDF3", "#F7D2E0", "#EE8FB0", "#CF5683"},
    {"#F4EFFF", "#DDD2FA", "#A98BE6", "#7653C9"},
    {"#FFFBE0", "#FBEBA3", "#F0CC55", "#CFA220"},
    {"#E8F8F9", "#C3EBEE", "#63C7CF", "#23A0AA"},
}};

struct SnakeColors { const char* Body; const char* Dark; const char* Light; };
constexpr std::array<SnakeColors, 7> SnakePalette{{
    {"#5DBB63", "#2E7D32", "#D4F0C8"},
    {"#FF9F43", "#C4611A", "#FFE3BF"},
    {"#9B6FD6", "#5B36A8", "#E6DAF7"},
    {"#2EC4D6", "#00808C", "#C2F0F5"},
    {"#F06292", "#AA1F55", "#FAD0DE"},
    {"#5C9DF2", "#1F5BB5", "#D3E5FF"},
    {"#F2C12E", "#A97C06", "#FFF1B8"},
}};

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v * K);
    std::string s = buf;
    if (s == "-0.0") s = "0.0";
    return s;
}

std::string Pt(Vec v) { return Num(v.x) + "," + Num(v.y); }

Vec Center(int number) {
    const auto p = SBoardGeometry::CellCenter(number - 1);
    return {p.X, p.Y};
}

void Cells(std::ostringstream& o, const Theme& th) {
    const double c = SBoardGeometry::CellSize;
    o << "  <g id=\"cells\" clip-path=\"url(#boardClip)\">\n";
    for (int n = 1; n <= 100; ++n) {
        const Vec m = Center(n);
        const char* fill = n == 100 ? "url(#goal)" : ((n - 1) % 2 == 0 ? th.Odd : th.Even);
        o << "    <rect x=\"" << Num(m.x - c / 2) << "\" y=\"" << Num(m.y - c / 2) << "\" width=\"" << Num(c)
          << "\" height=\"" << Num(c) << "\" fill=\"" << fill << "\"/>\n";
    }
    o << "  </g>\n";
    // Fine grid lines give the cells crisp edges.
    o << "  <g stroke=\"#000000\" stroke-opacity=\"0.06\" stroke-width=\"1.5\">\n";
    for (int i = 1; i < 10; ++i) {
        const double v = -SBoardGeometry::BoardSize / 2 + i * c;
        o << "    <line x1=\"" << Num(v) << "\" y1=\"-360.0\" x2=\"" << Num(v) << "\" y2=\"360.0\"/>\n";
        o << "    <line x1=\"-360.0\" y1=\"" << Num(v) << "\" x2=\"360.0\" y2=\"" << Num(v) << "\"/>\n";
    }
    o << "  </g>\n";
}

// Cell numbers go on top of the snakes and ladders, each on a small light plate, so a
// head or a ladder end never hides one. They are glyph outlines, not <text>: drawing the
// board then needs no text engine.
bool Numbers(std::ostringstream& o, const pellino::tools::TextOutline& font, std::string& error) {
    const double c = SBoardGeometry::CellSize;
    o << "  <g id=\"numbers\">\n";
    o << "    <g fill=\"#FFFFFF\" fill-opacity=\"0.82\" stroke=\"#3A3A48\" stroke-opacity=\"0.18\" stroke-width=\"1\">\n";
    for (int n = 1; n <= 100; ++n) {
        const Vec m = Center(n);
        const int digits = n < 10 ? 1 : (n < 100 ? 2 : 3);
        const double w = 0.04 + 0.1 * digits;
        o << "      <rect x=\"" << Num(m.x - c / 2 + 0.025) << "\" y=\"" << Num(m.y - c / 2 + 0.025)
          << "\" width=\"" << Num(w) << "\" height=\"" << Num(0.21) << "\" rx=\"5\"/>\n";
    }
    o << "    </g>\n";
    // Each digit's outline once; the numbers place copies of them.
    o << "    <defs>\n";
    for (char digit = '0'; digit <= '9'; ++digit) {
        const auto run = font.Layout(std::string(1, digit), 17, 0, 0, 0, pellino::tools::TextAnchor::Start, error);
        if (!run) return false;
        o << "      <path id=\"digit" << digit << "\" d=\"" << run->PathData() << "\"/>\n";
    }
    o << "    </defs>\n";
    o << "    <g fill=\"#3A3A48\" fill-opacity=\"0.9\">\n";
    char at[64];
    for (int n = 1; n <= 100; ++n) {
        const Vec m = Center(n);
        // Baseline start of the number, on the same 0.1-unit grid as the rest of the picture.
        const double x = std::stod(Num(m.x - c / 2 + 0.045)), y = std::stod(Num(m.y - c / 2 + 0.195));
        const auto run = font.Layout(std::to_string(n), 17, 0, x, y, pellino::tools::TextAnchor::Start, error);
        if (!run) return false;
        o << "      ";
        for (const auto& glyph : run->glyphs) {
            std::snprintf(at, sizeof at, "\" x=\"%.2f\" y=\"%.2f\"/>", glyph.x, glyph.y);
            o << "<use href=\"#digit" << glyph.text << at;
        }
        o << "\n";
    }
    o << "    </g>\n  </g>\n";
    return true;
}

void Ladder(std::ostringstream& o, const pellino::snakes::Info& l) {
    const Vec f = Center(l.From), t = Center(l.To);
    const double dx = t.x - f.x, dy = t.y - f.y, len = std::hypot(dx, dy);
    const Vec u{dx / len, dy / len}, n{-u.y, u.x};
    const double half = 0.13, overhang = 0.1;
    auto at = [&](double s, double side) {
        return Vec{f.x + u.x * s + n.x * side * half, f.y + u.y * s + n.y * side * half};
    };
    std::ostringstream rails, rungs;
    for (double side : {-1.0, 1.0})
        rails << "M" << Pt(at(-overhang, side)) << " L" << Pt(at(len + overhang, side)) << " ";
    const int count = std::max(2, static_cast<int>(std::floor((len + overhang) / 0.2)));
    const double step = (len + 2 * overhang) / (count + 1);
    for (int i = 1; i <= count; ++i) {
        const double s = -overhang + i * step;
        rungs << "M" << Pt(at(s, -1)) << " L" << Pt(at(s, 1)) << " ";
    }
    o << "    <g id=\"ladder" << l.Index << "\" stroke-linecap=\"round\" fill=\"none\">\n";
    o << "      <g transform=\"translate(3,4)\" stroke=\"#000000\" stroke-opacity=\"0.18\">"
      << "<path d=\"" << rungs.str() << "\" stroke-width=\"6\"/><path d=\"" << rails.str()
      << "\" stroke-width=\"8\"/></g>\n";
    o << "      <path d=\"" << rungs.str() << "\" stroke=\"#B0733A\" stroke-width=\"5.5\"/>\n";
    o << "      <path d=\"" << rungs.str() << "\" stroke=\"#D9A066\" stroke-width=\"2\"/>\n";
    o << "      <path d=\"" << rails.str() << "\" stroke=\"#7A4A21\" stroke-width=\"8\"/>\n";
    o << "      <path d=\"" << rails.str() << "\" stroke=\"#C98A4B\" stroke-width=\"3.5\"/>\n";
    o << "    </g>\n";
}

// The snake colour closest to each level's cells, left out so every snake stands out.
constexpr std::array<size_t, 7> ClashingSnakeColor{1, 0, 5, 4, 2, 6, 3};

const SnakeColors& SnakeColor(int level, int index) {
    const size_t skip = ClashingSnakeColor[static_cast<size_t>(level) % ClashingSnakeColor.size()];
    size_t k = static_cast<size_t>(index) % (SnakePalette.size() - 1);
    if (k >= skip) ++k;
    return SnakePalette[k];
}

void Snake(std::ostringstream& o, const pellino::snakes::Info& s, int level) {
    const SnakeColors& col = SnakeColor(level, s.Index);
    const SnakeCurve curve(Center(s.From), Center(s.To), s.Index);
    const int samples = 140;
    auto halfWidth = [](double t) { return 0.022 + 0.115 * std::pow(1.0 - t, 0.8); };
    auto outline = [&](double scale) {
        std::ostringstream d;
        std::vector<Vec> left, right;
        for (int i = 0; i <= samples; ++i) {
            const double t = static_cast<double>(i) / samples;
            const Vec p = curve.At(t), tg = curve.Tangent(t);
            const Vec n{-tg.y, tg.x};
            const double w = halfWidth(t) * scale;
            left.push_back({p.x + n.x * w, p.y + n.y * w});
            right.push_back({p.x - n.x * w, p.y - n.y * w});
        }
        d << "M" << Pt(left[0]);
        for (size_t i = 1; i < left.size(); ++i) d << " L" << Pt(left[i]);
        // Round the tail tip.
        const Vec tip = curve.At(1.0), tg = curve.Tangent(1.0);
        d << " Q" << Pt({tip.x + tg.x * 0.05, tip.y + tg.y * 0.05}) << " " << Pt(right.back());
        for (size_t i = right.size() - 1; i-- > 0;) d << " L" << Pt(right[i]);
        d << " Z";
        return d.str();
    };
    std::ostringstream spine;
    spine << "M" << Pt(curve.At(0.0));
    for (int i = 1; i <= samples; ++i) spine << " L" << Pt(curve.At(static_cast<double>(i) / samples));

    const std::string body = outline(1.0);
    const std::string id = "snake" + std::to_string(s.Index);
    o << "    <g id=\"" << id << "\">\n";
    o << "      <clipPath id=\"" << id << "Clip\"><path d=\"" << body << "\"/></clipPath>\n";
    o << "      <path d=\"" << body << "\" transform=\"translate(4,6)\" fill=\"#000000\" fill-opacity=\"0.2\"/>\n";
    o << "      <path d=\"" << body << "\" fill=\"" << col.Body << "\"/>\n";
    // Bands across the body: a wide dashed stroke along the spine, cut to the body.
    o << "      <path d=\"" << spine.str() << "\" clip-path=\"url(#" << id << "Clip)\" fill=\"none\" stroke=\""
      << col.Dark << "\" stroke-opacity=\"0.45\" stroke-width=\"40\" stroke-dasharray=\"8 12\"/>\n";
    o << "      <path d=\"" << outline(0.36) << "\" fill=\"" << col.Light << "\" fill-opacity=\"0.75\"/>\n";
    o << "      <path d=\"" << body << "\" fill=\"none\" stroke=\"" << col.Dark
      << "\" stroke-width=\"2.2\" stroke-linejoin=\"round\"/>\n";

    // Head: looks away from the body, with eyes and a forked tongue.
    const Vec h = curve.At(0.0), back = curve.Tangent(0.0);
    const Vec f{-back.x, -back.y}, n{-f.y, f.x};
    const double angle = std::atan2(f.y, f.x) * 180.0 / 3.14159265358979323846;
    auto off = [&](double along, double side) { return Vec{h.x + f.x * along + n.x * side, h.y + f.y * along + n.y * side}; };
    const Vec tongue0 = off(0.19, 0), tongue1 = off(0.29, 0);
    o << "      <path d=\"M" << Pt(tongue0) << " L" << Pt(tongue1) << " L" << Pt(off(0.34, 0.035)) << " M"
      << Pt(tongue1) << " L" << Pt(off(0.34, -0.035))
      << "\" fill=\"none\" stroke=\"#E53935\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
    const Vec hc = off(0.03, 0);
    o << "      <ellipse cx=\"" << Num(hc.x) << "\" cy=\"" << Num(hc.y) << "\" rx=\"19\" ry=\"15.5\" transform=\"rotate("
      << angle << " " << Pt(hc) << ")\" fill=\"" << col.Body << "\" stroke=\"" << col.Dark
      << "\" stroke-width=\"2.2\"/>\n";
    for (double side : {-1.0, 1.0}) {
        const Vec e = off(0.085, side * 0.07), p = off(0.098, side * 0.07);
        o << "      <circle cx=\"" << Num(e.x) << "\" cy=\"" << Num(e.y)
          << "\" r=\"4.4\" fill=\"#FFFFFF\" stroke=\"" << col.Dark << "\" stroke-width=\"1\"/>\n";
        o << "      <circle cx=\"" << Num(p.x) << "\" cy=\"" << Num(p.y) << "\" r=\"2.3\" fill=\"#1B1B24\"/>\n";
    }
    for (double side : {-1.0, 1.0}) {
        const Vec nostril = off(0.18, side * 0.028);
        o << "      <circle cx=\"" << Num(nostril.x) << "\" cy=\"" << Num(nostril.y) << "\" r=\"1.1\" fill=\"" << col.Dark
          << "\"/>\n";
    }
    o << "    </g>\n";
}

}  // namespace

std::optional<std::string> BoardSvg(const pellino::snakes::SLevel& level, const pellino::tools::TextOutline& font,
                                    std::string& error) {
    const Theme& th = Themes[static_cast<size_t>(level.Level) % Themes.size()];
    const double half = SBoardGeometry::PictureSize / 2.0;
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    o << "<!-- Generated by tools/snakesboards from the level table; do not edit. Level " << level.Level << ". -->\n";
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"760\" height=\"760\" viewBox=\"" << Num(-half) << " "
      << Num(-half) << " " << Num(2 * half) << " " << Num(2 * half) << "\">\n";
    o << "  <defs>\n";
    o << "    <linearGradient id=\"frame\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\""
      << th.FrameLight << "\"/><stop offset=\"1\" stop-color=\"" << th.FrameDark << "\"/></linearGradient>\n";
    o << "    <radialGradient id=\"goal\" cx=\"0.5\" cy=\"0.5\" r=\"0.6\"><stop offset=\"0\" stop-color=\"#FFF3B0\"/>"
         "<stop offset=\"1\" stop-color=\"#FFC93C\"/></radialGradient>\n";
    o << "    <clipPath id=\"boardClip\"><rect x=\"-360\" y=\"-360\" width=\"720\" height=\"720\" rx=\"12\"/></clipPath>\n";
    o << "  </defs>\n";
    o << "  <rect x=\"" << Num(-half) << "\" y=\"" << Num(-half) << "\" width=\"" << Num(2 * half) << "\" height=\""
      << Num(2 * half) << "\" rx=\"34\" fill=\"url(#frame)\"/>\n";
    o << "  <rect x=\"" << Num(-half + 0.05) << "\" y=\"" << Num(-half + 0.05) << "\" width=\"" << Num(2 * half - 0.1)
      << "\" height=\"" << Num(2 * half - 0.1) << "\" rx=\"29\" fill=\"none\" stroke=\"#FFFFFF\" stroke-opacity=\"0.35\" "
         "stroke-width=\"3\"/>\n";
    o << "  <rect x=\"-363\" y=\"-363\" width=\"726\" height=\"726\" rx=\"14\" fill=\"#000000\" fill-opacity=\"0.18\"/>\n";
    Cells(o, th);
    o << "  <g id=\"ladders\">\n";
    for (const auto& l : level.Ladders) Ladder(o, l);
    o << "  </g>\n  <g id=\"snakes\">\n";
    for (const auto& s : level.Snakes) Snake(o, s, level.Level);
    o << "  </g>\n";
    if (!Numbers(o, font, error)) return std::nullopt;
    o << "</svg>\n";
    return o.str();
}

}  // namespace pellino::snakesboards
