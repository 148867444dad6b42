// IndexLineDrawing: paints the analyst's drawn lines (IndexLineHelper: straight line, golden
// section, Gann fan) into the price panel that is painting. Main thread.
#pragma once

namespace platform {
class View;
}
class ChartFrame;
class IndexLineHelper;

class IndexLineDrawing {
  public:
    // Draws every line of `lines` into the view being painted (the two values are not used).
    static void draw(const IndexLineHelper& lines, const platform::View& view, float maxScale,
                     float minScale, const ChartFrame& f);
};
