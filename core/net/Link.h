// Link: one TCP link to the service in the packet format of UtilsPacket.h. The main link
// (CommonObject), the second link (TcpObject) and the audio host's link (VoiceObject) are each
// a Link with rules of their own; their owner gets every packet the link cuts, and says what
// is written first after each connect. Main thread only.
//
// - Connects to the address stored under the rules' settings keys (a text host, a port of
//   1-65535). "connect error: ..." is logged when a connect cannot be started.
// - Owns its socket client and its receive buffer: the bytes of a packet split over reads
//   stay there until the packet is whole; every whole packet of a read is handed on, in order.
//   A packet announced longer than Utils::kMaxOuterLength closes the link (rules.
//   closeOnOverflow) or is dropped with the bytes read so far.
// - A link lost while wanted (between open() and close()) connects again when the rules say
//   so: after kFirstRetry, doubling up to kMaxRetry; a connect not done after kConnectTimeout
//   counts as failed.
// - Writes: send() frames a body as a client data packet; write() takes a finished packet.
//   While a connect is under way or awaited a packet waits for it (rules.holdWhileDown),
//   otherwise a packet for a closed link is dropped and logged. A packet written with a tag
//   (writeNow) is reported to the owner (linkDidDeliver) once the peer's host has acknowledged
//   every byte up to its end (TcpClient::bytesAcknowledged; every packet of the connection,
//   heartbeats included, counts in that offset). The count is read after each read and write of
//   the socket and, while a tagged packet waits, on a timer (kFirstDeliveryPoll, doubling up to
//   kMaxDeliveryPoll); a last time when the connection ends, also by a reset. A tagged packet
//   not acknowledged by then is not reported: its owner sends it again on a later connection.
//   flush() waits, for a bounded time, until the peer has acknowledged everything written
//   (quitting).
// - The heartbeat (command 2, session 1) runs from startHeartbeat() until the link closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/net/ReceiveBuffer.h"
#include "core/net/UtilsPacket.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/net/TcpClient.h"

class Link : public platform::TcpClientDelegate, public std::enable_shared_from_this<Link> {
  public:
    static constexpr auto kHeartbeatInterval = std::chrono::seconds(15);
    // Reconnecting after a loss: the first wait, doubled after each failed attempt up to the
    // last; an attempt that has not connected after kConnectTimeout counts as failed.
    static constexpr auto kFirstRetry = std::chrono::milliseconds(500);
    static constexpr auto kMaxRetry = std::chrono::seconds(4);
    static constexpr auto kConnectTimeout = std::chrono::seconds(10);
    // Packets waiting for the link to come back, at most.
    static constexpr size_t kMaxWaitingPackets = 1000;
    // Asking whether the peer has acknowledged a tagged packet: first after this, then twice
    // as long each time up to the last, while one waits.
    static constexpr auto kFirstDeliveryPoll = std::chrono::milliseconds(2);
    static constexpr auto kMaxDeliveryPoll = std::chrono::milliseconds(128);

    enum class State {
        Closed,        // not wanted: before open(), after close()
        Connecting,    // the first connect of open()
        Connected,     // open
        Reconnecting,  // lost while wanted; trying again
    };

    struct Rules {
        const char* name = "link";  // in the log
        const char* hostKey = "";   // the settings keys of the address
        const char* portKey = "";
        Utils::LinkRules cutting = Utils::LinkRules::Main;
        bool reconnect = false;            // lost while wanted: connect again, backing off
        bool holdWhileDown = false;        // packets written while (re)connecting wait for the link
        bool closeOnOverflow = true;       // else the bytes are dropped and reading goes on
        const char* startedLog = nullptr;  // logged when a connect has started
    };

    // The object that uses the link. Called on the main thread, from the link's callbacks.
    class Owner {
      public:
        virtual ~Owner() = default;
        // Connected: write what comes first (writeNow); packets waiting follow.
        virtual void linkDidConnect(Link&) {}
        // One packet cut from what was read; its body is valid during the call only.
        virtual void linkDidReceive(Link&, const Utils::PacketView& packet) = 0;
        virtual void linkStateChanged(Link&) {}
        // The peer's host acknowledged every byte of the packet written with this tag (not 0).
        virtual void linkDidDeliver(Link&, long /*tag*/) {}
    };

    Link(Rules rules, std::weak_ptr<Owner> owner);
    ~Link() override;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Wanted from now on; connects unless a connect has started already.
    void open();
    // Not wanted: closes the connection; nothing reconnects until the next open().
    void close();
    // Stops everything at once, reporting nothing (the owner goes away).
    void shutdown();

    // A finished packet: written now when the link is open; see the header for the rest.
    void write(platform::Bytes packet);
    // The client data packet around `body` (Utils::packageWithBody), written as write() does.
    void send(int32_t type, std::span<const uint8_t> body, uint32_t session);
    // Writes only when the link is open now (what restores the server's state after a
    // connect, acknowledgements); false when it is not. A tag other than 0 is reported back
    // (Owner::linkDidDeliver) when the peer's host has acknowledged the packet.
    bool writeNow(platform::Bytes packet, long tag = 0);
    // Turns the main loop until the peer has acknowledged every byte written to the connection
    // and `alsoDone` (when given) is true, the connection is gone, or `limit` of real time has
    // passed. True when nothing is left.
    bool flush(std::chrono::milliseconds limit, const std::function<bool()>& alsoDone = {});
    // Packets written to the open connection that the socket has not taken completely.
    size_t unwritten() const;
    // Tagged packets of the open connection that the peer has not acknowledged yet.
    size_t undelivered() const { return deliveries_.size(); }
    // One heartbeat now, then one every kHeartbeatInterval (replacing the running period).
    void startHeartbeat();

    State state() const { return state_; }
    // True from a successfully started connect until the link is reported closed.
    bool connected() const { return connected_; }
    // The connection is up: a write goes out now.
    bool isOpen() const;
    // A packet written now would wait for the link (a connect under way or awaited, and room
    // in the queue) instead of being dropped.
    bool willHold() const;
    // Packets waiting for the connect under way or awaited, oldest first.
    const std::vector<platform::Bytes>& waiting() const { return waiting_; }
    // The receive buffer: bytes read and not yet cut into packets.
    const std::shared_ptr<ReceiveBuffer>& receiveBuffer() const { return buffer_; }

    void onSocketDidConnect(platform::TcpClient&, const std::string& host, uint16_t port) override;
    void onSocketDidRead(platform::TcpClient&, std::span<const uint8_t> bytes) override;
    void onSocketDidWrite(platform::TcpClient&, long tag) override;
    void onSocketWillDisconnect(platform::TcpClient&, const platform::Status& error) override;
    void onSocketDidDisconnect(platform::TcpClient&) override;

  private:
    void startConnect();
    void closeConnection();
    void lost();
    void scheduleReconnect();
    void stopHeartbeat();
    void dropWaiting();
    // Connecting, or waiting to reconnect, with the rules' holdWhileDown.
    bool holdsWhileDown() const;
    void setState(State state);
    // Reports the tagged packets the peer has acknowledged; asks again later while one waits.
    void pollDeliveries();
    void scheduleDeliveryPoll();
    // The connection ended: what it acknowledged last is reported, the rest is forgotten.
    void endDeliveries(bool report);

    const Rules rules_;
    const std::weak_ptr<Owner> owner_;
    std::shared_ptr<platform::TcpClient> socket_;
    std::shared_ptr<ReceiveBuffer> buffer_ = std::make_shared<ReceiveBuffer>(10);
    std::shared_ptr<platform::Timer> heartbeat_;
    std::vector<platform::Bytes> waiting_;
    struct Delivery {
        uint64_t end;  // the offset of the packet's last byte + 1 on its connection
        long tag;
    };
    std::deque<Delivery> deliveries_;  // in the order written
    platform::ScheduledCall deliveryPoll_;
    std::chrono::milliseconds deliveryPollDelay_ = kFirstDeliveryPoll;

    State state_ = State::Closed;
    bool connected_ = false;
    bool wanted_ = false;
    // Counts connects started and connections closed: a handler that closed the link shows
    // as a change while a read's packets are handed on.
    uint64_t epoch_ = 0;
    std::chrono::milliseconds retryDelay_ = kFirstRetry;
    platform::ScheduledCall reconnect_;
    platform::ScheduledCall connectTimeout_;
};
