/*
 * Runs one TCP connection on the main run loop, from looking up the stored address to cutting
 * packets out of what is read. open() and the retry timer both go through startConnect(); the
 * socket's callbacks drive the rest, and a connection that fails or drops ends in lost(), which
 * chooses between closing and a later retry. wanted_ holds what the caller asked for, connected_
 * that a connect was started, and epoch_ moves at each start and end so that a running read loop
 * notices. Timers and the socket get only weak references, so the link has to be owned by a
 * shared_ptr before open().
 */
#include "core/net/Link.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

Link::Link(Rules rules, std::weak_ptr<Owner> owner)
    : rules_(std::move(rules)), owner_(std::move(owner)) {}

Link::~Link() {
    shutdown();
}

// Stricter than connected_, which is already true while the connect is still under way.
bool Link::isOpen() const {
    return socket_ && socket_->isConnected();
}

void Link::open() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    platform::logf("%s address %s port %lld", rules_.name,
                   defaults.objectForKey(rules_.hostKey).description().c_str(),
                   static_cast<long long>(defaults.integerForKey(rules_.portKey)));
    // Created here and not in the constructor, where weak_from_this() would still be empty. Later
    // connects reuse the same client.
    if (!socket_) socket_ = platform::TcpClient::create(weak_from_this());
    wanted_ = true;
    if (connected_) return;
    // Asked for now: no need to wait for the next attempt.
    reconnect_.cancel();
    retryDelay_ = kFirstRetry;
    // Reconnecting is kept, because startConnect() schedules another attempt after a failed start
    // only in that state.
    if (state_ != State::Reconnecting) setState(State::Connecting);
    startConnect();
}

void Link::startConnect() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const platform::Value host = defaults.objectForKey(rules_.hostKey);
    const int64_t port = defaults.integerForKey(rules_.portKey);
    // The range is checked on the 64-bit value before the cast: 70000 would otherwise wrap to port
    // 4464.
    platform::Status started = host.isString() && port > 0 && port <= 0xFFFF
                                   ? socket_->connectToHost(host.string(), uint16_t(port))
                                   : platform::Status::Error("no address stored");
    connected_ = started.isOk();
    if (!connected_) {
        platform::logf("connect error: %s", started.message().c_str());
        // An address may come later (a new start-up chain); a wanted link keeps trying.
        if (state_ == State::Reconnecting) scheduleReconnect();
        return;
    }
    ++epoch_;
    // Bytes left from an earlier connection are not the start of this one's packets.
    buffer_->clear();
    if (rules_.startedLog) platform::log(rules_.startedLog);
    connectTimeout_.cancel();
    if (!rules_.reconnect) return;
    std::weak_ptr<Link> weak = weak_from_this();
    // The callback checks again when it fires: the link may be gone, closed, or connected by then.
    // closeConnection() neither changes the state nor retries, so lost() has to follow it.
    connectTimeout_ = platform::RunLoop::main().schedule(kConnectTimeout, [weak] {
        auto self = weak.lock();
        if (!self || !self->connected_ || self->socket_->isConnected()) return;
        platform::logf("%s: the connect takes too long; trying again", self->rules_.name);
        self->closeConnection();
        self->lost();
    });
}

void Link::close() {
    // Cleared first, since closeConnection() reads it to decide whether the waiting packets are
    // dropped.
    wanted_ = false;
    reconnect_.cancel();
    connectTimeout_.cancel();
    if (socket_ && connected_) closeConnection();
    setState(State::Closed);
}

void Link::shutdown() {
    ++epoch_;
    // Passing false matters when the destructor is the caller: reporting goes through
    // pollDeliveries(), whose shared_from_this() throws once the last owner is gone.
    endDeliveries(false);
    stopHeartbeat();
    reconnect_.cancel();
    connectTimeout_.cancel();
    if (socket_) socket_->disconnect();
    connected_ = false;
}

// Ends the current connection but leaves state_ to the caller. The disconnect comes before
// endDeliveries(), so the last report uses the socket's final count. Waiting packets survive while
// the link is wanted, ready for the next connect.
void Link::closeConnection() {
    ++epoch_;
    socket_->disconnect();
    endDeliveries(true);
    connected_ = false;
    connectTimeout_.cancel();
    stopHeartbeat();
    if (!wanted_) dropWaiting();
}

// The link went away: while wanted (and the rules say so) try again after the current wait,
// then wait longer.
void Link::lost() {
    connectTimeout_.cancel();
    stopHeartbeat();
    if (!wanted_ || !rules_.reconnect) {
        dropWaiting();
        setState(State::Closed);
        return;
    }
    setState(State::Reconnecting);
    scheduleReconnect();
}

void Link::scheduleReconnect() {
    if (reconnect_.isPending()) return;
    // The current delay is used before it is doubled, so the waits run 500, 1000, 2000, 4000 and
    // then stay at 4000 ms until a connect succeeds or open() is called.
    const auto delay = retryDelay_;
    retryDelay_ = std::min<std::chrono::milliseconds>(retryDelay_ * 2, kMaxRetry);
    platform::logf("%s: reconnecting in %lld ms", rules_.name,
                   static_cast<long long>(delay.count()));
    std::weak_ptr<Link> weak = weak_from_this();
    reconnect_ = platform::RunLoop::main().schedule(delay, [weak] {
        auto self = weak.lock();
        if (self && self->wanted_ && !self->connected_) self->startConnect();
    });
}

void Link::dropWaiting() {
    if (waiting_.empty()) return;
    platform::logf("%s closed: %zu waiting packets dropped", rules_.name, waiting_.size());
    waiting_.clear();
}

void Link::setState(State state) {
    // The owner hears of changes only, and state_ is already the new one when it is called.
    if (state_ == state) return;
    state_ = state;
    if (auto owner = owner_.lock()) owner->linkStateChanged(*this);
}

// ---- writing ----

void Link::write(platform::Bytes packet) {
    if (isOpen()) {
        socket_->writeData(std::move(packet)).ignore();
        return;
    }
    // Connecting, or waiting to reconnect: the packet goes once the link is back.
    if (holdsWhileDown()) {
        // At the limit the new packet is dropped and the older ones keep their places.
        if (waiting_.size() < kMaxWaitingPackets) {
            waiting_.push_back(std::move(packet));
            return;
        }
        platform::logf("%s down: too many packets wait; one of %zu bytes was not sent", rules_.name,
                       packet.size());
        return;
    }
    platform::logf("%s closed: a packet of %zu bytes was not sent", rules_.name, packet.size());
}

bool Link::holdsWhileDown() const {
    // connected_ covers a connect under way; the second part covers the pause between attempts,
    // when connected_ is false.
    return rules_.holdWhileDown && socket_ && !isOpen() &&
           (connected_ || (wanted_ && state_ == State::Reconnecting));
}

bool Link::willHold() const {
    return holdsWhileDown() && waiting_.size() < kMaxWaitingPackets;
}

void Link::send(int32_t type, std::span<const uint8_t> body, uint32_t session) {
    write(Utils::packageWithBody(body, type, session));
}

bool Link::writeNow(platform::Bytes packet, long tag) {
    if (!isOpen()) return false;
    if (socket_->writeData(std::move(packet), tag).isError()) return false;
    if (tag != 0) {
        // bytesQueued() is read after the write, so it is the offset where this packet ends: with
        // 100 bytes queued before and a packet of 40, the entry ends at 140.
        deliveries_.push_back({socket_->bytesQueued(), tag});
        // Asked after when the socket has written it, and on the timer.
        if (!deliveryPoll_.isPending()) {
            deliveryPollDelay_ = kFirstDeliveryPoll;
            scheduleDeliveryPoll();
        }
    }
    return true;
}

// Entries lie in write order with rising ends, so checking the front is enough. With ends 140, 200
// and 260 and 210 bytes acknowledged, the first two are reported and the third waits.
void Link::pollDeliveries() {
    if (deliveries_.empty()) {
        deliveryPoll_.cancel();
        return;
    }
    // A handler may release the last outside reference to the link while this loop still uses its
    // members.
    auto keep = shared_from_this();
    const uint64_t acknowledged = socket_->bytesAcknowledged();
    bool some = false;
    while (!deliveries_.empty() && deliveries_.front().end <= acknowledged) {
        const long tag = deliveries_.front().tag;
        // Removed before the owner is called, so a handler that leads back here cannot report the
        // same tag twice.
        deliveries_.pop_front();
        some = true;
        if (auto owner = owner_.lock()) owner->linkDidDeliver(*this, tag);
    }
    if (deliveries_.empty() || !isOpen()) {
        deliveryPoll_.cancel();
        return;
    }
    // Progress restarts the short delay; the pending call is cancelled because it may have been
    // set with a much longer one.
    if (some) {
        deliveryPollDelay_ = kFirstDeliveryPoll;
        deliveryPoll_.cancel();
    }
    if (!deliveryPoll_.isPending()) scheduleDeliveryPoll();
}

void Link::scheduleDeliveryPoll() {
    const auto delay = deliveryPollDelay_;
    // Successive polls wait 2, 4, 8 and so on up to 128 ms.
    deliveryPollDelay_ = std::min<std::chrono::milliseconds>(delay * 2, kMaxDeliveryPoll);
    std::weak_ptr<Link> weak = weak_from_this();
    // Only looks: the window has nothing new to show for it.
    deliveryPoll_ = platform::RunLoop::main().scheduleQuiet(delay, [weak] {
        if (auto self = weak.lock()) self->pollDeliveries();
    });
}

void Link::endDeliveries(bool report) {
    // The socket keeps the count it read last as the connection closed.
    if (report && socket_) pollDeliveries();
    deliveryPoll_.cancel();
    deliveries_.clear();
}

size_t Link::unwritten() const {
    return isOpen() ? socket_->unwritten() : 0;
}

bool Link::flush(std::chrono::milliseconds limit, const std::function<bool()>& alsoDone) {
    // The loop turned below runs other callbacks, which may drop the owner's reference.
    auto keep = shared_from_this();
    // Nothing goes now: what waits, waits.
    if (!isOpen()) return true;
    bool gone = false;
    const bool done = platform::RunLoop::main().runUntil(
        [&] {
            // Ends the wait at once, while gone turns the result into false: a lost connection
            // does not count as flushed.
            if (!isOpen()) return gone = true;
            pollDeliveries();
            return unwritten() == 0 && deliveries_.empty() &&
                   socket_->bytesAcknowledged() == socket_->bytesQueued() &&
                   (!alsoDone || alsoDone());
        },
        limit);
    return done && !gone;
}

void Link::stopHeartbeat() {
    if (heartbeat_) heartbeat_->invalidate();
    heartbeat_.reset();
}

void Link::startHeartbeat() {
    // Stops the running timer first, so that a second call does not leave two beating.
    stopHeartbeat();
    write(Utils::packageHeartSessionId(1));
    std::weak_ptr<Link> weak = weak_from_this();
    heartbeat_ = platform::Timer::scheduledTimer(kHeartbeatInterval, true, [weak] {
        if (auto self = weak.lock()) self->write(Utils::packageHeartSessionId(1));
    });
}

// ---- socket callbacks ----

void Link::onSocketDidConnect(platform::TcpClient& socket, const std::string& host, uint16_t port) {
    platform::logf("%s connected to %s:%u", rules_.name, host.c_str(), unsigned(port));
    connectTimeout_.cancel();
    retryDelay_ = kFirstRetry;
    socket.readData();
    // The owner writes first and the held packets follow, so whatever it sends to set up the
    // session goes ahead of them. Connected is announced only after both are handed to the socket.
    if (auto owner = owner_.lock()) owner->linkDidConnect(*this);
    std::vector<platform::Bytes> waiting;
    // Swapped out so that the loop runs over a list no callback can change.
    waiting.swap(waiting_);
    for (auto& packet : waiting) socket.writeData(std::move(packet)).ignore();
    setState(State::Connected);
}

void Link::onSocketDidRead(platform::TcpClient& socket, std::span<const uint8_t> bytes) {
    auto keep = shared_from_this();
    // What the peer sends comes with its acknowledgement of what it got.
    pollDeliveries();
    auto owner = owner_.lock();
    buffer_->append(bytes);
    // Taken before any packet is handed on. A handler may close the link or even reopen it, which
    // clears the buffer; comparing epochs catches both, where connected_ would look unchanged
    // after a reopen.
    const uint64_t epoch = epoch_;
    for (;;) {
        // The packet is a view into the buffer, read before the next append.
        const Utils::CutView cut = Utils::cutPacket(*buffer_, rules_.cutting);
        if (cut.droppedBytes > 0) {
            platform::logf("%s: %zu bytes that were no packet skipped", rules_.name,
                           cut.droppedBytes);
        }
        if (cut.status == Utils::CutStatus::Overflow) {
            buffer_->clear();
            if (!rules_.closeOnOverflow) {
                platform::logf("%s: a packet longer than the limit was announced; dropped",
                               rules_.name);
                break;
            }
            platform::logf("%s: a packet longer than the limit was announced; closing",
                           rules_.name);
            if (socket_) closeConnection();
            lost();
            return;
        }
        if (cut.status != Utils::CutStatus::Package) break;
        if (owner) owner->linkDidReceive(*this, cut.packet);
        if (epoch_ != epoch) return;  // closed by a handler
        socket.readData();
    }
    socket.readData();
}

void Link::onSocketDidWrite(platform::TcpClient& socket, long) {
    socket.readData();
    pollDeliveries();
}

void Link::onSocketWillDisconnect(platform::TcpClient&, const platform::Status& error) {
    platform::logf("%s closing: %s", rules_.name, error.message().c_str());
    // Only the heartbeat stops here; the state and any retry are left to onSocketDidDisconnect().
    stopHeartbeat();
}

void Link::onSocketDidDisconnect(platform::TcpClient&) {
    ++epoch_;
    // Set before the last deliveries are reported, so an owner asking connected() from
    // linkDidDeliver() gets false. lost() comes last, once nothing of the old connection is left.
    connected_ = false;
    endDeliveries(true);
    lost();
}
