// GraphicsContext: the small path-and-text drawing interface used by every view's drawing
// and by the chart views. Coordinates are in points; the context maps them to pixels.
// Two implementations: CairoGraphicsContext (pixels, via Cairo and Pango) and
// RecordingGraphicsContext (a list of what was drawn, for tests). Main thread.
//
// State (colours, line style, transform, clip, alpha) is saved and restored by save() and
// restore(). A path is built with moveTo/lineTo/addRect/addArc... and consumed by
// fillPath()/strokePath(). Text is drawn with Pango in the given font and colour.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/AttributedText.h"
#include "platform/render/Color.h"
#include "platform/render/Font.h"
#include "platform/render/Geometry.h"
#include "platform/render/Image.h"
#include "platform/render/TextStyle.h"

namespace platform {

enum class LineCap { Butt, Round, Square };

// A drawing kept between paints by a context that can keep one (see drawKept).
struct KeptDrawing {
    virtual ~KeptDrawing() = default;
};
enum class LineJoin { Miter, Round, Bevel };

class GraphicsContext {
  public:
    virtual ~GraphicsContext() = default;

    // --- state ---
    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double radians) = 0;
    // Intersects the clip with a rect (or rounded rect) in current coordinates.
    virtual void clipToRect(const Rect& rect) = 0;
    virtual void clipToRoundedRect(const Rect& rect, double radius) = 0;
    // Intersects the clip with the union of a few rects (several small parts painted in one
    // go). None: nothing is left.
    virtual void clipToRects(const std::vector<Rect>& rects) = 0;
    virtual void setFillColor(const Color& color) = 0;
    virtual void setStrokeColor(const Color& color) = 0;
    virtual void setLineWidth(double width) = 0;
    // Dash lengths in points; empty: solid.
    virtual void setLineDash(const std::vector<double>& lengths, double phase = 0) = 0;
    virtual void setLineCap(LineCap cap) = 0;
    virtual void setLineJoin(LineJoin join) = 0;
    virtual void setAntialias(bool on) = 0;
    // Edges smoothed with fewer coverage steps: about twice as fast for thin slanted lines, for
    // drawings of many of them (chart series). setAntialias gives back the full smoothing.
    virtual void setFastAntialias() { setAntialias(true); }
    // Multiplies the alpha of everything drawn from now on (a view's alpha).
    virtual void setAlpha(double alpha) = 0;
    // Whose drawing follows (the window names each view before it paints it): recorded by
    // the recording context so that checks can tell whose text overlaps what; pixels
    // ignore it.
    virtual void setDrawingOwner(const void* owner) { (void)owner; }

    // A rect (current coordinates) moved to whole device pixels, at least one pixel wide and
    // high where it was not empty: boxes on pixel edges fill faster and look crisp. A context
    // without pixels, or one that is rotated, gives it back unchanged.
    virtual Rect pixelAligned(const Rect& rect) const { return rect; }

    // --- paths ---
    virtual void beginPath() = 0;
    virtual void moveTo(Point p) = 0;
    virtual void lineTo(Point p) = 0;
    virtual void addRect(const Rect& rect) = 0;
    virtual void addRoundedRect(const Rect& rect, double radius) = 0;
    virtual void addEllipse(const Rect& rect) = 0;
    // Angles in radians, 0 along +x, growing towards +y (clockwise on screen).
    virtual void addArc(Point center, double radius, double startAngle, double endAngle,
                        bool clockwise = true) = 0;
    virtual void closePath() = 0;
    // Fill or stroke the current path with the current colours, then clear it.
    virtual void fillPath() = 0;
    virtual void strokePath() = 0;

    // --- conveniences over paths ---
    void fillRect(const Rect& rect);
    void strokeRect(const Rect& rect);
    void strokeLine(Point a, Point b);
    void fillRect(const Rect& rect, const Color& color);
    // Points joined in order; nothing for fewer than two.
    void strokePolyline(const std::vector<Point>& points);

    // --- text ---
    // One line with its top-left at a point, no wrapping. Returns its size.
    virtual Size drawText(std::string_view text, Point at, const Font& font,
                          const Color& color) = 0;
    // Text laid out in a rect: wrapped or cut per mode, aligned horizontally, from the top,
    // cut at the rect's bottom (whole lines). Returns the size used.
    virtual Size drawText(std::string_view text, const Rect& rect, const Font& font,
                          const Color& color, TextAlignment alignment = TextAlignment::Left,
                          LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) = 0;
    virtual Size drawText(const AttributedText& text, const Rect& rect,
                          TextAlignment alignment = TextAlignment::Left,
                          LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) = 0;
    // Size of one line of text in a font (TextMeasure::size).
    Size measureText(std::string_view text, const Font& font) const;

    // --- pictures ---
    // Draws a picture filling a rect; a stretchable picture keeps its caps unscaled.
    virtual void drawImage(const Image& image, const Rect& rect) = 0;
    void drawImage(const ImagePtr& image, const Rect& rect) {
        if (image) drawImage(*image, rect);
    }

    // --- kept drawings ---
    // Draws what `draw` draws within `box` (current coordinates) through a copy kept in
    // `kept`: drawn afresh into it when `fresh` is false (then set) or the copy does not fit,
    // else only copied. A context that keeps nothing (the default), or a box it cannot copy
    // to whole pixels, just draws.
    virtual void drawKept(std::unique_ptr<KeptDrawing>& kept, bool& fresh, const Rect& box,
                          const std::function<void(GraphicsContext&)>& draw) {
        (void)kept;
        (void)fresh;
        (void)box;
        draw(*this);
    }
    // Off: drawKept draws directly and keeps nothing (a reference picture to compare with).
    virtual void setUsesKeptDrawings(bool on) { (void)on; }
};

}  // namespace platform
