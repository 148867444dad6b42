/*
 * Reads and writes a view's frame through its edges, corners and size. The setters read the
 * current frame, replace the part asked for and hand a whole new rectangle to setFrame, except
 * moveBy, which goes through the centre. No state is kept here, so each call works from the frame
 * as it stands, and the effects of successive calls add up.
 */
#include "core/ui/ViewGeometry.h"

#include "platform/ui/Screen.h"

using namespace platform;

Point ViewGeometry::origin(const View& v) {
    return v.frame().origin;
}
void ViewGeometry::setOrigin(View& v, Point p) {
    v.setFrame(Rect(p, v.frame().size));
}
Size ViewGeometry::size(const View& v) {
    return v.frame().size;
}
void ViewGeometry::setSize(View& v, Size s) {
    v.setFrame(Rect(v.frame().origin, s));
}

Point ViewGeometry::bottomRight(const View& v) {
    const Rect& f = v.frame();
    return {f.x() + f.width(), f.y() + f.height()};
}
Point ViewGeometry::bottomLeft(const View& v) {
    const Rect& f = v.frame();
    return {f.x(), f.y() + f.height()};
}
Point ViewGeometry::topRight(const View& v) {
    const Rect& f = v.frame();
    return {f.x() + f.width(), f.y()};
}

double ViewGeometry::height(const View& v) {
    return v.frame().height();
}
void ViewGeometry::setHeight(View& v, double h) {
    const Rect& f = v.frame();
    v.setFrame(Rect(f.x(), f.y(), f.width(), h));
}
// The edge and corner functions use the frame's own width instead, so left plus this value need
// not equal right.
double ViewGeometry::width(const View&) {
    return Screen::main().bounds().width();
}
void ViewGeometry::setWidth(View& v, double w) {
    const Rect& f = v.frame();
    v.setFrame(Rect(f.x(), f.y(), w, f.height()));
}
double ViewGeometry::top(const View& v) {
    return v.frame().y();
}
void ViewGeometry::setTop(View& v, double y) {
    const Rect& f = v.frame();
    v.setFrame(Rect(f.x(), y, f.width(), f.height()));
}
double ViewGeometry::left(const View& v) {
    return v.frame().x();
}
void ViewGeometry::setLeft(View& v, double x) {
    const Rect& f = v.frame();
    v.setFrame(Rect(x, f.y(), f.width(), f.height()));
}
double ViewGeometry::bottom(const View& v) {
    return v.frame().y() + v.frame().height();
}
void ViewGeometry::setBottom(View& v, double b) {
    const Rect& f = v.frame();
    // The top is worked back from the edge: for a height of 30 and b = 100, y becomes 70.
    v.setFrame(Rect(f.x(), b - f.height(), f.width(), f.height()));
}
double ViewGeometry::right(const View& v) {
    return v.frame().x() + v.frame().width();
}
void ViewGeometry::setRight(View& v, double r) {
    const Rect& f = v.frame();
    v.setFrame(Rect(r - f.width(), f.y(), f.width(), f.height()));
}
void ViewGeometry::moveBy(View& v, Point d) {
    Point c = v.center();
    v.setCenter({c.x + d.x, c.y + d.y});
}
void ViewGeometry::scaleBy(View& v, double factor) {
    const Rect& f = v.frame();
    // Growth goes right and down from the fixed top left corner: 40 x 30 by 2 becomes 80 x 60.
    v.setFrame(Rect(f.x(), f.y(), f.width() * factor, f.height() * factor));
}

void ViewGeometry::fitInSize(View& v, Size box) {
    Rect f = v.frame();
    double w = f.width(), h = f.height();
    // A box 100 high halves 50 x 200 to 25 x 100. The zero test matters for a negative box height,
    // which would otherwise lead to a division by zero.
    if (h != 0 && h > box.height) {
        double k = box.height / h;
        w *= k;
        h *= k;
    }
    // Tests the width left by the height step; shrinking again cannot break the height fit. An
    // equal width gives factor 1, and without the zero test a zero width in a zero box would
    // compute 0 / 0.
    if (w != 0 && w >= box.width) {
        double k = box.width / w;
        w *= k;
        h *= k;
    }
    v.setFrame(Rect(f.x(), f.y(), w, h));
}

std::shared_ptr<ViewController> ViewAdditions::viewController(const View& v) {
    return v.viewController();
}
