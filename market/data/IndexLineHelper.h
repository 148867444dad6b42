// IndexLineHelper: the overlay of the analyst's drawn lines (straight line, golden section,
// Gann fan) on the room chart's price panel. The K-line model makes one per drawn-line draw
// item, loads it from the latest chart command that held lines, and the price panel draws it
// (IndexLineDrawing, market/draw). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "market/data/CKLine.h"
#include "platform/foundation/Value.h"

struct IndexLine {
    int32_t _indexLineType = 0;  // 1 golden section, 2 Gann fan, 3 straight line
    double _startPointScale = 0;
    int64_t _startPointTime = 0;
    int32_t _startPointIndex = 0;
    double _endPointScale = 0;
    int32_t _endPointIndex = 0;
    int64_t _endPointTime = 0;
};

class IndexLineHelper {
  public:
    static std::shared_ptr<IndexLineHelper> CreatIndexLineHelper() {
        return std::make_shared<IndexLineHelper>();
    }

    void clearIndexLine() { indexLines.clear(); }
    void setKlineWidth(int32_t w) { lineWidth = w; }
    void setShowRange(int32_t start, int32_t end) {
        screenStartIndex = start;
        screenEndIndex = end;
    }
    // One CKLine per bar dictionary.
    void setKlines(const platform::List& bars);
    // Bars already converted (CKLineIndex::appendKlines).
    void setKlines(const std::vector<CKLine>& bars) { klines = bars; }
    // Appends the lines of a parsed chart command; false without states.
    bool updateIndexLine(const platform::Dict& command);
    // The bar index of a point (see the lookup rule in the .cpp).
    int32_t barIndex(int32_t index, int64_t time) const;

    std::vector<IndexLine> indexLines;
    std::vector<CKLine> klines;
    int32_t lineWidth = 0;
    int32_t screenStartIndex = 0;
    int32_t screenEndIndex = 0;
};
