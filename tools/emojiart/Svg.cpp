/*
 * Builds SVG markup as plain strings, with coordinates rounded to tenths. PathData keeps its
 * current point in whole tenths and writes each new point as a difference from it, so its calls
 * must come in drawing order, starting with M. The element helpers return finished markup that the
 * caller passes to Svg::Add or nests through Group. Svg gathers definitions and body separately,
 * and Text joins them and shortens the colours in one last pass.
 */
#include "Svg.h"

#include <cmath>
#include <cstdio>

namespace pellino::emojiart {

namespace {

long Tenths(double v) {
    return std::lround(v * 10.0);
}

// Works on whole tenths, so no floating-point digits can leak into the text. The zero before the
// point is dropped only when a fraction follows: 5 gives ".5", -123 gives "-12.3", 120 gives "12"
// and 0 still gives "0".
std::string FromTenths(long t) {
    const bool negative = t < 0;
    const long a = negative ? -t : t;
    std::string s = negative ? "-" : "";
    if (a >= 10 || a % 10 == 0) s += std::to_string(a / 10);
    if (a % 10 != 0) {
        s += '.';
        s += static_cast<char>('0' + a % 10);
    }
    return s;
}

// Appends a number to path data: after another number it needs a space, unless its minus
// sign already separates the two.
void AppendNumber(std::string& d, const std::string& number) {
    if (!d.empty()) {
        const char last = d.back();
        const bool afterNumber = (last >= '0' && last <= '9') || last == '.';
        // After "l5", "-3" joins directly as "l5-3", but ".5" needs the space, since "l5.5" would
        // read as one number. After a command letter nothing is needed.
        if (afterNumber && number[0] != '-') d += ' ';
    }
    d += number;
}

}  // namespace

std::string Num(double v) {
    return FromTenths(Tenths(v));
}

void PathData::Point(double x, double y, bool move) {
    // Rounds the absolute position first and subtracts afterwards. For x = 0, .14, .28, .42 the
    // tenths are 0, 1, 3, 4, so the steps add up to .4; rounding each step of .14 alone would end
    // at .3.
    const long tx = Tenths(x), ty = Tenths(y);
    AppendNumber(d_, FromTenths(tx - curX_));
    AppendNumber(d_, FromTenths(ty - curY_));
    if (move) {
        curX_ = tx;
        curY_ = ty;
    }
}

PathData& PathData::M(double x, double y) {
    d_ += 'm';
    Point(x, y, true);
    // Z needs this start later. For the first M the current point is still 0,0, so the relative
    // "m" carries the absolute position.
    startX_ = curX_;
    startY_ = curY_;
    return *this;
}

PathData& PathData::L(double x, double y) {
    d_ += 'l';
    Point(x, y, true);
    return *this;
}

PathData& PathData::Q(double cx, double cy, double x, double y) {
    d_ += 'q';
    // Relative curve commands measure the control point and the end point from the segment's
    // start, so the current point may move only with the last one.
    Point(cx, cy, false);
    Point(x, y, true);
    return *this;
}

PathData& PathData::C(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    d_ += 'c';
    Point(c1x, c1y, false);
    Point(c2x, c2y, false);
    Point(x, y, true);
    return *this;
}

PathData& PathData::Z() {
    d_ += 'z';
    // Closing a path moves the pen back to the start of the subpath, and a command after Z is
    // measured from there.
    curX_ = startX_;
    curY_ = startY_;
    return *this;
}

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// "#RRGGBB" with doubled digits becomes "#RGB": the same colour in half the text.
std::string ShortColours(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The closing quote right after six digits limits this to a colour that ends its attribute
        // value. Lower-case digits don't match and are copied as they are.
        if (text[i] == '#' && i + 7 < text.size() && text[i + 7] == '"') {
            bool hex = true;
            for (size_t k = 1; k <= 6; ++k) hex = hex && IsHex(text[i + k]);
            if (hex && text[i + 1] == text[i + 2] && text[i + 3] == text[i + 4] && text[i + 5] == text[i + 6]) {
                out += '#';
                out += text[i + 1];
                out += text[i + 3];
                out += text[i + 5];
                // Together with the loop's own step this skips all seven characters of the colour;
                // the quote is copied in the next round.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

void Svg::Define(const std::string& name, const std::string& markup) {
    // emplace keeps the first markup stored under a name, so later calls with the same name change
    // nothing. The map also sorts by name, which makes the output independent of the order of
    // definition.
    defs_.emplace(name, markup);
}

std::string Svg::Text() const {
    const std::string s = std::to_string(size_);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + s + " " + s + "\" width=\"" + s +
                      "\" height=\"" + s + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    if (!defs_.empty()) {
        out += "<defs>";
        for (const auto& [name, markup] : defs_) out += markup;
        out += "</defs>";
    }
    out += body_;
    out += "</svg>\n";
    return ShortColours(out);
}

namespace {
// Takes an element without its closing "/>" and ends it after the extra attributes, which are
// inserted unescaped.
std::string WithAttrs(std::string element, std::string_view attrs) {
    if (!attrs.empty()) {
        element += ' ';
        element += attrs;
    }
    element += "/>";
    return element;
}
}  // namespace

std::string Circle(double cx, double cy, double r, std::string_view attrs) {
    return WithAttrs("<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(r) + "\"", attrs);
}

std::string Ellipse(double cx, double cy, double rx, double ry, std::string_view attrs) {
    return WithAttrs(
        "<ellipse cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" rx=\"" + Num(rx) + "\" ry=\"" + Num(ry) + "\"", attrs);
}

std::string Path(const PathData& d, std::string_view attrs) {
    return Path(d.Text(), attrs);
}

std::string Path(std::string_view d, std::string_view attrs) {
    return WithAttrs("<path d=\"" + std::string(d) + "\"", attrs);
}

std::string Rect(double x, double y, double w, double h, double rx, std::string_view attrs) {
    std::string e =
        "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) + "\"";
    // With rx alone, SVG uses the same radius for ry.
    if (rx > 0) e += " rx=\"" + Num(rx) + "\"";
    return WithAttrs(std::move(e), attrs);
}

std::string Group(std::string_view attrs, std::string_view content) {
    std::string g = "<g";
    if (!attrs.empty()) {
        g += ' ';
        g += attrs;
    }
    g += '>';
    g += content;
    g += "</g>";
    return g;
}

std::string Translate(double x, double y) {
    return "translate(" + Num(x) + " " + Num(y) + ")";
}

std::string Rotate(double deg, double cx, double cy) {
    return "rotate(" + Num(deg) + " " + Num(cx) + " " + Num(cy) + ")";
}

std::string ScaleAbout(double sx, double sy, double cx, double cy) {
    char buf[96];
    // The factors keep three significant digits, because Num would turn .96 into 1. The shift
    // holds (cx, cy) in place: with sx = .5 and cx = 64 it is 32, and 64 · .5 + 32 is 64 again.
    std::snprintf(buf, sizeof buf, "matrix(%.3g 0 0 %.3g ", sx, sy);
    return std::string(buf) + Num(cx - sx * cx) + " " + Num(cy - sy * cy) + ")";
}

}  // namespace pellino::emojiart
