#include "core/net/CommonObject.h"

#include "core/net/LinkBodies.h"
#include "core/net/RequestManage.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/render/Image.h"

namespace {

std::shared_ptr<CommonObject>& instanceSlot() {
    static std::shared_ptr<CommonObject> instance;
    return instance;
}

// A stored text setting: texts as they are, numbers in decimal; "" when absent.
std::string storedText(std::string_view key) {
    const platform::Value v = platform::UserDefaults::standardUserDefaults().objectForKey(key);
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.description();
    return {};
}

void post(const char* name, platform::Value object = {}) {
    platform::NotificationCenter::defaultCenter().postNotificationName(name, std::move(object));
}

}  // namespace

std::shared_ptr<CommonObject> CommonObject::sharedInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<CommonObject>();
    return slot;
}

void CommonObject::resetForTesting() {
    auto& slot = instanceSlot();
    if (slot) {
        slot->stopTimer();
        if (slot->sendSocket) slot->sendSocket->disconnect();
        slot.reset();
    }
    Utils::setCacheBuffer(nullptr);
}

bool CommonObject::connected() {
    auto& slot = instanceSlot();
    return slot && slot->connected_;
}

void CommonObject::initArray() {
    myLikeArray = platform::Array::make();
    bodyLengthData.clear();
    mMPayer = platform::MediaPlayer::sharedInstance();
}

platform::Bytes CommonObject::identifyPacket() {
    std::string identity = storedText("UserId");
    if (identity.empty()) identity = storedText("TempUserId");
    if (identity.empty()) return Utils::packageWithBody({}, 10001, 1);
    return Utils::packageWithBody(Utils::longStringToBytes(identity), 10001, 1);
}

void CommonObject::initTcp() {
    if (!sendSocket) sendSocket = platform::TcpClient::create(weak_from_this());
    if (connected_) {
        // A connect under way identifies the user itself once it completes.
        if (sendSocket->isConnected()) postData(identifyPacket());
        return;
    }
    const std::string host = storedText("TCP_KLINE_HOST");
    const int64_t port =
        platform::UserDefaults::standardUserDefaults().integerForKey("TCP_KLINE_PORT");
    platform::Status started = port > 0 && port <= 0xFFFF
                                   ? sendSocket->connectToHost(host, uint16_t(port))
                                   : platform::Status::Error("no valid port stored");
    connected_ = started.isOk();
    if (!connected_) {
        platform::logf("connect error: %s", started.message().c_str());
        return;
    }
    // Bytes left from an earlier connection are not the start of this one's packets.
    Utils::cacheBuffer()->clear();
}

void CommonObject::diconnectSocket() {
    if (!sendSocket || !connected_) return;
    closeLink("closed");
}

void CommonObject::closeLink(const char* why) {
    sendSocket->disconnect();
    connected_ = false;
    stopTimer();
    if (!waitingForConnect_.empty()) {
        platform::logf("main link %s: %zu waiting packets dropped", why, waitingForConnect_.size());
        waitingForConnect_.clear();
    }
}

void CommonObject::postData(const platform::Bytes& data) {
    if (sendSocket && sendSocket->isConnected()) {
        sendSocket->writeData(data).ignore();
        return;
    }
    if (sendSocket && connected_) {
        waitingForConnect_.push_back(data);
        return;
    }
    platform::logf("main link closed: a packet of %zu bytes was not sent", data.size());
}

void CommonObject::sendHart() {
    postData(Utils::packageHeartSessionId(1));
}

void CommonObject::stopTimer() {
    if (timer) timer->invalidate();
    timer.reset();
}

void CommonObject::initTimer() {
    stopTimer();
    sendHart();
    std::weak_ptr<CommonObject> weak = weak_from_this();
    timer = platform::Timer::scheduledTimer(kHeartbeatInterval, true, [weak] {
        if (auto self = weak.lock()) self->sendHart();
    });
}

void CommonObject::sendReadedNewsRoomid(const std::string& roomId, const std::string& userId) {
    if (roomId.empty() || userId.empty()) return;
    auto json = platform::Json::write(
        platform::Value(platform::Dictionary::make({{"roomId", roomId}, {"userId", userId}})));
    if (json.isError()) return;
    postData(Utils::packageWithBody(platform::toBytes(json.value()), 10018, 1));
}

void CommonObject::reloadLike() {
    const std::string userId = storedText("UserId");
    if (userId.empty()) return;
    auto params = platform::Dictionary::make(
        {{"PageSize", "2000000"}, {"PageIndex", "1"}, {"OwnerId", userId}, {"Query", ""}});
    std::weak_ptr<CommonObject> weak = weak_from_this();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "150060",
        [weak](const platform::Value& reply) {
            auto self = weak.lock();
            if (self && reply.isList() && reply.count() > 0) self->saveMyLikeArray(reply.asList());
        },
        nullptr);
}

void CommonObject::saveMyLikeArray(const platform::List& list) {
    if (!myLikeArray) myLikeArray = platform::Array::make();
    myLikeArray->removeAllObjects();
    if (!list) return;
    std::vector<platform::Value> taken;
    for (const platform::Value& element : *list) {
        if (!element.isDict()) {
            taken = list->items();
            break;
        }
        taken.push_back(element["UId"]);
    }
    for (auto& id : taken) myLikeArray->addObject(id);
}

platform::List CommonObject::getMyLikeArrayWihtUser() {
    if (!myLikeArray) myLikeArray = platform::Array::make();
    return myLikeArray;
}

void CommonObject::deleteLikeArray() {
    if (myLikeArray) myLikeArray->removeAllObjects();
}

// ---- socket callbacks ----

void CommonObject::onSocketDidConnect(platform::TcpClient& socket, const std::string& host,
                                      uint16_t port) {
    platform::logf("main link connected to %s:%u", host.c_str(), unsigned(port));
    socket.readData();
    postData(identifyPacket());
    initTimer();
    std::vector<platform::Bytes> waiting;
    waiting.swap(waitingForConnect_);
    for (auto& packet : waiting) postData(packet);
}

void CommonObject::onSocketDidRead(platform::TcpClient& socket, std::span<const uint8_t> bytes) {
    auto keep = shared_from_this();
    std::shared_ptr<ReceiveBuffer> buffer = Utils::cacheBuffer();
    buffer->append(bytes);
    for (;;) {
        // The packet is a view into the buffer, read before the next append.
        Utils::CutView cut = Utils::cutPacket(*buffer, Utils::LinkRules::Main);
        if (cut.droppedBytes > 0) {
            platform::logf("main link: %zu bytes that were no packet skipped", cut.droppedBytes);
        }
        if (cut.status == Utils::CutStatus::Overflow) {
            platform::log("main link: a packet longer than the limit was announced; closing");
            buffer->clear();
            closeLink("closed");
            return;
        }
        if (cut.status != Utils::CutStatus::Package) break;
        dispatchPackage(cut.packet);
        if (reslutDelegate) {
            auto receiver = reslutDelegate;
            auto body =
                std::make_shared<platform::Bytes>(cut.packet.body.begin(), cut.packet.body.end());
            platform::RunLoop::main().post([receiver, body] { receiver(*body); });
        }
        if (!connected_ || sendSocket.get() != &socket) return;  // closed by a handler
        socket.readData();
    }
    socket.readData();
}

void CommonObject::onSocketDidWrite(platform::TcpClient& socket, long) {
    socket.readData();
}

void CommonObject::onSocketWillDisconnect(platform::TcpClient&, const platform::Status& error) {
    platform::logf("main link closing: %s", error.message().c_str());
    stopTimer();
}

void CommonObject::onSocketDidDisconnect(platform::TcpClient&) {
    connected_ = false;
    stopTimer();
    if (!waitingForConnect_.empty()) {
        platform::logf("main link closed: %zu waiting packets dropped", waitingForConnect_.size());
        waitingForConnect_.clear();
    }
}

// ---- dispatch ----

void CommonObject::dispatchPackage(const DataPackage& package) {
    Utils::PacketView view;
    view.body = package.m_body;
    view.m_type = package.m_type;
    dispatchPackage(view);
}

void CommonObject::dispatchPackage(const Utils::PacketView& package) {
    const std::span<const uint8_t> body = package.body;
    // A notification carries its own copy of the body.
    auto bytes = [&body] { return platform::Bytes(body.begin(), body.end()); };
    switch (package.m_type) {
        case 10001:
            initTimer();
            break;
        case 10002:
            post("KlineDraw", bytes());
            break;
        case 10005: {
            platform::Dict message = LinkBodies::roomMessage(body);
            if (!message) break;
            const std::string name = LinkBodies::roomNotificationName(
                message->integerForKey("SendKind"), message->integerForKey("SendCommand"), false);
            if (name == "RecvVideoData") {
                post("RecvVideoData");
            } else if (!name.empty()) {
                post(name.c_str(), message);
            }
            break;
        }
        case 10009:
        case 10011:
        case 10012:
        case 10013:
        case 10041:
            saveMessageData(body);
            post("ShowMessage", bytes());
            break;
        case 10010:
            saveSystemMessageData(body);
            post("ShowMessage", bytes());
            break;
        case 10015:
            post("QiuckNewsPush", LinkBodies::newsFlash(body));
            break;
        case 10029:
            post("ForecastPush", LinkBodies::jsonOfBody(body));
            break;
        case 10032:
            post("KLINE_NOWDATA", bytes());
            break;
        case 10034:
        case 10035:
            post("QUOTELISTSDATA", bytes());
            break;
        case 10036:
            if (!body.empty()) post("RecvFsdata", LinkBodies::jsonOfBody(body));
            break;
        case 10037:
            post("RecvPushFsdata", LinkBodies::jsonOfBody(body));
            break;
        case 10038:
            post("RecvCallPiece", LinkBodies::jsonOfBody(body));
            break;
        case 10039:
            post("RecvRedPacket", LinkBodies::jsonOfBody(body));
            break;
        case 10040:
            if (groupManageHandler) groupManageHandler(body);
            break;
        case 20004:
            post("VIEWPLAYTIME", bytes());
            post("VIEWPLAYTIMEPAGE", bytes());
            break;
        case 20005:
            post("KLINECHANGE", bytes());
            break;
        case 30001: {
            // A body shorter than its counts is dropped.
            auto data = LinkBodies::pictureData(body);
            if (!data) break;
            platform::Value picture;
            if (platform::ImagePtr image = platform::Image::fromData(*data)) {
                picture = platform::Value::object(image);
            }
            post("RecvPicture", picture);
            break;
        }
        case 30002:
            if (LinkBodies::hidePicture(body)) post("HidePicture");
            break;
        default:  // 10014, 10016, 10024, 20002, the control packet and unknown types
            break;
    }
}

void CommonObject::saveMessageData(std::span<const uint8_t> body) {
    storeAndAnnounce(body, false);
}

void CommonObject::saveSystemMessageData(std::span<const uint8_t> body) {
    storeAndAnnounce(body, true);
}

void CommonObject::storeAndAnnounce(std::span<const uint8_t> body, bool system) {
    std::optional<PrivateData> row = LinkBodies::chatMessage(body, system);
    if (!row) return;
    const std::string owner = storedText("UserId");
    const std::optional<std::string> selfId = owner.empty() ? std::nullopt : std::optional(owner);
    if (!wines_model::shareObject()->insertOnePrivateMessage(*row, selfId)) {
        platform::log("main link: a received message could not be stored now");
    }
    post("RecvMessage", platform::Value::object(std::make_shared<PrivateData>(std::move(*row))));
}
