// RecordingGraphicsContext: a GraphicsContext that paints nothing and records every fill,
// stroke, text and picture with its geometry (in the context's base coordinates, after
// translate/scale/rotate), colours and line style. View and chart tests check what was
// drawn with it: candle colours, body widths, texts and their places. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/render/GraphicsContext.h"

namespace platform {

struct PathElement {
    enum class Kind { Move, Line, Rect, RoundedRect, Ellipse, Arc, Close };
    Kind kind = Kind::Move;
    Point point;        // Move, Line; Arc: centre
    Rect rect;          // Rect, RoundedRect, Ellipse (bounds after the transform)
    double radius = 0;  // RoundedRect, Arc
    double startAngle = 0, endAngle = 0;
    bool clockwise = true;
};

struct DrawOp {
    enum class Kind { Fill, Stroke, Text, Image };
    Kind kind = Kind::Fill;
    Rect bounds;                    // what the op covers (path bounds, text box, image rect)
    std::vector<PathElement> path;  // Fill, Stroke
    Color color;                    // fill colour for Fill/Text, stroke colour for Stroke
    double lineWidth = 1;
    std::vector<double> dash;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    bool antialias = true;
    double alpha = 1;          // the context's alpha at the time
    std::optional<Rect> clip;  // current clip, if any
    // Text
    std::string text;
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    int numberOfLines = 0;
    bool attributed = false;
    // Image
    std::string imageName;
    bool imagePlaceholder = false;
    const void* image = nullptr;  // which picture object (pictures of no name differ by it)
    bool imageOpaque = false;     // the picture hides what lies under it (corners and middle)
    // Text laid out in its box: the size it takes (as wrapped in the box's width), and
    // whether some of it did not fit (cut lines, an ellipsis, or cut at the edge).
    Size textSize;
    bool textCut = false;
    // The view being painted when the op was drawn (setDrawingOwner), or null.
    const void* owner = nullptr;

    // Whether the path is one axis-aligned rectangle (a fillRect/strokeRect).
    bool isRect() const { return path.size() == 1 && path[0].kind == PathElement::Kind::Rect; }
};

class RecordingGraphicsContext final : public GraphicsContext {
  public:
    RecordingGraphicsContext() = default;

    const std::vector<DrawOp>& ops() const { return ops_; }
    std::vector<DrawOp> ops(DrawOp::Kind kind) const;
    std::vector<DrawOp> fills() const { return ops(DrawOp::Kind::Fill); }
    std::vector<DrawOp> strokes() const { return ops(DrawOp::Kind::Stroke); }
    std::vector<DrawOp> texts() const { return ops(DrawOp::Kind::Text); }
    std::vector<DrawOp> images() const { return ops(DrawOp::Kind::Image); }
    // Texts drawn, in order.
    std::vector<std::string> textStrings() const;
    // The first text op whose text is exactly this, if any.
    std::optional<DrawOp> findText(std::string_view text) const;
    // One line per op, for failure messages.
    std::string describe() const;
    void clear() { ops_.clear(); }

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void clipToRect(const Rect& rect) override;
    void clipToRoundedRect(const Rect& rect, double radius) override;
    void clipToRects(const std::vector<Rect>& rects) override;
    void setFillColor(const Color& color) override { state_.fill = color; }
    void setStrokeColor(const Color& color) override { state_.stroke = color; }
    void setLineWidth(double width) override { state_.lineWidth = width; }
    void setLineDash(const std::vector<double>& lengths, double phase = 0) override;
    void setLineCap(LineCap cap) override { state_.cap = cap; }
    void setLineJoin(LineJoin join) override { state_.join = join; }
    void setAntialias(bool on) override { state_.antialias = on; }
    void setAlpha(double alpha) override { state_.alpha = alpha; }
    void setDrawingOwner(const void* owner) override { owner_ = owner; }

    void beginPath() override { path_.clear(); }
    void moveTo(Point p) override;
    void lineTo(Point p) override;
    void addRect(const Rect& rect) override;
    void addRoundedRect(const Rect& rect, double radius) override;
    void addEllipse(const Rect& rect) override;
    void addArc(Point center, double radius, double startAngle, double endAngle,
                bool clockwise = true) override;
    void closePath() override;
    void fillPath() override;
    void strokePath() override;

    Size drawText(std::string_view text, Point at, const Font& font, const Color& color) override;
    Size drawText(std::string_view text, const Rect& rect, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) override;
    Size drawText(const AttributedText& text, const Rect& rect,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) override;

    using GraphicsContext::drawImage;
    void drawImage(const Image& image, const Rect& rect) override;

  private:
    struct Matrix {
        double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
        Point map(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
        Rect mapRect(const Rect& r) const;
        double scaleFactor() const;
    };
    struct State {
        Matrix m;
        Color fill = Color::black();
        Color stroke = Color::black();
        double lineWidth = 1;
        std::vector<double> dash;
        LineCap cap = LineCap::Butt;
        LineJoin join = LineJoin::Miter;
        bool antialias = true;
        double alpha = 1;
        std::optional<Rect> clip;
    };
    DrawOp makeOp(DrawOp::Kind kind) const;
    Rect pathBounds() const;

    State state_;
    std::vector<State> saved_;
    std::vector<PathElement> path_;
    std::vector<DrawOp> ops_;
    const void* owner_ = nullptr;
};

}  // namespace platform
