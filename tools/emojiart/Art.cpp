/*
 * Builds the SVG text for the pieces the animations share: timing curves, gradients, face parts
 * and small props. The drawing functions return markup and leave adding it to the caller, which
 * can first join strings and wrap them in a moving group. Those that use a gradient or filter also
 * register its definition in the Svg they are given, so their markup belongs in that same Svg.
 * Nothing here keeps state between frames, so a picture depends only on the arguments.
 */
#include "Art.h"

#include <algorithm>
#include <cmath>

namespace pellino::emojiart {

double Frac(double v) {
    // floor rounds down, so negative input wraps upwards too: -0.25 gives 0.75, and 1.25 gives
    // 0.25.
    return v - std::floor(v);
}

// The offset counts in whole turns, not radians: 0.25 starts at the peak. Cycles must be a whole
// number for a loop to close without a jump.
double Wave(double t, double cycles, double offset) {
    return std::sin(2 * Pi * (cycles * t + offset));
}

double Smooth(double a, double b, double v) {
    // The two edges must differ, or this divides by zero. With edges 0.15 and 0.35, v = 0.2 gives
    // x = 0.25 and a result of about 0.156.
    const double x = std::clamp((v - a) / (b - a), 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// Zero at both ends of p, so a prop can jump from the end of its path back to the start unseen.
// The two fades should not overlap, since the fade-in test wins. With fadeOut 0.3, p = 0.85 is
// halfway down and gives 0.5.
double FadeInOut(double p, double fadeIn, double fadeOut) {
    if (p < fadeIn) return Smooth(0, fadeIn, p);
    if (p > 1 - fadeOut) return 1 - Smooth(1 - fadeOut, 1, p);
    return 1;
}

// Snaps near-opaque content to plain markup without a group, and near-invisible content to an
// empty string.
std::string Faded(double opacity, const std::string& content) {
    if (opacity >= 0.95) return content;
    if (opacity < 0.05) return {};
    return Group("opacity=\"" + Num(opacity) + "\"", content);
}

namespace {

std::string Stops(std::initializer_list<std::pair<double, const char*>> stops) {
    std::string s;
    for (const auto& [offset, colour] : stops)
        s += "<stop offset=\"" + Num(offset) + "\" stop-color=\"" + colour + "\"/>";
    return s;
}

std::string Radial(const std::string& id, std::initializer_list<std::pair<double, const char*>> stops) {
    // The centre is given in fractions of the painted shape's box, so the highlight sits at the
    // upper left whatever the size.
    return "<radialGradient id=\"" + id + "\" cx=\"0.38\" cy=\"0.3\" r=\"0.78\">" + Stops(stops) + "</radialGradient>";
}

std::string Linear(const std::string& id, std::initializer_list<std::pair<double, const char*>> stops) {
    return "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">" + Stops(stops) +
           "</linearGradient>";
}

// The name is also the element id that Fill refers to, so a new gradient needs a branch here
// first.
std::string Definition(const std::string& name) {
    if (name == "face") return Radial(name, {{0, "#FFF4A8"}, {0.5, "#FFD23A"}, {1, "#F0A200"}});
    if (name == "angry") return Radial(name, {{0, "#FFA27E"}, {0.5, "#F0452E"}, {1, "#B3160F"}});
    if (name == "heart") return Radial(name, {{0, "#FF9A9D"}, {0.55, "#E8262D"}, {1, "#A30D12"}});
    if (name == "drop") return Radial(name, {{0, "#E6F7FF"}, {0.5, "#72CBFF"}, {1, "#1E8FE0"}});
    if (name == "blue") return Linear(name, {{0, "#72CBFF"}, {0.5, "#0F95E4"}, {1, "#0A66A0"}});
    if (name == "red") return Linear(name, {{0, "#F2585C"}, {0.5, "#D42026"}, {1, "#85090D"}});
    if (name == "green") return Linear(name, {{0, "#45D684"}, {0.5, "#039543"}, {1, "#016130"}});
    if (name == "gold") return Linear(name, {{0, "#FFEB99"}, {0.5, "#F5B700"}, {1, "#D99A00"}});
    if (name == "wood") return Linear(name, {{0, "#C98A4E"}, {0.5, "#8B5A2B"}, {1, "#5C3717"}});
    return {};
}

}  // namespace

std::string Fill(Svg& svg, const std::string& name) {
    svg.Define(name, Definition(name));
    return "url(#" + name + ")";
}

std::string GroundShadow(Svg& svg, double cx, double cy, double rx, double opacity) {
    // The blur spreads past the flat ellipse, so the filter area is made much taller. For rx = 34
    // the shape is 10.2 high, and 80% adds about 8 units above and below.
    svg.Define("soft",
               "<filter id=\"soft\" x=\"-20%\" y=\"-80%\" width=\"140%\" height=\"260%\">"
               "<feGaussianBlur stdDeviation=\"2.2\"/></filter>");
    return Ellipse(cx, cy, rx, rx * 0.15,
                   "fill=\"" + std::string(ink::Shadow) + "\" opacity=\"" + Num(opacity) + "\" filter=\"url(#soft)\"");
}

std::string FaceDisc(Svg& svg, const std::string& gradient, const char* outline) {
    // The disc follows the Face constants, but the gloss marks below have fixed coordinates and
    // must be moved by hand with it.
    std::string s = Circle(FaceX, FaceY, FaceR,
                           "fill=\"" + Fill(svg, gradient) + "\" stroke=\"" + outline + "\" stroke-width=\"3.5\"");
    // Gloss: a soft oval top left and a small dot on the lower right, as on the pawns' heads.
    s += Ellipse(48, 42, 17, 9.5, "fill=\"#FFFFFF\" opacity=\"0.6\" transform=\"rotate(-30 48 42)\"");
    s += Circle(92, 94, 3, "fill=\"#FFFFFF\" opacity=\"0.35\"");
    return s;
}

std::string OpenEye(double cx, double cy, double rx, double ry, double openness) {
    const std::string dark = std::string("fill=\"") + ink::Feature + "\"";
    // A nearly shut eye would be a sliver, so a slightly sagging lid line replaces it.
    if (openness < 0.3) {
        PathData d;
        d.M(cx - rx * 1.3, cy + 1).Q(cx, cy + 3, cx + rx * 1.3, cy + 1);
        return Path(d, std::string("fill=\"none\" stroke=\"") + ink::Feature + "\" stroke-width=\"4.5\"");
    }
    std::string s = Ellipse(cx, cy, rx, ry * openness, dark);
    // The glint moves down with the closing lid but stays round until openness drops below about
    // 0.71.
    s += Ellipse(cx - rx * 0.35, cy - ry * 0.4 * openness, rx * 0.4, rx * 0.4 * std::min(1.0, openness * 1.4),
                 "fill=\"#FFFFFF\"");
    return s;
}

std::string HappyEye(double cx, double cy, double w, double width) {
    PathData d;
    // A quadratic curve reaches only halfway to its control point: for w = 8 the ends lie at cy +
    // 2.8 and the top at cy - 2.4.
    d.M(cx - w, cy + w * 0.35).Q(cx, cy - w * 0.95, cx + w, cy + w * 0.35);
    return Path(d, std::string("fill=\"none\" stroke=\"") + ink::Feature + "\" stroke-width=\"" + Num(width) + "\"");
}

std::string Brow(double x1, double y1, double x2, double y2, double bend, double width, const char* colour) {
    PathData d;
    // SVG y grows downwards, so a positive bend arches the brow and a negative one makes it sag,
    // by half the bend at the middle.
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2 - bend;
    d.M(x1, y1).Q(mx, my, x2, y2);
    return Path(d, std::string("fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"" + Num(width) + "\"");
}

std::string Blush(double cx, double cy) {
    return Ellipse(cx, cy, 8, 4.5, std::string("fill=\"") + ink::Blush + "\" opacity=\"0.45\"");
}

std::string Heart(Svg& svg, double cx, double cy, double s, double opacity) {
    // The outline is written in units of s around the centre, so s is roughly half the width: s =
    // 10 gives a heart 21 wide and 20 high.
    auto X = [&](double v) { return cx + v * s; };
    auto Y = [&](double v) { return cy + v * s; };
    PathData d;
    d.M(X(0), Y(0.95))
        .C(X(-0.6), Y(0.5), X(-1.05), Y(0.15), X(-1.05), Y(-0.35))
        .C(X(-1.05), Y(-0.8), X(-0.7), Y(-1.05), X(-0.48), Y(-1.05))
        .C(X(-0.25), Y(-1.05), X(-0.05), Y(-0.9), X(0), Y(-0.62))
        .C(X(0.05), Y(-0.9), X(0.25), Y(-1.05), X(0.48), Y(-1.05))
        .C(X(0.7), Y(-1.05), X(1.05), Y(-0.8), X(1.05), Y(-0.35))
        .C(X(1.05), Y(0.15), X(0.6), Y(0.5), X(0), Y(0.95))
        .Z();
    std::string g =
        Path(d, "fill=\"" + Fill(svg, "heart") + "\" stroke=\"" + ink::RedOutline + "\" stroke-width=\"2.5\"");
    g += Ellipse(X(-0.5), Y(-0.5), s * 0.28, s * 0.17,
                 "fill=\"#FFFFFF\" opacity=\"0.7\" transform=\"" + Rotate(-35, X(-0.5), Y(-0.5)) + "\"");
    return Faded(opacity, g);
}

std::string Drop(Svg& svg, double cx, double cy, double r, double opacity) {
    PathData d;
    // The centre is that of the round part; the tip reaches 1.9 r above it and the bottom r below.
    d.M(cx, cy - r * 1.9)
        .C(cx + r * 0.4, cy - r * 1.1, cx + r, cy - r * 0.55, cx + r, cy)
        .C(cx + r, cy + r * 0.6, cx + r * 0.55, cy + r, cx, cy + r)
        .C(cx - r * 0.55, cy + r, cx - r, cy + r * 0.6, cx - r, cy)
        .C(cx - r, cy - r * 0.55, cx - r * 0.4, cy - r * 1.1, cx, cy - r * 1.9)
        .Z();
    std::string g = Path(d, "fill=\"" + Fill(svg, "drop") + "\" stroke=\"" + ink::BlueOutline + "\" stroke-width=\"" +
                                Num(std::clamp(r * 0.35, 1.2, 2.2)) + "\"");
    g += Ellipse(cx - r * 0.35, cy - r * 0.2, r * 0.22, r * 0.38, "fill=\"#FFFFFF\" opacity=\"0.8\"");
    return Faded(opacity, g);
}

std::string Puff(double cx, double cy, double r, double opacity, const char* fill, const char* edge) {
    // Outline first (each circle a little larger, in the edge colour), then the fill over it, so the
    // circles merge into one cloud with one outer line.
    std::string edges, fills;
    // Each row holds the x offset, y offset and radius of one circle, in multiples of r.
    const double parts[3][3] = {{-0.55, 0.2, 0.7}, {0.5, 0.25, 0.72}, {0, -0.3, 0.85}};
    for (const auto& p : parts) {
        // The extra 1.8 is not scaled, so the edge keeps its thickness as the puff grows.
        edges += Circle(cx + p[0] * r, cy + p[1] * r, p[2] * r + 1.8, std::string("fill=\"") + edge + "\"");
        fills += Circle(cx + p[0] * r, cy + p[1] * r, p[2] * r, std::string("fill=\"") + fill + "\"");
    }
    // Fading the whole cloud as one group keeps the overlaps between circles from showing through.
    return Faded(opacity, edges + fills);
}

std::string Sparkle(double cx, double cy, double r, const char* fill, double opacity) {
    // Callers let r fall to zero between flashes, and then nothing is drawn.
    if (r <= 0.2 || opacity <= 0.01) return {};
    // Control points this close to the centre bend the sides inwards, giving four points; a
    // smaller factor makes them thinner.
    const double k = r * 0.28;
    PathData d;
    d.M(cx, cy - r)
        .Q(cx + k, cy - k, cx + r, cy)
        .Q(cx + k, cy + k, cx, cy + r)
        .Q(cx - k, cy + k, cx - r, cy)
        .Q(cx - k, cy - k, cx, cy - r);
    d.Z();
    std::string attrs = std::string("fill=\"") + fill + "\"";
    if (opacity < 1) attrs += " opacity=\"" + Num(opacity) + "\"";
    return Path(d, attrs);
}

}  // namespace pellino::emojiart
