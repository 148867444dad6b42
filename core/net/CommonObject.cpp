#include "core/net/CommonObject.h"

#include <algorithm>
#include <cmath>

#include "core/net/LinkBodies.h"
#include "core/net/RequestManage.h"
#include "core/net/UtilsPacket.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/render/Image.h"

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
        slot->received_->cancel();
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
    // Kept until the peer has it; it goes after those that wait, in the order typed.
    Link& link = *this->link();
    auto kept = outbox().add(data);
    if (kept.isOk()) {
        sendWaitingTyped(link);
        return;
    }
    // Too many wait: the screens refuse the input before it comes here.
    if (link.isOpen() && !outbox().full(linkIdentity())) {
        link.writeNow(data);
        platform::logf("main link: a typed message could not be kept (%s); sent as it is",
                       kept.error().message().c_str());
        return;
    }
    platform::logf("main link: a typed message could not be kept (%s); not sent",
                   kept.error().message().c_str());
}

TypedRefusal::Reason CommonObject::typedRefusal(int32_t type) {
    using Reason = TypedRefusal::Reason;
    Link& link = *this->link();
    if (!isTypedMessage(type)) {
        if (link.isOpen() || link.willHold()) return Reason::None;
        return link.state() == Link::State::Closed ? Reason::NetworkDown : Reason::TooManyWaiting;
    }
    // Kept until the peer has it; on an open link one that cannot be kept goes as it is.
    const bool full = outbox().full(linkIdentity());
    if (!full && (outbox().canKeep() || link.isOpen())) return Reason::None;
    if (full)
        return link.state() == Link::State::Closed ? Reason::NetworkDown : Reason::TooManyWaiting;
    return Reason::NetworkDown;
}

size_t CommonObject::typedWaiting() {
    return outbox().total();
}

bool CommonObject::finishWrites(std::chrono::milliseconds limit) {
    Link& link = *this->link();
    // Until the peer has every byte written, the typed messages of the identity among them.
    const std::string identity = linkIdentity();
    const bool done = link.flush(limit, [this, &identity] {
        return !outbox_ || identity.empty() || outbox_->count(identity) == 0 || !outbox_->canKeep();
    });
    if (!done)
        platform::logf("main link: %zu packets not written and %zu not acknowledged at the quit",
                       link.unwritten(), link.undelivered());
    if (outbox_ && outbox_->total() > 0)
        platform::logf("main link: %zu typed messages wait for the next start", outbox_->total());
    return done;
}

Outbox& CommonObject::outbox() {
    if (!outbox_)
        outbox_ =
            std::make_unique<Outbox>(platform::Paths::join(platform::Paths::documents(), "outbox"));
    return *outbox_;
}

void CommonObject::sendWaitingTyped(Link& link) {
    const std::string identity = linkIdentity();
    if (identity.empty() || !link.isOpen()) return;
    // One at a time: the next goes once the peer has this one (linkDidDeliver), so at most the
    // one under way may go twice (a kill: the system still sends what it holds).
    if (outbox().handedOut() > 0) return;
    for (Outbox::Message& message : outbox().handOut(identity, 1))
        if (!link.writeNow(std::move(message.packet), long(message.number))) outbox().giveBack();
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
    received_->connected();
    // What an earlier connection did not write goes again.
    if (outbox_) outbox_->giveBack();
    link.writeNow(identifyPacket());
    link.startHeartbeat();
    restore(link);
    sendWaitingTyped(link);
}

void CommonObject::linkDidDeliver(Link& link, long tag) {
    if (!outbox_ || tag <= 0) return;
    outbox_->delivered(uint64_t(tag));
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
                kKeepsMessagesWord)
                received_->serviceKeepsMessages();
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
            received_->receive(body, false, true, true);
            break;
        case 10010:
            received_->receive(body, true, true, true);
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
    received_->receive(body, false, false, false);
}

void CommonObject::saveSystemMessageData(std::span<const uint8_t> body) {
    received_->receive(body, true, false, false);
}

bool CommonObject::storeReceivedMessages() {
    return received_->store();
}

// Tells a service that keeps messages until they are acknowledged (it said so on this
// connection) how many of this connection's message packets are stored: a 10012 with the count
// behind the identity.
bool CommonObject::acknowledge(uint32_t count) {
    if (!link()->isOpen()) return false;
    const std::string identity = linkIdentity();
    if (identity.empty()) return false;
    platform::Bytes body = Utils::longStringToBytes(identity);
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8_t(count >> shift));
    return link()->writeNow(Utils::packageWithBody(body, 10012, 1));
}

// ---- pictures ----

namespace {
platform::Size& pictureFitSlot() {
    static platform::Size fit{1136, 640};
    return fit;
}
}  // namespace

platform::Size CommonObject::pictureFit() {
    return pictureFitSlot();
}

void CommonObject::setPictureFit(platform::Size pixels) {
    pictureFitSlot() = {std::max(pixels.width, pixels.height),
                        std::min(pixels.width, pixels.height)};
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
