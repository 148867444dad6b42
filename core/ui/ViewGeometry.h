// View geometry helpers: a view's frame read and written by edge, corner and size, as the
// pages and cells lay themselves out. Every setter keeps the other frame values and sets the
// whole frame once. Points. Main thread.
#pragma once

#include "platform/render/Geometry.h"
#include "platform/ui/View.h"

struct ViewGeometry {
    static platform::Point origin(const platform::View& v);
    static void setOrigin(platform::View& v, platform::Point p);
    static platform::Size size(const platform::View& v);
    static void setSize(platform::View& v, platform::Size s);
    static platform::Point bottomRight(const platform::View& v);
    static platform::Point bottomLeft(const platform::View& v);
    static platform::Point topRight(const platform::View& v);
    static double height(const platform::View& v);
    static void setHeight(platform::View& v, double h);
    // The width of the main screen's bounds, whatever the view (the pages rely on it).
    static double width(const platform::View& v);
    // Sets the view's own width.
    static void setWidth(platform::View& v, double w);
    static double top(const platform::View& v);
    static void setTop(platform::View& v, double y);
    static double left(const platform::View& v);
    static void setLeft(platform::View& v, double x);
    static double bottom(const platform::View& v);
    // Moves the view so its bottom edge lands on b; the height stays.
    static void setBottom(platform::View& v, double b);
    static double right(const platform::View& v);
    // Moves the view so its right edge lands on r; the width stays.
    static void setRight(platform::View& v, double r);
    // Moves the view's centre by (dx, dy).
    static void moveBy(platform::View& v, platform::Point delta);
    // Multiplies the width and height by the factor; the origin stays.
    static void scaleBy(platform::View& v, double factor);
    // Shrinks the frame (aspect kept) to fit a size: first to the height, then to the width.
    static void fitInSize(platform::View& v, platform::Size box);
};

// The view controller that owns a view: the first controller on its responder chain.
struct ViewAdditions {
    static std::shared_ptr<platform::ViewController> viewController(const platform::View& v);
};
