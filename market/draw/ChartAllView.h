// ChartAllView: one chart panel painted from a draw list (ParamObject items). Every chart is
// two of them stacked: a price panel (isKlineView) over an indicator panel (K-line charts) or
// a volume panel (time-sharing chart, isFenshi). The panel paints candles, average lines,
// backgrounds and volume bars itself and hands indicator items to their indicators and drawn
// lines to their overlays. Made and fed by the chart containers (FSView, KlineFsView, the quote
// detail page, the live room). Main thread.
#pragma once

#include <memory>

#include "market/data/ChartFrame.h"
#include "market/data/ParamObject.h"
#include "platform/ui/View.h"

class ChartPaint;

class ChartAllView : public platform::View {
  public:
    explicit ChartAllView(const platform::Rect& frame);

    const ChartFramePtr& chartFrame() const { return chartFrame_; }
    bool isKlineView() const { return isKlineView_; }
    void setIsKlineView(bool v) {
        isKlineView_ = v;
        setNeedsDisplay();
    }
    bool isFenshi() const { return isFenshi_; }
    void setIsFenshi(bool v) {
        isFenshi_ = v;
        setNeedsDisplay();
    }
    const DrawList& drawLineDataArray() const { return drawLineDataArray_; }
    void setDrawLineDataArray(DrawList list) {
        drawLineDataArray_ = std::move(list);
        setNeedsDisplay();
    }

    float normalLineWidth = 1;
    // The points of the item being painted: its pointArray, shared with the item (none
    // before the first pass).
    std::shared_ptr<const std::vector<PointList>> pointYArray;
    float lineWidth = 0;

    // Draws within the bounds (to the nearest device pixels), cutting what lies beyond them.
    void draw(platform::GraphicsContext& g, const platform::Rect& rect) override;
    // Hundreds of strokes: kept as a picture until the chart changes.
    bool keepsDrawing() const override { return true; }
    const char* className() const override { return "ChartAllView"; }

  protected:
    // Painting routines over the current item's points.
    void drawKLines(ChartPaint& p, const ParamObject& item);
    void drawKWithContextValue(ChartPaint& p, const PointList& candle);
    void drawLinesMA5(ChartPaint& p, const ParamObject& item);
    void drawLinesMA10(ChartPaint& p, const ParamObject& item);
    void tyDrawLine(ChartPaint& p, const PointList& points);
    void tyDrawLineSkippingZero(ChartPaint& p, const PointList& points);
    void drawBackLines(ChartPaint& p);
    void fsBackgroundDraw(ChartPaint& p);
    void fsBackgroundDraw2(ChartPaint& p);
    void drawVolume(ChartPaint& p, const ParamObject& item);

    ChartFramePtr chartFrame_;
    bool isKlineView_ = false;
    bool isFenshi_ = false;
    DrawList drawLineDataArray_;

  private:
    // The four edges of the panel's white frame, on whole pixels of g.
    struct Edges {
        platform::Rect top, bottom, left, right;
    };
    Edges frameEdges(const platform::GraphicsContext& g) const;
    void paintItem(ChartPaint& p, const ParamObject& item);
    void whiteFrame(ChartPaint& p);
    void greyLine(ChartPaint& p, double y);
};
