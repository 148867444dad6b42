#include "core/net/TcpObject.h"

#include "core/net/CommonObject.h"
#include "core/net/LinkBodies.h"
#include "core/net/OuterLength.h"
#include "core/net/UtilsPacket.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

std::shared_ptr<TcpObject>& instanceSlot() {
    static std::shared_ptr<TcpObject> instance;
    return instance;
}

}  // namespace

std::shared_ptr<TcpObject> TcpObject::sharedInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<TcpObject>();
    return slot;
}

void TcpObject::resetForTesting() {
    auto& slot = instanceSlot();
    if (slot) {
        slot->reconnect_.cancel();
        slot->connectTimeout_.cancel();
        if (slot->socket) slot->socket->disconnect();
    }
    slot.reset();
}

bool TcpObject::reconnecting() {
    auto& slot = instanceSlot();
    return slot && slot->reconnecting_;
}

bool TcpObject::connected() {
    auto& slot = instanceSlot();
    return slot && slot->connected_;
}

void TcpObject::initOtherTcp() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string host = defaults.objectForKey("TCP_MESSAGE_HOST").description();
    const int64_t port = defaults.integerForKey("TCP_MESSAGE_PORT");
    platform::logf("second link address %s port %lld", host.c_str(), static_cast<long long>(port));
    if (!socket) {
        socket = platform::TcpClient::create(weak_from_this());
        _cacheBuff = std::make_unique<ReceiveBuffer>(10);
    }
    wanted_ = true;
    if (connected_) return;
    reconnect_.cancel();
    retryDelay_ = std::chrono::duration_cast<std::chrono::milliseconds>(CommonObject::kFirstRetry);
    startConnect();
}

void TcpObject::startConnect() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const std::string host = defaults.objectForKey("TCP_MESSAGE_HOST").description();
    const int64_t port = defaults.integerForKey("TCP_MESSAGE_PORT");
    platform::Status started =
        port > 0 && port <= 0xFFFF && defaults.objectForKey("TCP_MESSAGE_HOST").isString()
            ? socket->connectToHost(host, uint16_t(port))
            : platform::Status::Error("no address stored");
    connected_ = started.isOk();
    if (!connected_) {
        platform::logf("connect error: %s", started.message().c_str());
        if (reconnecting_) scheduleReconnect();
        return;
    }
    _cacheBuff->clear();
    platform::log("zanDengSuccess");
    std::weak_ptr<TcpObject> weak = weak_from_this();
    connectTimeout_.cancel();
    connectTimeout_ = platform::RunLoop::main().schedule(CommonObject::kConnectTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->connected_ || self->socket->isConnected()) return;
        platform::log("second link: the connect takes too long; trying again");
        self->socket->disconnect();
        self->onSocketDidDisconnect(*self->socket);
    });
}

void TcpObject::scheduleReconnect() {
    if (reconnect_.isPending() || !wanted_) return;
    reconnecting_ = true;
    const auto delay = retryDelay_;
    retryDelay_ = std::min<std::chrono::milliseconds>(retryDelay_ * 2, CommonObject::kMaxRetry);
    std::weak_ptr<TcpObject> weak = weak_from_this();
    reconnect_ = platform::RunLoop::main().schedule(delay, [weak] {
        auto self = weak.lock();
        if (self && self->wanted_ && !self->connected_) self->startConnect();
    });
}

std::shared_ptr<DataPackage> TcpObject::getDataPackage() {
    const Utils::CutView cut = nextPacket();
    return cut.status == Utils::CutStatus::Package ? Utils::ownedPackage(cut.packet) : nullptr;
}

Utils::CutView TcpObject::nextPacket() {
    if (!_cacheBuff) return {};
    Utils::CutView cut = Utils::cutPacket(*_cacheBuff, Utils::LinkRules::Second);
    if (cut.droppedBytes > 0) {
        platform::logf("second link: %zu bytes that were no packet skipped", cut.droppedBytes);
    }
    overflow_ = cut.status == Utils::CutStatus::Overflow;
    return cut;
}

void TcpObject::postData(const platform::Bytes& data) {
    if (!socket || !socket->isConnected()) {
        platform::logf("second link closed: a packet of %zu bytes was not sent", data.size());
        return;
    }
    socket->writeData(data).ignore();
}

void TcpObject::onSocketDidConnect(platform::TcpClient& s, const std::string&, uint16_t) {
    connectTimeout_.cancel();
    reconnecting_ = false;
    retryDelay_ = std::chrono::duration_cast<std::chrono::milliseconds>(CommonObject::kFirstRetry);
    s.readData();
}

void TcpObject::onSocketDidRead(platform::TcpClient& s, std::span<const uint8_t> bytes) {
    auto keep = shared_from_this();
    // The bytes of a packet split over reads stay until its end arrives.
    _cacheBuff->append(bytes);
    // Each packet is a view into the buffer, read before the next append.
    for (Utils::CutView cut = nextPacket(); cut.status == Utils::CutStatus::Package;
         cut = nextPacket()) {
        const Utils::PacketView& package = cut.packet;
        if (package.m_type == 10005 && !package.body.empty()) {
            if (platform::Dict message = LinkBodies::roomMessage(package.body)) {
                const std::string name =
                    LinkBodies::roomNotificationName(message->integerForKey("SendKind"),
                                                     message->integerForKey("SendCommand"), true);
                if (!name.empty()) {
                    platform::NotificationCenter::defaultCenter().postNotificationName(name,
                                                                                       message);
                }
            }
        }
        if (socket.get() != &s || !connected_) return;
        s.readData();
    }
    if (overflow_) {
        platform::log("second link: a packet longer than the limit was announced; closing");
        _cacheBuff->clear();
        s.disconnect();
        onSocketDidDisconnect(s);
        return;
    }
    s.readData();
}

void TcpObject::onSocketDidWrite(platform::TcpClient& s, long) {
    s.readData();
}

void TcpObject::onSocketDidDisconnect(platform::TcpClient&) {
    connected_ = false;
    connectTimeout_.cancel();
    if (wanted_) scheduleReconnect();
}

int32_t TcpObject::returnBodyToData(std::span<const uint8_t> data) {
    if (auto length = LinkBodies::outerLengthOf254(data)) bodyCurrentLength = *length;
    return bodyCurrentLength;
}
