// ChartPaint: the drawing context that is current while a chart view paints, as the
// charts' helpers expect to find it (GraphicHelper, the indicators' heads and bodies, the
// drawn-line overlays). A view makes a ChartPaint scope around its drawing; the scope also
// remembers the fill colour, because chart texts take the context's current fill colour.
// Main thread.
#pragma once

#include <vector>

#include "platform/render/Color.h"
#include "platform/render/GraphicsContext.h"

class ChartPaint {
  public:
    // Makes `g` the current context until the scope ends (scopes nest).
    explicit ChartPaint(platform::GraphicsContext& g);
    ~ChartPaint();
    ChartPaint(const ChartPaint&) = delete;
    ChartPaint& operator=(const ChartPaint&) = delete;

    // The innermost scope, or null outside every drawing pass.
    static ChartPaint* current();

    platform::GraphicsContext& context() { return g_; }
    // Fill colour, recorded so that texts can be drawn in it.
    void setFillColor(const platform::Color& c);
    const platform::Color& fillColor() const { return fill_; }
    void save();
    void restore();

  private:
    platform::GraphicsContext& g_;
    platform::Color fill_ = platform::Color::black();
    std::vector<platform::Color> saved_;
    ChartPaint* outer_;
};
