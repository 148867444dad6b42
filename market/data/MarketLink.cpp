#include "market/data/MarketLink.h"

#include "core/net/CommonObject.h"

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
    if (writer()) {
        writer()(packet);
        return;
    }
    CommonObject::sharedInstance()->postData(packet);
}

}  // namespace MarketLink
