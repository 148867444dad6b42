/*
 * Writes geometry values as short text, which the stream operators in Geometry.h print.
 */
#include "platform/render/Geometry.h"

#include <cstdio>

namespace platform {

namespace {
std::string fmt(double v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 4.0 gives "4", 1234567 gives
    // "1.23457e+06". Close values can therefore print alike.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

std::string toString(const Point& p) {
    return "(" + fmt(p.x) + ", " + fmt(p.y) + ")";
}
std::string toString(const Size& s) {
    return "(" + fmt(s.width) + " x " + fmt(s.height) + ")";
}
std::string toString(const Rect& r) {
    return "(" + fmt(r.x()) + ", " + fmt(r.y()) + ", " + fmt(r.width()) + ", " + fmt(r.height()) +
           ")";
}
std::string toString(const EdgeInsets& e) {
    return "{" + fmt(e.top) + ", " + fmt(e.left) + ", " + fmt(e.bottom) + ", " + fmt(e.right) + "}";
}

}  // namespace platform
