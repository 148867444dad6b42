#include "core/net/VoiceObject.h"

#include "core/net/OuterLength.h"
#include "core/net/UtilsPacket.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Outer header of a server packet; a packet is this plus its outer length.
constexpr size_t kOuterHeader = 15;
// A packet announced longer than this is not waited for.
constexpr size_t kLongestPacket = 16 * 1024 * 1024;

std::shared_ptr<VoiceObject>& instanceSlot() {
    static std::shared_ptr<VoiceObject> instance;
    return instance;
}

}  // namespace

std::shared_ptr<VoiceObject> VoiceObject::sharedInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<VoiceObject>();
    return slot;
}

void VoiceObject::resetForTesting() {
    auto& slot = instanceSlot();
    if (slot && slot->socket) slot->socket->disconnect();
    slot.reset();
}

bool VoiceObject::connected() {
    auto& slot = instanceSlot();
    return slot && slot->connected_;
}

void VoiceObject::initOtherTcp() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const platform::Value host = defaults.objectForKey("TCP_AUDIO_HOST");
    const int64_t port = defaults.integerForKey("TCP_AUDIO_PORT");
    platform::logf("audio link address %s port %lld", host.description().c_str(),
                   static_cast<long long>(port));
    if (!socket) socket = platform::TcpClient::create(weak_from_this());
    if (connected_) return;
    platform::Status started = port > 0 && port <= 0xFFFF && host.isString()
                                   ? socket->connectToHost(host.string(), uint16_t(port))
                                   : platform::Status::Error("no address stored");
    connected_ = started.isOk();
    if (!connected_) {
        platform::logf("connect error: %s", started.message().c_str());
        return;
    }
    bodyLengthData.clear();
    bodyCurrentLength = 0;
}

void VoiceObject::postData(const platform::Bytes& data) {
    if (!socket || !socket->isConnected()) {
        platform::logf("audio link closed: a packet of %zu bytes was not sent", data.size());
        return;
    }
    socket->writeData(data).ignore();
}

int32_t VoiceObject::returnBodyToData(std::span<const uint8_t> data) {
    if (auto length = LinkBodies::outerLengthOf254(data)) bodyCurrentLength = *length;
    return bodyCurrentLength;
}

void VoiceObject::onSocketDidConnect(platform::TcpClient& s, const std::string&, uint16_t) {
    s.readData();
}

void VoiceObject::onSocketDidRead(platform::TcpClient& s, std::span<const uint8_t> bytes) {
    auto keep = shared_from_this();
    // Bytes wait in bodyLengthData until their packet is whole; every whole packet of a
    // read is handled. Bytes that do not start a data packet are dropped.
    bodyLengthData.insert(bodyLengthData.end(), bytes.begin(), bytes.end());
    size_t at = 0;
    while (bodyLengthData.size() - at >= 13) {
        const std::span<const uint8_t> rest(bodyLengthData.data() + at, bodyLengthData.size() - at);
        if (!LinkBodies::outerLengthOf254(rest)) {
            at = bodyLengthData.size();
            break;
        }
        const size_t length = size_t(uint32_t(returnBodyToData(rest)));
        if (length > kLongestPacket) {
            platform::log("audio link: a packet longer than the limit was announced; dropped");
            at = bodyLengthData.size();
            break;
        }
        if (rest.size() < kOuterHeader + length) break;
        handle(rest.first(kOuterHeader + length));
        at += kOuterHeader + length;
    }
    bodyLengthData.erase(bodyLengthData.begin(), bodyLengthData.begin() + long(at));
    if (socket.get() == &s && connected_) s.readData();
}

void VoiceObject::handle(std::span<const uint8_t> packet) {
    auto package = Utils::parserWithDataPackage(packet);
    if (!package) return;
    switch (package->m_type) {
        case 10002:
            platform::NotificationCenter::defaultCenter().postNotificationName(
                "KlineDraw", platform::Value(package->m_body));
            break;
        case 10005:
        case 10024:
        case 10013:
            platform::logf("audio link: packet %d", package->m_type);
            break;
        default:
            break;
    }
}

void VoiceObject::onSocketDidWrite(platform::TcpClient& s, long) {
    s.readData();
}

void VoiceObject::onSocketDidDisconnect(platform::TcpClient&) {
    connected_ = false;
}
