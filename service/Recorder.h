// What the stand-in received: the packets on each link, the HTTP requests, and the link
// connections with the identity each one announced. Only the newest packets and requests are
// kept (kMaxKept of each, kMaxKeptBytes of bodies and parameters), so a long run or a flood
// does not grow the stand-in; the counts of everything received go on. Written by the link and HTTP
// threads, read by tests and the control endpoints from any thread; the waits block the caller
// until something arrives or the time-out passes (which only bounds a hang: on a loaded machine a
// local exchange can take seconds).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/PacketReader.h"

namespace service {

enum class Link { kMain, kSecond };
[[nodiscard]] const char* linkName(Link link);
// "main" or "second"; false for anything else.
[[nodiscard]] bool parseLinkName(std::string_view name, Link& link);

// Connections are numbered from 1 across both links; 0 addresses every connection of a link.
using ConnectionId = std::uint64_t;
inline constexpr ConnectionId kAllConnections = 0;

struct ReceivedPacket {
    Link link = Link::kMain;
    ConnectionId connection = 0;
    InPacket packet;
};

struct ReceivedRequest {
    std::string code;  // "CMDId"
    std::string json;  // "JSon" as posted
};

struct ConnectionInfo {
    ConnectionId id = 0;
    Link link = Link::kMain;
    std::string identity;  // body of the last identify packet; empty before one
    bool open = true;
};

class Recorder {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxKept = 20000;
    static constexpr std::size_t kMaxKeptBytes = 16u << 20;

    void addPacket(ReceivedPacket packet);
    void addRequest(ReceivedRequest request);
    void connectionOpened(ConnectionId id, Link link);
    void connectionClosed(ConnectionId id);
    void setIdentity(ConnectionId id, std::string identity);

    // The packets of a link and the requests still kept, oldest first.
    [[nodiscard]] std::vector<ReceivedPacket> packets(Link link) const;
    [[nodiscard]] std::vector<ReceivedRequest> requests() const;
    // Everything received since the last clear(), kept or not.
    [[nodiscard]] std::size_t packetCount(Link link) const;
    [[nodiscard]] std::size_t requestCount() const;
    // Every connection ever accepted on `link`, in order; `open` tells which still are.
    [[nodiscard]] std::vector<ConnectionInfo> connections(Link link) const;
    [[nodiscard]] std::vector<ConnectionInfo> openConnections(Link link) const;
    void clear();

    // Block until the condition holds (true) or `timeout` passes (false). Counts are of
    // everything received; a type is looked for among the packets kept.
    [[nodiscard]] bool waitForPackets(Link link, std::size_t count,
                                      Clock::duration timeout = std::chrono::seconds(30));
    [[nodiscard]] bool waitForPacketType(Link link, int type,
                                         Clock::duration timeout = std::chrono::seconds(30));
    [[nodiscard]] bool waitForRequests(std::size_t count,
                                       Clock::duration timeout = std::chrono::seconds(30));
    [[nodiscard]] bool waitForOpenConnections(Link link, std::size_t count,
                                              Clock::duration timeout = std::chrono::seconds(30));
    [[nodiscard]] bool waitForClosed(ConnectionId id,
                                     Clock::duration timeout = std::chrono::seconds(30));

  private:
    bool waitUntil(Clock::duration timeout, const std::function<bool()>& condition);
    std::size_t openCountLocked(Link link) const;
    void trimLocked();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ReceivedPacket> packets_;
    std::deque<ReceivedRequest> requests_;
    std::size_t keptBytes_ = 0;
    std::size_t packetCounts_[2] = {0, 0};
    std::size_t requestCount_ = 0;
    std::vector<ConnectionInfo> connections_;
};

}  // namespace service
