#include "core/net/CommonObject.h"

#include <algorithm>
#include <cmath>

#include "core/net/LinkBodies.h"
#include "core/net/RequestManage.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/render/Image.h"
#include "platform/ui/Screen.h"

namespace {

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

// The type of a client data packet of ours, or 0 (Utils' client layout: command at 4, type at
// 19).
int clientPacketType(const platform::Bytes& packet) {
    if (packet.size() < Utils::kClientHeaderLength || packet[4] != Utils::kCommandData) return 0;
    return int16_t(uint16_t(packet[19] << 8 | packet[20]));
}

std::span<const uint8_t> clientPacketBody(const platform::Bytes& packet) {
    return std::span<const uint8_t>(packet).subspan(Utils::kClientHeaderLength);
}

// The identity the link announces ("UserId", else "TempUserId").
std::string linkIdentity() {
    std::string identity = storedText("UserId");
    return identity.empty() ? storedText("TempUserId") : identity;
}

// A chat message the user typed, private or group: kept in the Outbox when it cannot go now.
bool isTypedMessage(int type) {
    return type == 10013 || type == 10041;
}

}  // namespace

Link::Rules CommonObject::linkRules() {
    Link::Rules rules{"main link", "TCP_KLINE_HOST", "TCP_KLINE_PORT", Utils::LinkRules::Main};
    rules.reconnect = rules.holdWhileDown = true;
    return rules;
}

void CommonObject::resetForTesting() {
    if (auto& slot = instanceSlot()) {
        slot->store_.cancel();
        slot->pictures_.reset();
    }
    LinkObject::resetForTesting();
}

CommonObject::LinkState CommonObject::linkState() {
    auto& slot = instanceSlot();
    return slot ? slot->link()->state() : LinkState::Closed;
}

void CommonObject::linkStateChanged(Link&) {
    post(kLinkStateNotification);
}

void CommonObject::initArray() {
    myLikeArray = platform::Array::make();
    bodyLengthData.clear();
    mMPayer = platform::MediaPlayer::sharedInstance();
}

platform::Bytes CommonObject::identifyPacket() {
    const std::string identity = linkIdentity();
    if (identity.empty()) return Utils::packageWithBody({}, 10001, 1);
    return Utils::packageWithBody(Utils::longStringToBytes(identity), 10001, 1);
}

void CommonObject::initTcp() {
    const bool started = link()->connected();
    link()->open();
    // A connect under way identifies the user itself once it completes.
    if (started && link()->isOpen()) {
        postData(identifyPacket());
        // The identity may be another now (a login): what it typed before goes now.
        sendWaitingTyped(*link());
    }
}

void CommonObject::diconnectSocket() {
    // Closed on purpose: no reconnect until the next initTcp.
    link()->close();
}

void CommonObject::postData(const platform::Bytes& data) {
    remember(data);
    if (!isTypedMessage(clientPacketType(data))) {
        link()->write(data);
        return;
    }
    Link& link = *this->link();
    if (link.isOpen()) {
        // After the typed messages that wait, in the order they were typed.
        sendWaitingTyped(link);
        link.writeNow(data);
        return;
    }
    if (platform::Status kept = outbox().add(data); kept.isError())
        platform::logf("main link down: a typed message could not be kept (%s); not sent",
                       kept.message().c_str());
}

bool CommonObject::canSendTyped(int32_t type) {
    Link& link = *this->link();
    if (link.isOpen()) return true;
    return isTypedMessage(type) ? !outbox().full() : link.willHold();
}

size_t CommonObject::typedWaiting() {
    return outbox().count();
}

Outbox& CommonObject::outbox() {
    if (!outbox_)
        outbox_ =
            std::make_unique<Outbox>(platform::Paths::join(platform::Paths::documents(), "outbox"));
    return *outbox_;
}

void CommonObject::sendWaitingTyped(Link& link) {
    const std::string identity = linkIdentity();
    if (identity.empty() || !link.isOpen() || outbox().count() == 0) return;
    for (platform::Bytes& packet : outbox().take(identity)) link.writeNow(std::move(packet));
}

void CommonObject::send(int32_t type, std::span<const uint8_t> body, uint32_t session) {
    postData(Utils::packageWithBody(body, type, session));
}

// Notes the packets that make the server's state of this client, to send them again after a
// reconnect: the room entered (left again by its leave command), the quote subscriptions, and
// whether a chat asked for the kept messages.
void CommonObject::remember(const platform::Bytes& packet) {
    const int type = clientPacketType(packet);
    switch (type) {
        case 10005: {
            const platform::Dict command = LinkBodies::roomMessage(clientPacketBody(packet));
            if (!command || command->integerForKey("SendKind") != 1) break;
            const int64_t what = command->integerForKey("SendCommand");
            if (what == 3) roomEnter_ = packet;
            if (what == 5) roomEnter_.clear();
            break;
        }
        case 10034:
        case 10035: {
            // One subscription of each kind: the push switch, and each request type of 10035.
            std::string kind = std::to_string(type);
            const auto body = clientPacketBody(packet);
            if (type == 10035 && body.size() >= 4)
                kind += ":" + std::to_string(Utils::byteToInt(body, 0));
            std::erase_if(subscriptions_, [&](const auto& s) { return s.first == kind; });
            subscriptions_.emplace_back(std::move(kind), packet);
            break;
        }
        case 10012:
            fetchAsked_ = true;
            break;
        default:
            break;
    }
}

void CommonObject::restore(Link& link) {
    // What waits to be sent goes in its own order, after this.
    const auto& waitingPackets = link.waiting();
    auto waiting = [&waitingPackets](const platform::Bytes& packet) {
        return std::find(waitingPackets.begin(), waitingPackets.end(), packet) !=
               waitingPackets.end();
    };
    if (!roomEnter_.empty() && !waiting(roomEnter_)) link.writeNow(roomEnter_);
    for (const auto& [kind, packet] : subscriptions_)
        if (!waiting(packet)) link.writeNow(packet);
    const bool fetchWaits =
        std::any_of(waitingPackets.begin(), waitingPackets.end(),
                    [](const platform::Bytes& p) { return clientPacketType(p) == 10012; });
    if (fetchAsked_ && !fetchWaits) {
        const std::string identity = linkIdentity();
        if (!identity.empty())
            link.writeNow(Utils::packageWithBody(Utils::longStringToBytes(identity), 10012, 1));
    }
}

void CommonObject::sendHart() {
    postData(Utils::packageHeartSessionId(1));
}

void CommonObject::initTimer() {
    link()->startHeartbeat();
}

void CommonObject::sendReadedNewsRoomid(const std::string& roomId, const std::string& userId) {
    if (roomId.empty() || userId.empty()) return;
    auto json = platform::Json::write(
        platform::Value(platform::Dictionary::make({{"roomId", roomId}, {"userId", userId}})));
    if (json.isError()) return;
    send(10018, platform::toBytes(json.value()), 1);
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

// ---- the link's callbacks ----

void CommonObject::linkDidConnect(Link& link) {
    // A new connection counts its message packets from one, and has not said it keeps them.
    ++connection_;
    keepsMessages_ = false;
    arrived_ = messagesStored_ = acknowledged_ = firstUnstored_ = 0;
    link.writeNow(identifyPacket());
    link.startHeartbeat();
    restore(link);
    sendWaitingTyped(link);
}

void CommonObject::linkDidReceive(Link&, const Utils::PacketView& package) {
    auto keep = shared_from_this();
    dispatchPackage(package);
    if (reslutDelegate) {
        auto receiver = reslutDelegate;
        auto body = std::make_shared<platform::Bytes>(package.body.begin(), package.body.end());
        platform::RunLoop::main().post([receiver, body] { receiver(*body); });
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
            if (std::string_view(reinterpret_cast<const char*>(body.data()), body.size()) ==
                kKeepsMessagesWord) {
                keepsMessages_ = true;
                acknowledgeStored();
            }
            break;
        case 10002:
            post(Notifications::KlineDraw, bytes());
            break;
        case 10005: {
            platform::Dict message = LinkBodies::roomMessage(body);
            if (!message) break;
            const std::string name = LinkBodies::roomNotificationName(
                message->integerForKey("SendKind"), message->integerForKey("SendCommand"), false);
            if (name == Notifications::RecvVideoData) {
                post(Notifications::RecvVideoData);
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
            // "RecvMessage" and then "ShowMessage" follow this turn's store.
            receiveMessage(body, false, true, true);
            break;
        case 10010:
            receiveMessage(body, true, true, true);
            break;
        case 10015:
            post(Notifications::QiuckNewsPush, LinkBodies::newsFlash(body));
            break;
        case 10029:
            post(Notifications::ForecastPush, LinkBodies::jsonOfBody(body));
            break;
        case 10032:
            post(Notifications::KLINE_NOWDATA, bytes());
            break;
        case 10034:
        case 10035:
            post(Notifications::QUOTELISTSDATA, bytes());
            break;
        case 10036:
            // An empty answer posts no points, but it answers its request all the same.
            if (body.empty())
                post(Notifications::EmptyFsdata);
            else
                post(Notifications::RecvFsdata, LinkBodies::jsonOfBody(body));
            break;
        case 10037:
            post(Notifications::RecvPushFsdata, LinkBodies::jsonOfBody(body));
            break;
        case 10038:
            post(Notifications::RecvCallPiece, LinkBodies::jsonOfBody(body));
            break;
        case 10039:
            post(Notifications::RecvRedPacket, LinkBodies::jsonOfBody(body));
            break;
        case 10040:
            if (groupManageHandler) groupManageHandler(body);
            break;
        case 20004:
            post(Notifications::VIEWPLAYTIME, bytes());
            post(Notifications::VIEWPLAYTIMEPAGE, bytes());
            break;
        case 20005:
            post(Notifications::KLINECHANGE, bytes());
            break;
        case 30001:
            postPicture(body);
            break;
        case 30002:
            if (LinkBodies::hidePicture(body)) postHidePicture();
            break;
        default:  // 10014, 10016, 10024, 20002, the control packet and unknown types
            break;
    }
}

void CommonObject::saveMessageData(std::span<const uint8_t> body) {
    receiveMessage(body, false, false, false);
}

void CommonObject::saveSystemMessageData(std::span<const uint8_t> body) {
    receiveMessage(body, true, false, false);
}

void CommonObject::receiveMessage(std::span<const uint8_t> body, bool system, bool show,
                                  bool counted) {
    const uint32_t number = counted ? ++arrived_ : 0;
    if (received_.size() >= kMaxWaitingMessages) {
        // The store has failed for long: this one is not stored now. Unacknowledged, it comes
        // again with a later connection's fetch; nothing after it on this one is acknowledged.
        if (counted && firstUnstored_ == 0) {
            platform::log("main link: too many messages wait for the store");
            firstUnstored_ = number;
        }
        return;
    }
    Received item;
    item.row = LinkBodies::chatMessage(body, system);
    if (show) item.body.assign(body.begin(), body.end());
    item.show = show;
    item.connection = counted ? connection_ : 0;
    item.number = number;
    received_.push_back(std::move(item));
    scheduleStore(std::chrono::milliseconds(0));
}

void CommonObject::scheduleStore(std::chrono::milliseconds delay) {
    if (store_.isPending()) return;
    std::weak_ptr<CommonObject> weak = weak_from_this();
    store_ = platform::RunLoop::main().schedule(delay, [weak] {
        if (auto self = weak.lock()) (void)self->storeReceivedMessages();
    });
}

bool CommonObject::storeReceivedMessages() {
    store_.cancel();
    if (received_.empty()) return true;
    const std::string owner = storedText("UserId");
    const std::optional<std::string> selfId = owner.empty() ? std::nullopt : std::optional(owner);
    std::vector<wines_model::ReceivedRow> rows;
    rows.reserve(received_.size());
    for (const Received& item : received_)
        if (item.row) rows.push_back({*item.row, selfId});
    std::vector<bool> added;
    if (!wines_model::shareObject()->storeReceived(rows, &added)) {
        platform::log("main link: received messages could not be stored now; trying again");
        scheduleStore(std::chrono::duration_cast<std::chrono::milliseconds>(kStoreRetry));
        return false;
    }
    std::vector<Received> batch;
    batch.swap(received_);
    // Stored in the order they came: the count runs up to the first one dropped unstored.
    for (const Received& item : batch)
        if (item.connection == connection_ && item.connection != 0 &&
            (firstUnstored_ == 0 || item.number < firstUnstored_))
            messagesStored_ = std::max(messagesStored_, item.number);
    acknowledgeStored();
    auto keep = shared_from_this();
    size_t row = 0;
    for (Received& item : batch) {
        if (item.row) {
            // A message stored already (delivered again) is not announced again.
            const bool isNew = row < added.size() && added[row];
            ++row;
            if (!isNew) continue;
            post(Notifications::RecvMessage,
                 platform::Value::object(std::make_shared<PrivateData>(std::move(*item.row))));
        }
        if (item.show) post(Notifications::ShowMessage, std::move(item.body));
    }
    return true;
}

// Tells a service that keeps messages until they are acknowledged (it said so on this
// connection) how many of this connection's message packets are stored: a 10012 with the count
// behind the identity. A service that did not say so gets nothing.
void CommonObject::acknowledgeStored() {
    if (!keepsMessages_ || messagesStored_ == acknowledged_ || !link()->isOpen()) return;
    const std::string identity = linkIdentity();
    if (identity.empty()) return;
    platform::Bytes body = Utils::longStringToBytes(identity);
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8_t(messagesStored_ >> shift));
    link()->writeNow(Utils::packageWithBody(body, 10012, 1));
    acknowledged_ = messagesStored_;
}

// ---- pictures ----

platform::Size CommonObject::pictureFit() {
    const platform::Screen& screen = platform::Screen::main();
    const double w = screen.size().width * screen.scale();
    const double h = screen.size().height * screen.scale();
    return {std::max(w, h), std::min(w, h)};
}

void CommonObject::postPicture(std::span<const uint8_t> body) {
    // A body shorter than its counts is dropped.
    auto data = LinkBodies::pictureData(body);
    if (!data) return;
    if (!pictures_) pictures_ = std::make_unique<platform::BackgroundQueue>();
    auto bytes = std::make_shared<platform::Bytes>(std::move(*data));
    const uint64_t number = ++*newestPicture_;
    const platform::Size fit = pictureFit();
    pictures_->submit([bytes, number, newest = newestPicture_, fit]() -> std::function<void()> {
        // A newer picture came while this one waited: it would only be replaced at once.
        if (newest->load() != number) return nullptr;
        // Refused from its header when too big, before any pixel is inflated; a picture bigger
        // than the stage is made smaller as it is decoded, so showing it costs little.
        platform::ImagePtr image = platform::Image::fromDataFitting(
            *bytes, int(std::lround(fit.width)), int(std::lround(fit.height)));
        return [image] {
            post(Notifications::RecvPicture,
                 image ? platform::Value::object(image) : platform::Value());
        };
    });
}

void CommonObject::postHidePicture() {
    // After any picture still being decoded.
    if (!pictures_ || pictures_->pending() == 0) {
        post(Notifications::HidePicture);
        return;
    }
    pictures_->submit(
        []() -> std::function<void()> { return [] { post(Notifications::HidePicture); }; });
}

void CommonObject::finishPictures() {
    pictures_.reset();
}

// ---- the main link's receive buffer, as the codec names it ----

std::shared_ptr<ReceiveBuffer> CommonObject::receiveBuffer() {
    return sharedInstance()->link()->receiveBuffer();
}

namespace Utils {

void pushDataToCache(std::span<const uint8_t> bytes) {
    CommonObject::receiveBuffer()->append(bytes);
}

std::shared_ptr<DataPackage> getDataPackage() {
    CutResult cut = cutPackage(*CommonObject::receiveBuffer(), LinkRules::Main);
    return cut.status == CutStatus::Package ? cut.package : nullptr;
}

}  // namespace Utils
