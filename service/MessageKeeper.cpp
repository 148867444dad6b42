/*
 * Keeps each user's messages in kept_ until a count from a connection covers them, and numbers
 * packets per connection in written_. add() and fetch() both send through writeLocked(), which
 * records the receiving connection and its packet number as a holder; fetch() later compares the
 * client's count with those numbers. One non-recursive mutex guards both maps and stays held while
 * the Writer runs, so a Writer that calls back into the keeper would deadlock. A connection must
 * pass through opened() before anything is written to it.
 */
#include "service/MessageKeeper.h"

#include <algorithm>

namespace service {

bool MessageKeeper::isMessageType(int type) {
    return (type >= 10009 && type <= 10013) || type == 10041;
}

void MessageKeeper::writeLocked(ConnectionId to, Message& message, const Writer& write) {
    // A connection that closed meanwhile (its list was taken before): the message waits.
    auto open = written_.find(to);
    if (open == written_.end()) return;
    // The counter is raised before use, so the first packet on a connection is number 1 and a
    // count of 0 acknowledges nothing.
    if (isMessageType(message.type)) message.holders.push_back({to, ++open->second});
    write(to, message.type, message.body);
}

void MessageKeeper::add(const std::string& user, int type, std::string body,
                        const std::vector<ConnectionId>& to, const Writer& write) {
    std::lock_guard lock(mutex_);
    Message message{type, std::move(body), {}};
    bool written = false;
    for (ConnectionId c : to) {
        if (!written_.count(c)) continue;
        writeLocked(c, message, write);
        written = true;
    }
    // Other packets (group management) have no acknowledgement: written is delivered.
    if (written && !isMessageType(type)) return;
    auto& messages = kept_[user];
    // Dropping before the push keeps the list at kMaxPerUser or below. The gap in the numbers is
    // harmless, because fetch() compares numbers and not positions.
    if (messages.size() >= kMaxPerUser) messages.pop_front();
    messages.push_back(std::move(message));
}

void MessageKeeper::fetch(const std::string& user, ConnectionId connection,
                          std::optional<std::uint32_t> stored, const Writer& write) {
    std::lock_guard lock(mutex_);
    if (!written_.count(connection)) return;
    auto found = kept_.find(user);
    if (found == kept_.end()) return;
    auto& messages = found->second;
    // A count above the message packets written to this connection is not the client's
    // count of them (another connection's, or none): it acknowledges nothing.
    if (stored && *stored > written_[connection]) stored.reset();
    if (stored) {
        // One acknowledging holder is enough, even if other connections got the message too. With
        // numbers 1, 2 and 3 on this connection and a count of 2, the first two go and the third
        // stays.
        std::erase_if(messages, [&](const Message& m) {
            return std::any_of(m.holders.begin(), m.holders.end(), [&](const Holder& h) {
                return h.connection == connection && h.number <= *stored;
            });
        });
    }
    // A message with a holder is already on an open connection, so writing it again would deliver
    // it twice.
    for (auto& m : messages)
        if (m.holders.empty()) writeLocked(connection, m, write);
    std::erase_if(messages, [](const Message& m) { return !isMessageType(m.type); });
    if (messages.empty()) kept_.erase(found);
}

void MessageKeeper::writeUnkept(const std::vector<ConnectionId>& to,
                                const std::function<void(ConnectionId)>& write) {
    std::lock_guard lock(mutex_);
    for (ConnectionId c : to) {
        auto open = written_.find(c);
        if (open == written_.end()) continue;
        // No holder is recorded, but the number must still advance, or later counts from this
        // client would run ahead of the keeper's numbers.
        ++open->second;
        write(c);
    }
}

void MessageKeeper::opened(ConnectionId connection) {
    std::lock_guard lock(mutex_);
    written_.emplace(connection, 0);
}

void MessageKeeper::released(ConnectionId connection, bool closed) {
    std::lock_guard lock(mutex_);
    for (auto& [user, messages] : kept_)
        for (auto& m : messages)
            std::erase_if(m.holders, [&](const Holder& h) { return h.connection == connection; });
    // The numbering goes on while the connection lives: the client counts per connection.
    if (closed) written_.erase(connection);
}

std::size_t MessageKeeper::keptFor(const std::string& user) const {
    std::lock_guard lock(mutex_);
    auto found = kept_.find(user);
    return found == kept_.end() ? 0 : found->second.size();
}

void MessageKeeper::clear() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    written_.clear();
}

}  // namespace service
