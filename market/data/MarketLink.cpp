/*
 * Routes outgoing packets to the installed writer if there is one, otherwise to the main link;
 * `send` frames the body itself only for the writer.
 */
#include "market/data/MarketLink.h"

#include "core/net/CommonObject.h"
#include "core/net/UtilsPacket.h"

namespace MarketLink {
namespace {
// A function-local static is built on first use, so static initialization order does not matter.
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

void send(int32_t type, std::span<const uint8_t> body, uint32_t session) {
    if (writer()) {
        writer()(Utils::packageWithBody(body, type, session));
        return;
    }
    CommonObject::sharedInstance()->send(type, body, session);
}

bool isUp() {
    return writer() || CommonObject::linkState() == CommonObject::LinkState::Connected;
}

}  // namespace MarketLink
