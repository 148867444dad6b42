/*
 * Builds the drawing shortcuts from the virtual path calls, so every implementation shares them.
 * The shape helpers begin a path of their own, so call them between paths, not while building one.
 */
#include "platform/render/GraphicsContext.h"

#include "platform/render/TextMeasure.h"

namespace platform {

void GraphicsContext::fillRect(const Rect& rect) {
    beginPath();
    addRect(rect);
    fillPath();
}

void GraphicsContext::strokeRect(const Rect& rect) {
    beginPath();
    addRect(rect);
    strokePath();
}

void GraphicsContext::strokeLine(Point a, Point b) {
    beginPath();
    moveTo(a);
    lineTo(b);
    strokePath();
}

void GraphicsContext::fillRect(const Rect& rect, const Color& color) {
    // Saving and restoring keeps the caller's fill colour.
    save();
    setFillColor(color);
    fillRect(rect);
    restore();
}

void GraphicsContext::strokePolyline(const std::vector<Point>& points) {
    // Also guards points[0] against an empty list.
    if (points.size() < 2) return;
    beginPath();
    moveTo(points[0]);
    for (size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
    strokePath();
}

Size GraphicsContext::measureText(std::string_view text, const Font& font) const {
    return TextMeasure::size(text, font);
}

}  // namespace platform
