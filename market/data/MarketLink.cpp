#include "market/data/MarketLink.h"

#include "core/net/CommonObject.h"
#include "platform/foundation/Log.h"

namespace MarketLink {
namespace {
Writer& writer() {
    static Writer w = [](const std::vector<uint8_t>& packet) {
        CommonObject::sharedInstance()->postData(packet);
    };
    return w;
}
}  // namespace

void setWriter(Writer w) {
    writer() = std::move(w);
}

void postData(const std::vector<uint8_t>& packet) {
    if (!writer()) {
        platform::log("market: no link writer");
        return;
    }
    writer()(packet);
}

}  // namespace MarketLink
