// GraphicHelper: a short-lived drawing helper bound to the context that is current while a
// chart view paints (ChartPaint). The indicators and the analyst-drawn lines draw through it.
// It saves the context's state when made (line width 1, butt caps, miter joins) and restores
// it when it goes, so colours, widths and dashes set through it end with it. Made outside a
// drawing pass it is not valid and draws nothing. Coordinates are cut to whole points; a
// non-finite coordinate draws nothing. Main thread.
#pragma once

#include <string_view>

#include "platform/render/Color.h"
#include "platform/render/Font.h"

namespace platform {
class View;
}
class ChartPaint;

class GraphicHelper {
  public:
    GraphicHelper();
    ~GraphicHelper();
    GraphicHelper(const GraphicHelper&) = delete;
    GraphicHelper& operator=(const GraphicHelper&) = delete;

    [[nodiscard]] bool valid() const { return paint_ != nullptr; }

    void setColorWithcolor(const platform::Color& color);
    void drawLine(double x1, double y1, double x2, double y2);
    // 4 on, 2 off, phase 1; solid again afterwards.
    void drawDashedLine(double x1, double y1, double x2, double y2);
    void fillRect(double x, double y, double w, double h);
    void drawRect(double x, double y, double w, double h);
    // Top-left at (x, y), in the system font of `fontSize`, in the current fill colour.
    void drawString(std::string_view text, double x, double y, double fontSize);
    void drawString(std::string_view text, double x, double y) { drawString(text, x, y, 16); }
    // Right-aligned in the view: x = trunc(view width - width in bold 10 pt - 1); the x
    // argument is not used. Drawn in the regular 10 pt font.
    void drawString(std::string_view text, double x, double y, const platform::View& view);

    const platform::Font& font() const { return font_; }
    void setFont(const platform::Font& f) { font_ = f; }

  private:
    ChartPaint* paint_;
    platform::Font font_ = platform::Font::system(12);
};
