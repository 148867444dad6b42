// Identify (10001) on the main link: the body is the long string of the client's user id
// (4-byte big-endian count, then the text). The connection takes that identity and the
// stand-in answers with a 10001 packet of its own whose body is the ASCII text
// "keeps messages until stored" (no count, no terminator): the word by which it says that it
// keeps messages until the client acknowledges them as stored (MessageKeeper.h), so the client
// may do so on this connection (10012 with a count). A client that does not know the word
// reads the answer as any answer to identify. A silent link answers nothing, so says nothing.
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

constexpr int kIdentify = 10001;
constexpr const char* kKeepsMessagesWord = "keeps messages until stored";

// The long string at the start of `body`; the bytes that are there when the count runs past
// the end.
std::string longString(const std::string& body) {
    if (body.size() < 4) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t count = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) |
                              (std::size_t{p[2]} << 8) | std::size_t{p[3]};
    return body.substr(4, count);
}

void identify(const LinkCall& call, Service& svc) {
    svc.setIdentity(call.link, call.connection, longString(call.packet.body));
    svc.reply(call, OutPacket{.type = kIdentify, .body = kKeepsMessagesWord});
}

}  // namespace

std::string connectionIdentity(Service& svc, ConnectionId connection) {
    for (const auto& c : svc.recorder().openConnections(Link::kMain))
        if (c.id == connection) return c.identity;
    return {};
}

void registerLinkHandlers(HandlerTable& table) {
    table.addPacket(Link::kMain, kIdentify, identify);
}

}  // namespace service
