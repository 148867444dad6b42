// The axis label views around the chart panels: DrawTextView draws the time strip under the
// lower panel (start, middle and end texts); DrawTextViewQuote draws the value columns left of
// the panels (evenly spaced value labels, or under a K-line indicator panel the indicator's
// own head labels). Set by the chart containers (FSView, KlineFsView, the quote detail page,
// the live room). Main thread.
#pragma once

#include <optional>
#include <string>

#include "market/draw/ChartAllView.h"
#include "platform/render/Font.h"
#include "platform/render/Geometry.h"

class ChartPaint;

// The properties both label views share.
struct AxisLabels {
    bool isHorizontalView = false;  // time-axis mode
    int32_t showCount = 0;          // 3 under a K-line indicator panel: its head labels
    float maxValue = 0;
    float minValue = 0;
    std::optional<std::string> startTime, midTime, endTime;
};

// A view with plain chart state that draws nothing of its own.
class KView : public platform::View {
  public:
    using View::View;
    DrawList drawLineDataArray;
    // Axis texts may reach a little past the view.
    platform::Rect drawingExtent() const override { return bounds().inset(-30, -20); }
    bool keepsDrawing() const override { return true; }
};

class DrawTextView : public KView {
  public:
    explicit DrawTextView(const platform::Rect& frame) : KView(frame) {}

    // Draws the text with its top-left at the point; nothing for an absent text.
    static void drawWithString(const std::optional<std::string>& text, platform::Point at,
                               const platform::Font& font);

    AxisLabels labels;
    void draw(platform::GraphicsContext& g, const platform::Rect& rect) override;
    const char* className() const override { return "DrawTextView"; }
};

class DrawTextViewQuote : public ChartAllView {
  public:
    explicit DrawTextViewQuote(const platform::Rect& frame) : ChartAllView(frame) {}

    AxisLabels labels;
    void draw(platform::GraphicsContext& g, const platform::Rect& rect) override;
    // Indicator heads may reach a little past the view (unlike the panels, it is not cut).
    platform::Rect drawingExtent() const override { return bounds().inset(-30, -20); }
    const char* className() const override { return "DrawTextViewQuote"; }
};

// The shared drawing of both views. The view paints itself black whatever background its
// container gave it: a draw that finds another background makes it black and fills the view
// once itself; from then on the window paints the black under the labels before each draw.
void drawAxisLabels(platform::View& view, const AxisLabels& labels, bool isFenshi,
                    const DrawList& items, platform::GraphicsContext& g);
