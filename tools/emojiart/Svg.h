#pragma once
// Svg: one small SVG document written as text, with short numbers so the
// frames stay lean. Shared definitions (gradients, the blur of soft shadows)
// are added by name and written once, whatever uses them. Every line has round
// caps and joins (set once on the root).
#include <map>
#include <string>
#include <string_view>

namespace pellino::emojiart {

// A number with at most one decimal, without a trailing ".0" or a leading "0" (".5", "-.5";
// "-0" becomes "0").
std::string Num(double v);

// Path data builder. Takes absolute coordinates and writes relative commands
// (m, l, q, c, z) in tenths measured from the rounded previous point, so the
// text is short and rounding does not add up along a path.
class PathData {
public:
    PathData& M(double x, double y);
    PathData& L(double x, double y);
    PathData& Q(double cx, double cy, double x, double y);
    PathData& C(double c1x, double c1y, double c2x, double c2y, double x, double y);
    PathData& Z();
    const std::string& Text() const { return d_; }

private:
    // Appends the point relative to the current one; `move` makes it the new current point.
    void Point(double x, double y, bool move);
    std::string d_;
    long curX_ = 0, curY_ = 0;      // current point in tenths
    long startX_ = 0, startY_ = 0;  // start of the subpath (where z returns)
};

class Svg {
public:
    explicit Svg(int size = 128) : size_(size) {}

    // Adds a definition (its markup carries id="name") unless it is already there.
    void Define(const std::string& name, const std::string& markup);
    void Add(std::string_view element) { body_ += element; }
    std::string Text() const;

private:
    int size_;
    std::map<std::string, std::string> defs_;
    std::string body_;
};

// Element helpers; attrs is extra attribute text such as fill="#FFF".
std::string Circle(double cx, double cy, double r, std::string_view attrs);
std::string Ellipse(double cx, double cy, double rx, double ry, std::string_view attrs);
std::string Path(const PathData& d, std::string_view attrs);
std::string Path(std::string_view d, std::string_view attrs);
std::string Rect(double x, double y, double w, double h, double rx, std::string_view attrs);
std::string Group(std::string_view attrs, std::string_view content);
// Transform attribute values.
std::string Translate(double x, double y);
std::string Rotate(double deg, double cx, double cy);
// Scales about (cx, cy).
std::string ScaleAbout(double sx, double sy, double cx, double cy);

}  // namespace pellino::emojiart
