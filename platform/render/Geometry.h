// Geometry in points: Point, Size, Rect and EdgeInsets with the usual helpers.
// Used by every view, controller and drawing call; plain values, any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double px, double py) : x(px), y(py) {}
    constexpr Point offset(double dx, double dy) const { return {x + dx, y + dy}; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    // One side at zero or below is enough, so a negative size is empty too.
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// Space kept free inside a rect (content insets, cap insets of a stretchable picture).
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr EdgeInsets() = default;
    // The order is top, left, bottom, right, so EdgeInsets(1, 2, 3, 4) keeps 2 free on the left
    // and 4 on the right.
    constexpr EdgeInsets(double t, double l, double b, double r)
        : top(t), left(l), bottom(b), right(r) {}
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// Origin and size are stored as given, and a size may be negative. x(), y(), width() and height()
// return these raw values; the min and max helpers put the edges in order.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    // With origin 10 and width -10, minX() is 0 and maxX() is 10.
    constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr Point center() const { return {midX(), midY()}; }
    // Tests the raw size, so a rect with a negative side counts as empty although its minX() and
    // maxX() still span a range.
    constexpr bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open: a point on the right or bottom edge is outside, as hit-testing expects.
    constexpr bool contains(Point p) const {
        // A rect with zero width or height holds no point, since its two edges coincide.
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool contains(const Rect& r) const {
        // Edges may touch here, unlike in the point test, so a non-empty rect contains itself. An
        // empty rect neither contains nor is contained.
        return !r.isEmpty() && !isEmpty() && r.minX() >= minX() && r.maxX() <= maxX() &&
               r.minY() >= minY() && r.maxY() <= maxY();
    }
    constexpr bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    // The common part; an empty rect (all zero) when there is none.
    constexpr Rect intersection(const Rect& r) const {
        double x0 = std::max(minX(), r.minX());
        double y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX());
        double y1 = std::min(maxY(), r.maxY());
        // With <=, rects that only touch give the zero rect and not a strip of zero width;
        // intersects() relies on this.
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rect holding both; an empty side is ignored.
    constexpr Rect unionWith(const Rect& r) const {
        // Skipping empty rects lets a union be built up from Rect() without pulling in the point
        // (0, 0). When both are empty, this rect comes back unchanged.
        if (r.isEmpty()) return *this;
        if (isEmpty()) return r;
        double x0 = std::min(minX(), r.minX());
        double y0 = std::min(minY(), r.minY());
        double x1 = std::max(maxX(), r.maxX());
        double y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Shrinks by dx on the left and right and dy on top and bottom (negative grows).
    constexpr Rect inset(double dx, double dy) const {
        // Nothing is clamped: a width of 10 inset by 6 becomes -2. Check isEmpty() before using
        // the edges, because minX() and maxX() would swap them back into order.
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    constexpr Rect inset(const EdgeInsets& e) const {
        // Insets (1, 2, 3, 4) turn (0, 0, 100, 50) into (2, 1, 94, 46).
        return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
                size.height - e.top - e.bottom};
    }
    constexpr Rect offset(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    // Rounded outward to whole points.
    Rect integral() const {
        // Each edge is rounded on its own, not the width: 0.5 to 10.5 becomes 0 to 11, so a width
        // of 10 grows to 11.
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
    // Compares the doubles exactly; use nearlyEqual() for computed coordinates.
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Point pointZero{};
inline constexpr Size sizeZero{};
inline constexpr Rect rectZero{};

// The tolerance is absolute and inclusive, so for large values pass an eps that suits their size.
// NaN equals nothing.
inline bool nearlyEqual(double a, double b, double eps = 1e-6) {
    return std::fabs(a - b) <= eps;
}
// Compares origin and size, not edges, so right edges may differ by up to twice eps, and a rect
// with a negative size does not match its normalised twin.
inline bool nearlyEqual(const Rect& a, const Rect& b, double eps = 1e-6) {
    return nearlyEqual(a.x(), b.x(), eps) && nearlyEqual(a.y(), b.y(), eps) &&
           nearlyEqual(a.width(), b.width(), eps) && nearlyEqual(a.height(), b.height(), eps);
}

std::string toString(const Point& p);
std::string toString(const Size& s);
std::string toString(const Rect& r);
std::string toString(const EdgeInsets& e);

// GoogleTest also uses these operators to print the values of a failed check.
inline std::ostream& operator<<(std::ostream& os, const Point& p) {
    return os << toString(p);
}
inline std::ostream& operator<<(std::ostream& os, const Size& s) {
    return os << toString(s);
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << toString(r);
}
inline std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
    return os << toString(e);
}

}  // namespace platform
