// Text layout and measurement in points: the size of a text in a font within a box, its
// lines, wrapping and shrink-to-fit. Independent of the pixel scale, so a label measures the
// same in a window, in a PNG and in a test. Main thread (one Pango context per thread).
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/AttributedText.h"
#include "platform/render/Font.h"
#include "platform/render/Geometry.h"
#include "platform/render/TextStyle.h"

namespace platform {

inline constexpr double kUnbounded = 1e7;

struct TextLayoutOptions {
    Size box{kUnbounded, kUnbounded};  // width wraps; height cuts whole lines
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    int numberOfLines = 0;  // 0: as many as fit
    TextAlignment alignment = TextAlignment::Left;
};

struct TextMetrics {
    Size size;                       // bounding size of the laid-out text (ceil'ed to 1/2 pt)
    int lineCount = 0;               // lines shown
    bool truncated = false;          // some text did not fit (cut lines or an ellipsis)
    std::vector<std::string> lines;  // text of each line shown (an ellipsis not included)
};

class TextMeasure {
  public:
    // Size of a text laid out within a box: width at most the box's width when it wraps,
    // height the whole lines that fit the box (at least one line).
    static Size size(std::string_view text, const Font& font, Size box = {kUnbounded, kUnbounded},
                     LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    static Size size(const AttributedText& text, Size box = {kUnbounded, kUnbounded},
                     LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    static TextMetrics layout(std::string_view text, const Font& font,
                              const TextLayoutOptions& options);
    static TextMetrics layout(const AttributedText& text, const TextLayoutOptions& options);

    // The largest font size from font.size down to minimumSize (in steps of 0.5 pt) at which
    // the text fits on one line of the given width; minimumSize if none does.
    static double fittingFontSize(std::string_view text, const Font& font, double width,
                                  double minimumSize);
};

}  // namespace platform
