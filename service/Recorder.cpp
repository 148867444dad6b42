/*
 * Logs received traffic behind one mutex and lets other threads wait for it. Writers change the
 * lists and counters under the lock, trim, then signal changed_ once the lock is released; the
 * waits sleep on that signal and test their condition again under the same lock. The running
 * counts are separate from the kept lists, so trimming never lowers them. Readers get copies,
 * which stay valid while recording goes on.
 */
#include "service/Recorder.h"

#include <algorithm>

namespace service {

const char* linkName(Link link) {
    return link == Link::kMain ? "main" : "second";
}

// On false, `link` keeps the value the caller gave it.
bool parseLinkName(std::string_view name, Link& link) {
    if (name == "main") {
        link = Link::kMain;
        return true;
    }
    if (name == "second") {
        link = Link::kSecond;
        return true;
    }
    return false;
}

namespace {
std::size_t linkIndex(Link link) {
    return link == Link::kMain ? 0 : 1;
}
}  // namespace

void Recorder::addPacket(ReceivedPacket packet) {
    {
        std::lock_guard lock(mutex_);
        ++packetCounts_[linkIndex(packet.link)];
        // The size has to be read before the move below, which leaves the body unspecified.
        keptBytes_ += packet.packet.body.size();
        packets_.push_back(std::move(packet));
        trimLocked();
    }
    changed_.notify_all();
}

void Recorder::addRequest(ReceivedRequest request) {
    {
        std::lock_guard lock(mutex_);
        ++requestCount_;
        keptBytes_ += request.json.size();
        requests_.push_back(std::move(request));
        trimLocked();
    }
    changed_.notify_all();
}

// Drops the oldest packets and requests beyond the limits; over the byte limit, the longer
// of the two lists gives way first.
void Recorder::trimLocked() {
    // Each removal first subtracts exactly what the add put in; otherwise the unsigned keptBytes_
    // would drift from the real total.
    while (packets_.size() > kMaxKept) {
        keptBytes_ -= packets_.front().packet.body.size();
        packets_.pop_front();
    }
    while (requests_.size() > kMaxKept) {
        keptBytes_ -= requests_.front().json.size();
        requests_.pop_front();
    }
    while (keptBytes_ > kMaxKeptBytes && (!packets_.empty() || !requests_.empty())) {
        // Longer means more entries, not more bytes, and a tie drops a packet. With 5 packets and
        // 3 requests, three packets go first, then at 2 against 3 a request.
        if (!packets_.empty() && (requests_.empty() || packets_.size() >= requests_.size())) {
            keptBytes_ -= packets_.front().packet.body.size();
            packets_.pop_front();
        } else {
            keptBytes_ -= requests_.front().json.size();
            requests_.pop_front();
        }
    }
}

void Recorder::connectionOpened(ConnectionId id, Link link) {
    {
        std::lock_guard lock(mutex_);
        connections_.push_back({id, link, {}, true});
    }
    changed_.notify_all();
}

void Recorder::connectionClosed(ConnectionId id) {
    {
        std::lock_guard lock(mutex_);
        // Closed connections stay listed with `open` false, so waitForClosed() can find them; an
        // unknown id changes nothing.
        for (auto& c : connections_) {
            if (c.id == id) c.open = false;
        }
    }
    changed_.notify_all();
}

void Recorder::setIdentity(ConnectionId id, std::string identity) {
    {
        std::lock_guard lock(mutex_);
        for (auto& c : connections_) {
            if (c.id == id) c.identity = identity;
        }
    }
    changed_.notify_all();
}

std::vector<ReceivedPacket> Recorder::packets(Link link) const {
    std::lock_guard lock(mutex_);
    std::vector<ReceivedPacket> out;
    for (const auto& p : packets_) {
        if (p.link == link) out.push_back(p);
    }
    return out;
}

std::vector<ReceivedRequest> Recorder::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::size_t Recorder::packetCount(Link link) const {
    std::lock_guard lock(mutex_);
    return packetCounts_[linkIndex(link)];
}

std::size_t Recorder::requestCount() const {
    std::lock_guard lock(mutex_);
    return requestCount_;
}

std::vector<ConnectionInfo> Recorder::connections(Link link) const {
    std::lock_guard lock(mutex_);
    std::vector<ConnectionInfo> out;
    for (const auto& c : connections_) {
        if (c.link == link) out.push_back(c);
    }
    return out;
}

std::vector<ConnectionInfo> Recorder::openConnections(Link link) const {
    // connections() takes and releases the lock itself. Holding mutex_ here as well would
    // deadlock, as std::mutex is not recursive.
    auto all = connections(link);
    std::erase_if(all, [](const ConnectionInfo& c) { return !c.open; });
    return all;
}

void Recorder::clear() {
    std::lock_guard lock(mutex_);
    packets_.clear();
    requests_.clear();
    keptBytes_ = 0;
    packetCounts_[0] = packetCounts_[1] = 0;
    requestCount_ = 0;
    // Open connections stay, so that their later close or identity still finds an entry. No signal
    // is needed: clearing cannot make any of the wait conditions true.
    std::erase_if(connections_, [](const ConnectionInfo& c) { return !c.open; });
}

std::size_t Recorder::openCountLocked(Link link) const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [link](const ConnectionInfo& c) { return c.link == link && c.open; }));
}

// The condition is tested before the first sleep, so one that already holds returns at once, and a
// last time at the time-out. It runs with mutex_ held, so it must read the fields directly and not
// call the public getters.
bool Recorder::waitUntil(Clock::duration timeout, const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, condition);
}

bool Recorder::waitForPackets(Link link, std::size_t count, Clock::duration timeout) {
    // The count is a total since clear(), not an increase: to wait for 1000 more, pass the earlier
    // packetCount() plus 1000.
    return waitUntil(timeout, [&] { return packetCounts_[linkIndex(link)] >= count; });
}

bool Recorder::waitForPacketType(Link link, int type, Clock::duration timeout) {
    return waitUntil(timeout, [&] {
        return std::any_of(packets_.begin(), packets_.end(), [&](const ReceivedPacket& p) {
            return p.link == link && p.packet.type == type;
        });
    });
}

bool Recorder::waitForRequests(std::size_t count, Clock::duration timeout) {
    return waitUntil(timeout, [&] { return requestCount_ >= count; });
}

bool Recorder::waitForOpenConnections(Link link, std::size_t count, Clock::duration timeout) {
    // Counts those open at the moment of the test, so a connection that opened and closed in
    // between may go unseen.
    return waitUntil(timeout, [&] { return openCountLocked(link) >= count; });
}

bool Recorder::waitForClosed(ConnectionId id, Clock::duration timeout) {
    // The entry must exist and be closed. An id never recorded, or one clear() has dropped, does
    // not count as closed and waits out the time-out.
    return waitUntil(timeout, [&] {
        return std::any_of(connections_.begin(), connections_.end(),
                           [id](const ConnectionInfo& c) { return c.id == id && !c.open; });
    });
}

}  // namespace service
