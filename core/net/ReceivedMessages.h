// ReceivedMessages: the private, group and system messages the main link received, stored in
// batches, announced after their commit, and counted for the acknowledgement that a service
// which keeps messages until they are stored asks for. CommonObject owns one and feeds it what
// its link cuts; the acknowledgement packet itself is CommonObject's. Main thread.
//
// - Stored in batches, one transaction per run-loop turn; "RecvMessage" and "ShowMessage" follow
//   the commit, for the rows the store took as new only: a message stored already (delivered
//   again) goes without a notification. A message packet that holds no message still posts
//   "ShowMessage". A store that fails is tried again after kStoreRetry; past maxWaiting
//   messages waiting for it, a message is dropped unstored.
// - Counting, per connection: every message packet of the link is numbered 1, 2, ... in the
//   order it came. The count to acknowledge is the number of the last one stored with no
//   message dropped unstored before it: it never passes the first one dropped on this
//   connection, however many times the store fails again.
// - An acknowledgement is written only on a connection whose service said it keeps messages,
//   and only when a commit stored messages that were not stored before: a service that answers
//   every 10012, the acknowledgement too, with the same kept messages gets no further one, so
//   the exchange ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/store/PrivateData.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class ReceivedMessages : public std::enable_shared_from_this<ReceivedMessages> {
  public:
    // A store that failed (the file busy, the disk full) is tried again this often.
    static constexpr auto kStoreRetry = std::chrono::seconds(1);
    // Received messages waiting for their store, at most (while the store fails).
    static constexpr size_t kMaxWaitingMessages = 20000;

    // Writes the acknowledgement of `count` message packets on the link now; false when it
    // cannot go (the link is not open).
    using Acknowledge = std::function<bool(uint32_t count)>;

    explicit ReceivedMessages(Acknowledge acknowledge, size_t maxWaiting = kMaxWaitingMessages);
    ~ReceivedMessages();

    // A new connection: its message packets count from one, and it has not said the word.
    void connected();
    // The service said, on this connection, that it keeps messages until they are stored.
    void serviceKeepsMessages();
    // A message body (10009-10013, 10041; `system` for 10010), stored with this turn's batch;
    // `show` posts "ShowMessage" after it, `counted` for a packet of the link.
    void receive(std::span<const uint8_t> body, bool system, bool show, bool counted);
    // Stores what waits now. False when the store failed (it is tried again).
    bool store();
    // Received and not stored yet.
    size_t waiting() const { return received_.size(); }
    // Stops the store planned (the owner goes).
    void cancel();

    // What the counting stands at, for tests and the log.
    uint32_t acknowledged() const { return acknowledged_; }

  private:
    struct Received {
        std::optional<PrivateData> row;
        platform::Bytes body;  // for "ShowMessage"
        bool show = false;
        uint64_t connection = 0;  // the connection it came on (0: not from the link)
        uint32_t number = 0;      // its number among that connection's message packets
    };
    void scheduleStore(std::chrono::milliseconds delay);
    void acknowledge();

    const Acknowledge acknowledge_;
    const size_t maxWaiting_;
    std::vector<Received> received_;
    platform::ScheduledCall store_;
    uint64_t connection_ = 0;            // counts connections
    bool keepsMessages_ = false;         // this connection's service said the word
    uint32_t arrived_ = 0;               // message packets of this connection received
    uint32_t messagesStored_ = 0;        // of those, stored without a gap before them
    uint32_t acknowledged_ = 0;          // the count last sent
    uint32_t firstUnstored_ = 0;         // the number of the first one dropped unstored (0: none)
    bool newSinceAcknowledged_ = false;  // a commit stored new rows since the last one sent
};
