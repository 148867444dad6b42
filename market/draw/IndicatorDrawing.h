// IndicatorDrawing: paints a K-line indicator (CKLineIndex: MACD, KDJ, BOLL) into the chart
// view that is painting: its head labels (the scale at the panel's left) and its body (the
// series over the visible range). Drawing a body sets the frame's value range to max and min,
// also when there is nothing to draw. Called by the chart panels and the axis label views;
// main thread.
#pragma once

namespace platform {
class View;
}
class CKLineIndex;
class ChartFrame;

class IndicatorDrawing {
  public:
    // MACD and KDJ have head labels; other indicators have none.
    static void drawHead(const CKLineIndex& index, const platform::View& v, float max, float min);
    static void drawBody(const CKLineIndex& index, const platform::View& v, float max, float min,
                         ChartFrame& f);
};
