// Fuzzes the K-line chart model's reader of a bar reply (10002 "KlineDraw") and the
// drawing of what it read. Byte 0: bit 0 quotes mode (else the live room's), bit 1 the
// same reply taken again as a page back. The rest is the body.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "market/data/DrawLineData.h"
#include "market/data/MarketLink.h"
#include "platform/foundation/TestLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TestLoop loop;
    static const bool quiet = [] {
        MarketLink::setWriter([](const std::vector<uint8_t>&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> reply(data + 1, data + size);

    auto model = DrawLineData::instance();
    model->isQuotes = (flags & 1) != 0;
    model->roomIds = "8";
    model->initData();
    model->topFrame = {0, 0, 240, 150};
    model->bottomFrame = {0, 160, 240, 80};
    model->chart1Frame->width = 240;
    model->chart2Frame->width = 240;
    model->kLineCodeArray = {"6", "PMAU", "1"};
    model->handleKlineReply(reply);
    if (flags & 2) {
        model->isloadingMoreKline = true;
        model->handleKlineReply(reply);
    }
    model->remoNotification();
    loop.runUntilIdle();
    return 0;
}
