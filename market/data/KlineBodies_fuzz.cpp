// Fuzzes the K-line chart model's readers of outside bytes in the live room's mode:
// a bar reply (10002 "KlineDraw"), a live bar (10032 "KLINE_NOWDATA") and an
// analyst's chart command (20005 "KLINECHANGE"), in that order on one model.
//
// Input: u16 n1 (big-endian), n1 bytes of bar reply, u16 n2, n2 bytes of live bar,
// then the chart command (the rest). Missing parts are empty bodies.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "market/data/DrawLineData.h"
#include "market/data/MarketLink.h"
#include "platform/foundation/TestLoop.h"

namespace {

// The next length-prefixed part of the input, as an exact-size copy.
std::vector<uint8_t> take(std::span<const uint8_t>& in) {
    if (in.size() < 2) {
        in = {};
        return {};
    }
    size_t n = size_t(in[0]) << 8 | in[1];
    in = in.subspan(2);
    if (n > in.size()) n = in.size();
    std::vector<uint8_t> part(in.begin(), in.begin() + n);
    in = in.subspan(n);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TestLoop loop;
    static const bool quiet = [] {
        MarketLink::setWriter([](const std::vector<uint8_t>&) {});
        return true;
    }();
    (void)quiet;

    std::span<const uint8_t> in(data, size);
    const std::vector<uint8_t> reply = take(in);
    const std::vector<uint8_t> bar = take(in);
    const std::vector<uint8_t> command(in.begin(), in.end());

    auto model = DrawLineData::instance();
    model->isQuotes = false;
    model->roomIds = "8";
    model->initData();
    model->topFrame = {0, 0, 240, 150};
    model->bottomFrame = {0, 160, 240, 80};
    model->chart1Frame->width = 240;
    model->chart2Frame->width = 240;
    model->kLineCodeArray = {"6", "PMAU", "1"};
    model->handleKlineReply(reply);
    model->handleLiveBar(bar);
    model->handleChartCommand(command);
    model->remoNotification();
    loop.runUntilIdle();
    return 0;
}
