// CairoGraphicsContext: GraphicsContext drawing with Cairo and Pango into a cairo_t
// (a Surface's, or one the caller owns). Main thread.
#pragma once

#include <cairo.h>

#include <vector>

#include "platform/render/GraphicsContext.h"

namespace platform {

// Turns drawing calls in points into Cairo operations on one cairo_t. The fill and stroke colours
// and alpha live in a State beside Cairo's own state, so save and restore have to move both
// together. A shape is built after beginPath and painted by fillPath or strokePath, while the
// plain drawText calls take their colour as an argument.
class CairoGraphicsContext final : public GraphicsContext {
  public:
    // Draws with cr (referenced for the context's life). The transform of cr at this moment
    // maps points to pixels.
    explicit CairoGraphicsContext(cairo_t* cr);
    ~CairoGraphicsContext() override;
    // A copy would hold the same cairo_t pointer without a reference of its own.
    CairoGraphicsContext(const CairoGraphicsContext&) = delete;
    CairoGraphicsContext& operator=(const CairoGraphicsContext&) = delete;

    cairo_t* cairo() const { return cr_; }

    void save() override;
    // Ignored when no save is left to undo.
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void clipToRect(const Rect& rect) override;
    void clipToRoundedRect(const Rect& rect, double radius) override;
    // Narrows the clip already set; an empty list lets nothing through.
    void clipToRects(const std::vector<Rect>& rects) override;
    void setFillColor(const Color& color) override;
    void setStrokeColor(const Color& color) override;
    void setLineWidth(double width) override;
    void setLineDash(const std::vector<double>& lengths, double phase = 0) override;
    void setLineCap(LineCap cap) override;
    void setLineJoin(LineJoin join) override;
    void setAntialias(bool on) override;
    void setFastAntialias() override;
    // The answer depends on the current transform, so ask again after translate or scale.
    Rect pixelAligned(const Rect& rect) const override;
    void setAlpha(double alpha) override;

    void beginPath() override;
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
    // Lines that don't fit the height are left out of both drawing and returned size: a rect 2.5
    // lines high gives 2.
    Size drawText(std::string_view text, const Rect& rect, const Font& font, const Color& color,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) override;
    Size drawText(const AttributedText& text, const Rect& rect,
                  TextAlignment alignment = TextAlignment::Left,
                  LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0) override;

    using GraphicsContext::drawImage;
    // The caller owns kept and sets fresh to false when the content changes; it is true on return.
    // At 2x, moving by 1 point is 2 whole pixels and reuses the copy.
    void drawKept(std::unique_ptr<KeptDrawing>& kept, bool& fresh, const Rect& box,
                  const std::function<void(GraphicsContext&)>& draw) override;
    void setUsesKeptDrawings(bool on) override { usesKept_ = on; }
    // A stretchable picture 10 wide with caps of 3, drawn 100 wide, spreads its middle 4 over 94.
    void drawImage(const Image& image, const Rect& rect) override;

  private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
    };
    void setSource(const Color& c);

    cairo_t* cr_;
    State state_;
    std::vector<State> saved_;
    bool usesKept_ = true;
};

}  // namespace platform
