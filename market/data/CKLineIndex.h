// The K-line indicators: MACD(12, 26, 9) and KDJ(9, 3, 3) for the indicator panel, BOLL(20, 2)
// over the candles. For every redraw the K-line model asks KLineHelper for a new indicator,
// feeds it all bars (setData), tells it the visible range (setShowRange), and the panels ask it
// for its scale; its head labels and its body are painted by IndicatorDrawing (market/draw).
// Main thread (computing is pure and may run anywhere).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "market/data/CKLine.h"
#include "platform/foundation/Value.h"
#include "platform/render/Color.h"

struct IndicatorSeries;

class CKLineIndex {
  public:
    virtual ~CKLineIndex() = default;

    // Converts the bar dictionaries and computes the whole series; false for no bars.
    virtual bool setData(const platform::List& bars);
    // The same from bars already converted (by appendKlines): a redraw converts its bars once
    // for all its indicators.
    bool setKlines(const std::vector<CKLine>& bars);
    // The same bars with the series the one pass computed over them (IndicatorPass): the
    // indicator takes its series from there instead of computing them again. Computes them as
    // setKlines does when they do not fit (bars held already, other settings).
    bool takeSeries(const std::vector<CKLine>& bars, const IndicatorSeries& series);
    // Appends one CKLine per bar dictionary ("last", "open", "high", "low", "time").
    void originalDataToKline(const platform::List& bars);
    // Appends to `out` one CKLine per bar dictionary; entries that are no dictionary are
    // skipped.
    static void appendKlines(const platform::List& bars, std::vector<CKLine>& out);
    // Computes the series from `_klines` (the second half of setData).
    virtual bool calculate() { return true; }
    // Clamps and stores the visible range, then finds its scale.
    virtual void setShowRange(int32_t start, int32_t end);
    virtual float maxScale() const { return 0; }
    virtual float minScale() const { return 0; }

    int32_t _LineWidth() const { return lineWidth_; }
    void set_LineWidth(int32_t w) { lineWidth_ = w; }

    int32_t _nStartPos = 0;
    int32_t _nEndPos = 0;
    int32_t m_nShowCount = 0;
    std::vector<CKLine> _klines;

  protected:
    // Copies this indicator's series from the one pass's; false when they are not its own.
    virtual bool adoptSeries(const IndicatorSeries&) { return false; }
    // Clamps the range; false when there are no bars (nothing to scale).
    bool clampRange(int32_t start, int32_t end);
    // The second half of setData, once _klines holds the bars.
    bool calculateAll();

  private:
    int32_t lineWidth_ = 0;
};

class CKlineMACD : public CKLineIndex {
  public:
    bool calculate() override;
    void setShowRange(int32_t start, int32_t end) override;
    float maxScale() const override;
    float minScale() const override;

    std::vector<float> _curves1;  // DIF
    std::vector<float> _curves2;  // DEA
    std::vector<float> _result;   // BAR
    float m_nMax = 0, m_nMax1 = 0, m_nMin1 = 0;

  protected:
    bool adoptSeries(const IndicatorSeries& s) override;
};

class CKlineKDJ : public CKLineIndex {
  public:
    bool calculate() override;
    void setShowRange(int32_t start, int32_t end) override;
    float maxScale() const override { return _max; }
    float minScale() const override { return _min; }

    std::vector<float> _curves_k, _curves_d, _curves_j;
    float _max = 0, _min = 0;

  protected:
    bool adoptSeries(const IndicatorSeries& s) override;
};

class CKlineBOLL : public CKLineIndex {
  public:
    CKlineBOLL();
    bool calculate() override;
    void setShowRange(int32_t start, int32_t end) override;
    float maxScale() const override { return m_ScalesOfBOLL[2]; }
    float minScale() const override { return m_ScalesOfBOLL[0]; }

    platform::Color UBColor, MAColor, LBColor;
    int32_t m_BOLL_K = 2;
    int32_t m_nPeriod = 20;
    int32_t m_Curves_type = 1;
    float m_ScalesOfBOLL[3] = {0, 0, 0};
    std::vector<float> _resultUB, _resultMA, _resultLB;

  protected:
    bool adoptSeries(const IndicatorSeries& s) override;

  private:
    bool calculateOnePass();
    // kPeriod: the period when known at compile time, else 0 and `period` holds it.
    template <int32_t kPeriod>
    bool onePass(int32_t period);
};

class KLineHelper {
  public:
    // "kdj", "boll" or "macd" (exact); anything else gives nothing.
    static std::shared_ptr<CKLineIndex> CreateKLineIndexWithType(std::string_view type);
};
