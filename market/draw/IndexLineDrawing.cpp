/*
 * Turns each stored line's two anchor points into view coordinates through the chart frame and
 * strokes the figure its type selects. Type 3 is a straight line across the whole view, type 2 a
 * fan of rays from the start point, type 1 six horizontal levels between the two points; another
 * type draws nothing. The helper's colour stays set from one call to the next, so each branch sets
 * its own before it draws.
 */
#include "market/draw/IndexLineDrawing.h"

#include <cmath>

#include "market/data/ChartFrame.h"
#include "market/data/IndexLineHelper.h"
#include "market/draw/GraphicHelper.h"
#include "platform/ui/View.h"

using platform::Color;

void IndexLineDrawing::draw(const IndexLineHelper& lines, const platform::View& view, float, float,
                            const ChartFrame& f) {
    GraphicHelper h;
    if (!h.valid()) return;
    const double W = view.frame().width();
    const double H = view.frame().height();
    for (const IndexLine& line : lines.indexLines) {
        const int32_t i1 = lines.barIndex(line._startPointIndex, line._startPointTime);
        const int32_t i2 = lines.barIndex(line._endPointIndex, line._endPointTime);
        // Truncation also decides the tests for equal x below: 10.2 and 10.8 both become 10 and
        // count as one x.
        const double x1 = std::trunc(f.getX(float(i1)));
        const double x2 = std::trunc(f.getX(float(i2)));
        const double y1 = std::trunc(f.getY(float(line._startPointScale)));
        const double y2 = std::trunc(f.getY(float(line._endPointScale)));
        // One NaN or infinite coordinate would spread through the slopes, so that line is skipped
        // and the rest go on.
        if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2))
            continue;
        if (line._indexLineType == 3) {
            h.setColorWithcolor(Color::red());
            // Both points on one x: the slope is undefined; the line is drawn vertically.
            if (x1 == x2) {
                h.drawLine(x1, 0, x1, H);
            } else {
                // Extends the line to both view edges: from (100, 50) to (200, 100) k is 0.5, so
                // with W = 300 it runs from (0, 0) to (300, 150).
                const double k = (y2 - y1) / (x2 - x1);
                h.drawLine(0, y1 + k * (0 - x1), W, y1 + k * (W - x1));
            }
            h.setColorWithcolor(Color::white());
            h.drawRect(x1 - 2, y1 - 2, 4, 4);
            h.drawRect(x2 - 2, y2 - 2, 4, 4);
        } else if (line._indexLineType == 2) {
            h.setColorWithcolor(Color::red());
            const bool right = x1 < x2;
            const double xe = right ? W : 0;
            const bool up = y2 <= y1;
            h.drawLine(x1, y1, x1, up ? 0 : H);
            h.drawLine(x1, y1, xe, y1);
            // Both points on one x: only the two axis lines are drawn.
            if (x1 == x2) continue;
            static const double ratios[] = {1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 8, 2, 3, 4, 8};
            for (double r : ratios) {
                // Each ray has r times the slope between the points and is followed to the edge
                // xe. From (100, 50) to (200, 100) with W = 300, r = 1 ends at y 150, r = 1/2 at
                // 100 and r = 2 at 250.
                h.drawLine(x1, y1, xe, y1 + r * (y2 - y1) * (xe - x1) / (x2 - x1));
            }
        } else if (line._indexLineType == 1) {
            const double xl = std::trunc((x1 + x2) / 2 - 18);
            static const double levels[] = {0, 0.236, 0.382, 0.5, 0.618, 1};
            static const char* labels[] = {"0.000", "0.236", "0.382", "0.500", "0.618", "1.000"};
            for (int k = 0; k < 6; ++k) {
                // Level 0 lies at the start point and 1 at the end point: with y1 = 100 and y2 =
                // 200, 0.382 gives 138.
                const double yf = std::trunc(y1 + (y2 - y1) * levels[k]);
                h.setColorWithcolor(Color::yellow());
                h.drawLine(0, yf, W, yf);
                h.setColorWithcolor(Color::red());
                h.drawString(labels[k], xl, k == 5 ? yf - 10 : yf);
            }
            h.setColorWithcolor(Color::yellow());
            h.drawLine(x1, y1, x2, y2);
            h.setColorWithcolor(Color::white());
            h.fillRect(x1 - 2, y1, 4, 4);
            h.fillRect(x2 - 2, y2 - 4, 4, 4);
        }
    }
}
