#include "service/Recorder.h"

#include <algorithm>

namespace service {

const char* linkName(Link link) {
    return link == Link::kMain ? "main" : "second";
}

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

void Recorder::addPacket(ReceivedPacket packet) {
    {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(packet));
    }
    changed_.notify_all();
}

void Recorder::addRequest(ReceivedRequest request) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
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
    return requests_;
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
    auto all = connections(link);
    std::erase_if(all, [](const ConnectionInfo& c) { return !c.open; });
    return all;
}

void Recorder::clear() {
    std::lock_guard lock(mutex_);
    packets_.clear();
    requests_.clear();
    std::erase_if(connections_, [](const ConnectionInfo& c) { return !c.open; });
}

std::size_t Recorder::openCountLocked(Link link) const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [link](const ConnectionInfo& c) { return c.link == link && c.open; }));
}

bool Recorder::waitUntil(Clock::duration timeout, const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, condition);
}

bool Recorder::waitForPackets(Link link, std::size_t count, Clock::duration timeout) {
    return waitUntil(timeout, [&] {
        return static_cast<std::size_t>(std::count_if(
                   packets_.begin(), packets_.end(),
                   [link](const ReceivedPacket& p) { return p.link == link; })) >= count;
    });
}

bool Recorder::waitForPacketType(Link link, int type, Clock::duration timeout) {
    return waitUntil(timeout, [&] {
        return std::any_of(packets_.begin(), packets_.end(), [&](const ReceivedPacket& p) {
            return p.link == link && p.packet.type == type;
        });
    });
}

bool Recorder::waitForRequests(std::size_t count, Clock::duration timeout) {
    return waitUntil(timeout, [&] { return requests_.size() >= count; });
}

bool Recorder::waitForOpenConnections(Link link, std::size_t count, Clock::duration timeout) {
    return waitUntil(timeout, [&] { return openCountLocked(link) >= count; });
}

bool Recorder::waitForClosed(ConnectionId id, Clock::duration timeout) {
    return waitUntil(timeout, [&] {
        return std::any_of(connections_.begin(), connections_.end(),
                           [id](const ConnectionInfo& c) { return c.id == id && !c.open; });
    });
}

}  // namespace service
