#include "market/data/MarketLink.h"

#include "platform/foundation/Log.h"

namespace MarketLink {
namespace {
Writer& writer() {
    static Writer w;
    return w;
}
}  // namespace

void setWriter(Writer w) {
    writer() = std::move(w);
}

void postData(const std::vector<uint8_t>& packet) {
    if (!writer()) {
        platform::log("market: no main link to write to");
        return;
    }
    writer()(packet);
}

}  // namespace MarketLink
