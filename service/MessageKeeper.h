// The private, group and system messages (10009-10013, 10041) the stand-in holds for each user
// until a client of that user has stored them. A message goes at once to every main-link
// connection of its user (at the user's next 10012 when none is open) and stays kept until a
// connection that got it acknowledges it: the client's 10012 may carry, after the long string
// of its user id, a 32-bit big-endian count of the message packets that connection has
// delivered and the client has stored. A connection that closes, or takes another identity,
// before acknowledging leaves its messages kept for the user's next 10012. Other packets for a
// user (group management, 10040) have no acknowledgement: they are kept only while the user
// has no connection, and are done once written.
//
// Counting: every message packet written to a main-link connection is numbered 1, 2, ... on
// that connection, in the order the bytes go out (the writer runs under the keeper's lock), so
// a count acknowledges exactly the packets the client has read. Packets pushed outside the
// keeper (a test's push of a message type) are numbered too. A client acknowledges only after
// the stand-in has said, on that connection, that it keeps messages (handlers/LinkHandlers.cpp);
// a client that never does leaves every message kept for its next 10012.
//
// Owned by Service; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/Recorder.h"

namespace service {

class MessageKeeper {
  public:
    // Messages kept for one user, at most; beyond, the oldest is dropped.
    static constexpr std::size_t kMaxPerUser = 50000;
    // Writes one packet of `type` to one main-link connection (called under the keeper's lock).
    using Writer = std::function<void(ConnectionId, int type, const std::string& body)>;

    // True for the packet types kept and counted: 10009-10013 and 10041.
    [[nodiscard]] static bool isMessageType(int type);

    // A new message for `user`, kept, and written at once to the connections `to`.
    void add(const std::string& user, int type, std::string body,
             const std::vector<ConnectionId>& to, const Writer& write);
    // A 10012 of `user` on `connection`: the messages the count acknowledges are dropped, then
    // the user's kept messages that no open connection holds are written to this one. A count
    // above the message packets written to the connection acknowledges nothing.
    void fetch(const std::string& user, ConnectionId connection,
               std::optional<std::uint32_t> stored, const Writer& write);
    // Writes a message packet that is not kept (write(c) sends it to c), numbered on each
    // connection it goes to.
    void writeUnkept(const std::vector<ConnectionId>& to,
                     const std::function<void(ConnectionId)>& write);
    // A main-link connection was accepted: messages may be written to it from now on.
    void opened(ConnectionId connection);
    // The connection closed, or announced another identity: what it held and did not
    // acknowledge waits for the next 10012. Nothing is written to a closed one any more.
    void released(ConnectionId connection, bool closed);

    [[nodiscard]] std::size_t keptFor(const std::string& user) const;
    void clear();

  private:
    struct Holder {
        ConnectionId connection = 0;
        std::uint32_t number = 0;  // the packet's number on that connection
    };
    struct Message {
        int type = 0;
        std::string body;
        std::vector<Holder> holders;
    };
    void writeLocked(ConnectionId to, Message& message, const Writer& write);

    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Message>> kept_;  // by user, oldest first
    std::map<ConnectionId, std::uint32_t> written_;    // message packets per connection
};

}  // namespace service
