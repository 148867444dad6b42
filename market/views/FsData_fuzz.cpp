// Fuzzes the time-sharing chart's readers of outside bytes: a 10036 points reply
// ("RecvFsdata") and a 10037 pushed point ("RecvPushFsdata"), read as JSON as the
// main link does, then taken and drawn by the chart.
//
// Input: u16 n (big-endian), n bytes of the 10036 body, then the 10037 body (the rest).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/net/LinkBodies.h"
#include "market/views/FSView.h"
#include "platform/foundation/TestLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::TestLoop loop;
    std::span<const uint8_t> in(data, size);
    size_t n = in.size() >= 2 ? size_t(in[0]) << 8 | in[1] : 0;
    in = in.subspan(in.size() >= 2 ? 2 : in.size());
    if (n > in.size()) n = in.size();
    // Exact-size copies, so any read past a body is caught.
    const std::vector<uint8_t> points(in.begin(), in.begin() + n);
    const std::vector<uint8_t> pushed(in.begin() + n, in.end());

    auto view = std::make_shared<FSView>(platform::Rect{0, 0, 300, 200});
    view->setDicTimeCount(platform::Dictionary::make({{"Roots", 240}}));
    if (!points.empty()) view->recvFsData({"RecvFsdata", LinkBodies::jsonOfBody(points), nullptr});
    const platform::Value push = LinkBodies::jsonOfBody(pushed);
    view->pushData(KlineData::fromPush(push.dictValue()));
    loop.runUntilIdle();
    return 0;
}
