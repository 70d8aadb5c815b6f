#include "SnakeCurve.h"

#include <algorithm>
#include <cmath>

namespace pellino::snakesboards {
namespace {
constexpr double Pi = 3.14159265358979323846;
// Keep the body inside the cells, clear of the frame.
constexpr double Limit = pellino::snakes::SBoardGeometry::BoardSize / 2.0 - 0.14;
}  // namespace

SnakeCurve::SnakeCurve(Vec head, Vec tail, int ordinal) : head_(head), tail_(tail) {
    const double dx = tail.x - head.x, dy = tail.y - head.y;
    length_ = std::hypot(dx, dy);
    normal_ = length_ > 0.0 ? Vec{-dy / length_, dx / length_} : Vec{0.0, 0.0};
    halfWaves_ = std::max(1, static_cast<int>(std::lround(length_ / 1.1)));
    amplitude_ = std::clamp(0.1 + 0.04 * length_, 0.14, 0.3);
    // Alternate the side of the first bend so neighbouring snakes differ.
    if (ordinal % 2 == 1) amplitude_ = -amplitude_;
    // Near the board's edge a full wave would run into the frame; a smaller
    // wave keeps the body smooth where clamping would flatten it.
    for (int tries = 0; tries < 30; ++tries) {
        bool inside = true;
        for (int i = 0; i <= 100 && inside; ++i) {
            const double t = i / 100.0;
            const double off = amplitude_ * std::sin(Pi * halfWaves_ * t);
            const double x = head.x + dx * t + normal_.x * off, y = head.y + dy * t + normal_.y * off;
            inside = std::fabs(x) <= Limit && std::fabs(y) <= Limit;
        }
        if (inside) break;
        amplitude_ *= 0.85;
    }
}

Vec SnakeCurve::At(double t) const {
    const double off = amplitude_ * std::sin(Pi * halfWaves_ * t);
    Vec p{head_.x + (tail_.x - head_.x) * t + normal_.x * off, head_.y + (tail_.y - head_.y) * t + normal_.y * off};
    p.x = std::clamp(p.x, -Limit, Limit);
    p.y = std::clamp(p.y, -Limit, Limit);
    return p;
}

Vec SnakeCurve::Tangent(double t) const {
    const double h = 1e-4;
    const double a = std::clamp(t - h, 0.0, 1.0), b = std::clamp(t + h, 0.0, 1.0);
    const Vec p = At(a), q = At(b);
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    if (len <= 0.0) return {0.0, 1.0};
    return {(q.x - p.x) / len, (q.y - p.y) / len};
}

std::vector<Vec> SnakeCurve::Waypoints(double spacing) const {
    // Arc length grows with the wave; estimate it and place points evenly in t.
    double arc = 0.0;
    Vec prev = At(0.0);
    for (int i = 1; i <= 200; ++i) {
        const Vec p = At(i / 200.0);
        arc += std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
    }
    const int segments = std::max(4, static_cast<int>(std::ceil(arc / spacing)));
    std::vector<Vec> out;
    for (int i = 0; i <= segments; ++i) out.push_back(At(static_cast<double>(i) / segments));
    out.front() = head_;
    out.back() = tail_;
    return out;
}

}  // namespace pellino::snakesboards
