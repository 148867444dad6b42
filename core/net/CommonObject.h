// CommonObject: the main TCP link to the service. Its Link connects to the address the
// start-up chain stored ("TCP_KLINE_HOST"/"TCP_KLINE_PORT"); it identifies the user
// (type 10001) after every connect, sends a heartbeat every 15 s, and turns each packet
// the Link cuts from its receive buffer into a notification or a stored message. It is
// the one writer of the link: every sender hands its body to send() (or a finished
// packet to postData()). Beside the link it keeps the ids of the analysts the logged-in
// user follows (request 150060). Process-wide singleton; main thread.
//
// Notifications (object): 10002 "KlineDraw" (body bytes), 10005 room messages (the
// dictionary; see LinkBodies::roomNotificationName), 10009-10013/10041 "RecvMessage"
// (PrivateData record) then "ShowMessage" (body), 10015 "QiuckNewsPush" (JSON),
// 10029 "ForecastPush", 10036 "RecvFsdata" ("EmptyFsdata", no object, for an empty body),
// 10037 "RecvPushFsdata", 10038 "RecvCallPiece", 10039 "RecvRedPacket" (JSON of the body),
// 10032 "KLINE_NOWDATA",
// 10034/10035 "QUOTELISTSDATA", 20005 "KLINECHANGE", 20004 "VIEWPLAYTIME" and
// "VIEWPLAYTIMEPAGE" (body bytes), 30001 "RecvPicture" (platform::Image object),
// 30002 "HidePicture" (none).
//
// Keeping messages and links:
// - Received messages are stored, announced and counted by ReceivedMessages (its header says
//   how); this object feeds it what the link cuts and writes the acknowledgement it asks for.
// - Kept messages are asked for (10012, the identity alone) by a chat screen when it loads, and
//   by the link once on each new connection when a chat has asked before. Nothing else sends a
//   10012 to a service that has not said that it keeps messages until they are acknowledged:
//   a received message or a received 10012 never does.
// - A service that says so (the word below, on this connection) gets, after a commit that
//   stored new messages, an acknowledgement: a 10012 carrying, behind the identity, the count
//   of this connection's message packets (10009-10013, 10041) that are now stored. It keeps a
//   message until then, so a message read but not stored (the app killed) comes again. The
//   count stops before the first message packet that was dropped unstored (too many waiting
//   for a failing store).
//
//   type   direction  body (session 1 sent; integers big-endian)
//   10012  sent       u32 n, identity (n bytes)              the fetch, to every service
//   10012  sent       u32 n, identity (n bytes), u32 count   the acknowledgement, only after
//                                                            the word on this connection
//   10001  received   anything (the answer to identify)      restarts the heartbeat
//                     exactly the ASCII text of               ... and is the word; the
//                     kKeepsMessagesWord, no count            service's own servers never send
//                                                            it, so they get no acknowledgement
//   The word holds for the connection it came on; every new connection starts without it.
// - Messages the user typed (10013, 10041) go through the Outbox (Documents/outbox), which
//   outlives a quit, a kill and a reset: each is kept there until the service's host has
//   acknowledged every byte of it (Link::linkDidDeliver, from TCP's own acknowledgement; the
//   protocol has no receipt). They go in the order typed when the link is up for the identity
//   that typed them, after the identify packet and what is restored, one at a time: the next
//   is written once the peer has the one before. A connection that goes first gives back what
//   it had not acknowledged, and that goes on the next one. On a quit (finishWrites) the link
//   is given a bounded time until the peer has everything; what it has not waits for the next
//   start. What remains: a message the service's host acknowledged and its server never read
//   (the host reset the connection with it unread in its receive buffer) is lost, and the one
//   under way at a kill or a reset may go twice (the packet carries no id the service could
//   tell it by). Past Outbox::kMaxMessages of the identity, or with the link down and the
//   outbox unable to keep one, the screens refuse the input (typedRefusal). The room
//   chat (10005) waits in the Link's queue, in order with the room's commands, for as long as
//   the app runs; a full queue refuses it the same way, and so does a link closed on purpose
//   (then as the network being down).
// - A link lost while wanted (between initTcp and diconnectSocket) reconnects by itself, after
//   kFirstRetry, doubling up to kMaxRetry. After each connect it writes, in this order: the
//   identify packet, a heartbeat, what the server knew of this client (the room it had entered,
//   its quote subscriptions: the last 10034 and the last 10035 of each request type; and, when
//   a chat had asked before, one fetch), the first waiting typed message, then the packets
//   written while it was down, each once (the other typed messages follow one at a time) (one that
//   is also restored state goes only in its place in the queue). kLinkStateNotification tells
//   screens when the link is lost and back. The waiting, timing and back-off are the Link's
//   (core/net/Link.h); what is restored is decided here.
// - Pictures (30001) are decoded on a worker thread, made smaller as they are decoded to fit
//   the screen turned to landscape (pictureFit(), which the app sets from the screen: the
//   room's stage is never larger), and only the newest of those waiting is decoded (a picture
//   replaced before its turn is dropped), so that at most the picture on show and the one being
//   decoded are held; "RecvPicture" and "HidePicture" keep their order.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/DataPackage.h"
#include "core/net/LinkObject.h"
#include "core/net/Outbox.h"
#include "core/net/ReceivedMessages.h"
#include "core/net/TypedRefusal.h"
#include "core/net/UtilsPacket.h"
#include "core/store/PrivateData.h"
#include "core/util/Notifications.h"
#include "platform/foundation/Value.h"
#include "platform/net/BackgroundQueue.h"
#include "platform/render/Geometry.h"

namespace platform {
class MediaPlayer;
}

class CommonObject : public LinkObject<CommonObject> {
  public:
    static constexpr auto kHeartbeatInterval = Link::kHeartbeatInterval;
    static constexpr auto kFirstRetry = Link::kFirstRetry;
    static constexpr auto kMaxRetry = Link::kMaxRetry;
    static constexpr auto kConnectTimeout = Link::kConnectTimeout;
    static constexpr size_t kMaxWaitingPackets = Link::kMaxWaitingPackets;
    static constexpr auto kStoreRetry = ReceivedMessages::kStoreRetry;
    static constexpr size_t kMaxWaitingMessages = ReceivedMessages::kMaxWaitingMessages;
    // A quit gives the link's writes this long to go.
    static constexpr auto kQuitFlushLimit = std::chrono::seconds(2);
    // The box, in pixels, a pushed picture is made to fit: the screen turned to landscape
    // (1136 x 640 until the app sets it from its screen).
    static platform::Size pictureFit();
    static void setPictureFit(platform::Size pixels);
    // The body of its answer to the identify packet by which a service says that it keeps
    // messages until they are acknowledged (see the header).
    static constexpr std::string_view kKeepsMessagesWord = "keeps messages until stored";

    // Posted (no object) when linkState() changes.
    static constexpr const char* kLinkStateNotification = Notifications::MainLinkStateChanged;
    using LinkState = Link::State;
    static LinkState linkState();

    static Link::Rules linkRules();
    // The main link's receive buffer: its Link's own (the application object holds it).
    static std::shared_ptr<ReceiveBuffer> receiveBuffer();
    static std::shared_ptr<CommonObject> shareObject() { return sharedInstance(); }
    // Tests: closes the link and forgets the instance (call before the run loop goes).
    static void resetForTesting();

    // Creates the empty followed-analyst list (called once at launch).
    void initArray();
    // Connects; when already connected, sends the identify packet again.
    void initTcp();
    // Closes the link (entering the background).
    void diconnectSocket();
    // Writes a finished packet. While a connect is under way (or a reconnect is
    // awaited) the packet waits and is written once the link is up (after the
    // identify packet and what is restored); while the link is closed it is dropped
    // (logged). A message the user typed (10013, 10041) that cannot go now waits in the
    // Outbox, also while the link is closed. Only the packets that make the server's state
    // of this client (the room entered, quote subscriptions, 10012) are sent again after a
    // reconnect.
    void postData(const platform::Bytes& data);
    // Whether a message the user typed, sent as a packet of this type (10013, 10041, or the
    // room chat's 10005), is taken now: sent, or kept to be sent. Refused when what waits is
    // at its bound, when (a typed message) the link is not open and the outbox cannot keep it,
    // or (the room chat) when the link was closed on purpose; the screen then refuses the input
    // and says why (TypedRefusal::textOf).
    [[nodiscard]] TypedRefusal::Reason typedRefusal(int32_t type);
    [[nodiscard]] bool canSendTyped(int32_t type) {
        return typedRefusal(type) == TypedRefusal::Reason::None;
    }
    // Typed messages waiting in the Outbox (any identity), written or not yet.
    [[nodiscard]] size_t typedWaiting();
    // Quitting: gives what was written on the link, and the typed messages waiting, up to
    // `limit` until the peer has acknowledged them. A typed message it has not stays in the
    // Outbox for the next start. True when all went.
    bool finishWrites(std::chrono::milliseconds limit = kQuitFlushLimit);
    // The client data packet of `body` with this type and session id, written as postData().
    void send(int32_t type, std::span<const uint8_t> body, uint32_t session);
    void sendHart();
    // One heartbeat now, then every 15 s (replacing the running timer).
    void initTimer();
    // Type 10018 {"roomId","userId"} when both are non-empty: marks a conversation read.
    void sendReadedNewsRoomid(const std::string& roomId, const std::string& userId);

    // Request 150060 when a user is logged in; the reply fills the list.
    void reloadLike();
    // Replaces the list: the "UId" of each record, or, for a plain list of ids, the list.
    void saveMyLikeArray(const platform::List& list);
    [[nodiscard]] platform::List getMyLikeArrayWihtUser();
    void deleteLikeArray();

    // Receiver of every group-management packet body (10040), set by the composition root
    // to the messages subsystem's handler; called on the main thread, once per packet.
    static inline std::function<void(std::span<const uint8_t> body)> groupManageHandler;

    // Optional receiver of every packet body, called on the next run-loop turn.
    std::function<void(const platform::Bytes& body)> reslutDelegate;

    // The identify packet for the stored identity ("UserId", else "TempUserId").
    [[nodiscard]] static platform::Bytes identifyPacket();
    // Turns one received packet into its notification or stored message.
    void dispatchPackage(const Utils::PacketView& package);
    void dispatchPackage(const DataPackage& package);

    // The link's callbacks.
    void linkDidConnect(Link&) override;
    void linkDidReceive(Link&, const Utils::PacketView& package) override;
    void linkStateChanged(Link&) override;
    void linkDidDeliver(Link&, long tag) override;

    // Stores a private or group message (10009, 10011-10013, 10041) and posts "RecvMessage",
    // with this turn's batch (storeReceivedMessages).
    void saveMessageData(std::span<const uint8_t> body);
    // The same for a system message (10010).
    void saveSystemMessageData(std::span<const uint8_t> body);
    // Stores the messages received so far and announces them now, instead of at the end of
    // the turn (entering the background, quitting). False when the store failed.
    bool storeReceivedMessages();
    // Received messages not stored yet.
    size_t waitingMessages() const { return received_->waiting(); }
    // Stops decoding pictures (quitting): decodes not finished are dropped.
    void finishPictures();
    // Pictures received whose notification has not been posted yet.
    size_t picturesPending() const { return pictures_ ? pictures_->pending() : 0; }

    // Operations nothing in the program calls.
    // Stores a group message like saveMessageData, with "AddTime" as it comes,
    // always type 8 and without a notification.
    void saveGroupMessageData(const platform::Bytes& body);
    // Sends one SSDP M-SEARCH for an Internet gateway device over UDP and logs what
    // answers; completeSearch() follows after 5 s. The overload aims elsewhere (tests).
    void discoverDevices();
    void discoverDevices(const std::string& host, uint16_t port);
    // Ends the search: closes its socket and logs how many answered.
    void completeSearch();
    // Always true.
    bool acceptOnPort(uint16_t port, platform::Status* error);
    // Answers the running or last search has had.
    int searchAnswers() const { return searchAnswers_; }
    bool isSearching() const;

    // The media player's shared instance (set by initArray).
    std::shared_ptr<platform::MediaPlayer> mMPayer;

  private:
    struct Search;
    std::shared_ptr<Search> search_;
    void listenForAnswers(const std::shared_ptr<Search>& search);
    int searchAnswers_ = 0;

    // Writes the acknowledgement of `count` message packets; false when the link is not open.
    bool acknowledge(uint32_t count);
    void remember(const platform::Bytes& packet);
    void restore(Link& link);
    Outbox& outbox();
    // Writes the typed messages waiting for the identity the link announces (link open).
    void sendWaitingTyped(Link& link);
    void postPicture(std::span<const uint8_t> body);
    void postHidePicture();

    platform::List myLikeArray = platform::Array::make();

    // What the server knows of this client, sent again after a reconnect.
    platform::Bytes roomEnter_;
    std::vector<std::pair<std::string, platform::Bytes>> subscriptions_;  // by kind, oldest first
    bool fetchAsked_ = false;

    // Received messages, their store and their acknowledgement.
    std::shared_ptr<ReceivedMessages> received_ =
        std::make_shared<ReceivedMessages>([this](uint32_t count) { return acknowledge(count); });

    std::unique_ptr<Outbox> outbox_;

    std::unique_ptr<platform::BackgroundQueue> pictures_;
    // The number of the newest picture received, read by the worker: one older than it is not
    // decoded when its turn comes.
    std::shared_ptr<std::atomic<uint64_t>> newestPicture_ =
        std::make_shared<std::atomic<uint64_t>>(0);
};
