// ParamObject: one draw item of a chart's draw list. The K-line model and the time-sharing
// chart build a list of items for every redraw; the panel views and the axis label views
// paint the items whose `status` they know, in list order. Main thread.
//
// Catalogue (status, tag, points):
//   "BACKLINE" 91001 none            "KLINE" 90010 per visible bar four points: high, low,
//   "MA5" 90011, "MA10" 90012: one list, a point per visible bar     open, close
//   "MACDCENTER" 90001 (klineIndex MACD), "BAR" 90000, "DIF" 90002, "DEA" 90003
//   "KDJD" 90004 (klineIndex KDJ), "KDJK" 90005, "KDJJ" 90006
//   "UP" 90007 (klineIndex BOLL), "MB" 90008, "ND" 90009
//   "linePoint" 90020, "huangjin" 90014 90014 90015..90019, "JIANGENLINE" 90021: lineIndex
//   "twoPoint" 90013: name only
//   time-sharing (tag 0): "FSBACKLINETOP", "FSLINE" and "FSMA" (one list), "FSBACKLINEBOTTOM",
//   "FSVOLUME" (three lists: bar tops, bar bases, direction flags as points (flag, flag))
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/render/Geometry.h"

class CKLineIndex;
class IndexLineHelper;

using PointList = std::vector<platform::Point>;

struct ParamObject {
    static std::shared_ptr<ParamObject> make() { return std::make_shared<ParamObject>(); }

    // The item's points (see the catalogue); empty for items without points.
    std::vector<PointList> pointArray;
    std::string status;
    int32_t tag = 0;
    float klineWidth = 0;
    // The bars of the visible window, as the K-line model holds them.
    platform::List currentArray;
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    std::shared_ptr<CKLineIndex> klineIndex;
    std::shared_ptr<IndexLineHelper> lineIndex;
    float maxKline = 0;
    float minKline = 0;
};

using ParamObjectPtr = std::shared_ptr<ParamObject>;
using DrawList = std::vector<ParamObjectPtr>;
