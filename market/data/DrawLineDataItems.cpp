// The K-line draw lists: drawKLine (room mode) and drawKLineQuote (quotes mode).
#include <algorithm>
#include <cmath>

#include "market/data/CKLineIndex.h"
#include "market/data/DrawLineData.h"
#include "market/data/IndexLineHelper.h"
#include "market/data/KLineUtil.h"

// Appends one entry to drawArray with a snapshot of the current window, width and price limits, so
// those must be settled before the call. The status decides whether the entry also carries an
// indicator or a line overlay.
void DrawLineData::drawKLineView(std::vector<PointList> points, const std::string& status,
                                 int32_t tag) {
    auto item = ParamObject::make();
    item->pointArray = std::move(points);
    item->status = status;
    item->tag = tag;
    item->klineWidth = kLineWidth;
    item->currentArray = currentViewArray;
    item->startIndex = startViewNum;
    item->endIndex = endViewNum;
    item->maxKline = winMax;
    item->minKline = winMin;
    // The bar width in whole points, held within 32 bits (a huge zoom asks for more).
    const int32_t width =
        std::isfinite(kLineWidth)
            ? int32_t(std::clamp(std::trunc(double(kLineWidth)), -2147483648.0, 2147483647.0))
            : 0;
    if (KLineLoaclSaveArray->count() > 0) {
        // Only the first status of each indicator's group gets the helper object; DIF, DEA, KDJK,
        // KDJJ, MB and ND go without one.
        const char* kind = status == "KDJD"         ? "kdj"
                           : status == "MACDCENTER" ? "macd"
                           : status == "UP"         ? "boll"
                                                    : nullptr;
        if (kind) {
            auto index = KLineHelper::CreateKLineIndexWithType(kind);
            index->set_LineWidth(width);
            KlineNumbers& n = numbers();
            // Bars and series come from the shared numbers(), which spares each indicator its own
            // conversion of the list.
            index->takeSeries(n.bars(), n.series());
            index->setShowRange(startViewNum, endViewNum);
            item->klineIndex = index;
        }
        if (status == "linePoint" || status == "huangjin" || status == "JIANGENLINE") {
            // Each call makes its own overlay, so entries with the same status do not share one.
            auto overlay = IndexLineHelper::CreatIndexLineHelper();
            overlay->clearIndexLine();
            overlay->setKlineWidth(width);
            overlay->setKlines(numbers().bars());
            overlay->setShowRange(startViewNum, endViewNum);
            (void)overlay->updateIndexLine(lineDictionary);
            item->lineIndex = overlay;
        }
    }
    drawArray.push_back(item);
}

// indexType 1 is MACD, 2 is KDJ, 4 is MACD with BOLL and 5 is KDJ with BOLL. Averages appear only
// without BOLL, and a value outside these four gives the averages alone.
void DrawLineData::appendIndicatorItems() {
    const bool boll = indexType == 4 || indexType == 5;
    const bool macd = indexType == 1 || indexType == 4;
    const bool kdj = indexType == 2 || indexType == 5;
    if (!boll) {
        drawKLineView(
            {KLineUtil::resultMAWithArray(ma5Arr, *chart1Frame, startViewNum, endViewNum, 5)},
            "MA5", 90011);
        drawKLineView(
            {KLineUtil::resultMAWithArray(ma10Arr, *chart1Frame, startViewNum, endViewNum, 10)},
            "MA10", 90012);
    }
    if (macd) {
        drawKLineView({}, "MACDCENTER", 90001);
        drawKLineView({}, "BAR", 90000);
        drawKLineView({}, "DIF", 90002);
        drawKLineView({}, "DEA", 90003);
    }
    if (kdj) {
        drawKLineView({}, "KDJD", 90004);
        drawKLineView({}, "KDJK", 90005);
        drawKLineView({}, "KDJJ", 90006);
    }
    if (boll) {
        drawKLineView({}, "UP", 90007);
        drawKLineView({}, "MB", 90008);
        drawKLineView({}, "ND", 90009);
    }
}

void DrawLineData::drawKLine() {
    if (isQuotes) return;
    // This is how a drawCount set by a chart command becomes a bar width. At 0 or below the old
    // width stays, which also avoids dividing by zero.
    if (drawCount > 0) kLineWidth = float(topFrame.width()) / drawCount;
    redrawWithLeft(float(startViewNum), float(endViewNum));
    drawArray.clear();
    // With no bars the list stays empty and reDrawFunction is not called, so the view is not told.
    if (KLineLoaclSaveArray->count() == 0) return;
    drawKLineView({}, "BACKLINE", 91001);
    drawKLineView(
        KLineUtil::resultKlineQuoteArrayWithBars(numbers(), *chart1Frame, startViewNum, endViewNum),
        "KLINE", 90010);
    appendIndicatorItems();
    // Adds ten entries: linePoint, twoPoint, seven huangjin and JIANGENLINE.
    if (ishasLine) {
        drawKLineView({}, "linePoint", 90020);
        drawKLineView({}, "twoPoint", 90013);
        // 90014 occurs twice, so a tag does not identify one entry.
        for (int32_t tag : {90014, 90014, 90015, 90016, 90017, 90018, 90019})
            drawKLineView({}, "huangjin", tag);
        drawKLineView({}, "JIANGENLINE", 90021);
    }
    if (reDrawFunction) reDrawFunction(drawArray);
}

// Unlike drawKLine, this hands the list over even when there are no bars.
void DrawLineData::drawKLineQuote() {
    drawArray.clear();
    auto candles =
        KLineUtil::resultKlineQuoteArrayWithBars(numbers(), *chart1Frame, startViewNum, endViewNum);
    // The width is the distance between the first points of two neighbouring candles; a single
    // candle has no neighbour, hence the fixed 4 below. It has to be measured before the entries
    // copy kLineWidth and before the candles are moved away.
    if (candles.size() >= 2 && !candles[0].empty() && !candles[1].empty())
        kLineWidth = float(candles[1][0].x - candles[0][0].x);
    else
        kLineWidth = 4;
    drawKLineView({}, "BACKLINE", 91001);
    drawKLineView(std::move(candles), "KLINE", 90010);
    appendIndicatorItems();
    if (reDrawFunction) reDrawFunction(drawArray);
}
