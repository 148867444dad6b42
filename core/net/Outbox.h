// Outbox: the chat messages the user typed (private 10013, group 10041), kept as files until the
// main link's socket has taken their bytes, so that a message the chat shows as sent survives a
// quit, a kill or a lost link and goes out when the link is back. CommonObject is its only user:
// it adds every typed message, hands out those of the identity it announced while the link is
// open, and says which ones the socket took. Main thread.
//
// Files: one per message in the folder given (Documents/outbox), named
// "<sequence, 20 digits>-<process id>.packet", each holding the finished client packet as it
// goes on the link, written atomically. Oldest first by name. A message's file goes only once
// its bytes were written to the socket (written()): a kill before that leaves it for the next
// start, so at most the message being written when the process died goes twice. One process at
// a time uses the folder (the shell locks the data folder).
//
// The folder is read once, at first use; after that the outbox keeps its index in memory. It
// takes only what it wrote: a regular file (a symlink is not followed, nothing blocks in open)
// of at most kMaxFileBytes that holds one typed message packet. Anything else in the folder is
// moved to the folder beside it named "<folder>-aside" (removed when that cannot be done or
// already holds kMaxAside entries), with a log line; a temporary file of a write that did not
// finish is removed. Messages of another identity wait for it and do not count against the
// bound of the identity that types now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class Outbox {
  public:
    // Messages kept for one identity, at most: past it the chat screens refuse the input.
    static constexpr size_t kMaxMessages = 200;
    // The largest file taken: the largest packet the main link may send.
    static constexpr size_t kMaxFileBytes = Utils::kOuterHeaderLength + Utils::kMaxOuterLength;
    // Entries kept in the aside folder, at most; past it what is not ours is removed.
    static constexpr size_t kMaxAside = 20;

    struct Message {
        uint64_t number = 0;  // this process's number of the message (never 0)
        platform::Bytes packet;
    };

    explicit Outbox(std::string folder);

    // Messages kept for `identity`, handed out or not.
    size_t count(const std::string& identity);
    // Messages kept, of every identity.
    size_t total();
    bool full(const std::string& identity) { return count(identity) >= kMaxMessages; }
    // Keeps one finished message packet of its sender: its number; an error when the packet is
    // no typed message, its sender has kMaxMessages kept, or it cannot be written.
    [[nodiscard]] platform::Result<uint64_t> add(const platform::Bytes& packet);
    // The kept messages of `identity` not handed out yet, oldest first, now handed out: none of
    // them is handed out again until giveBack().
    [[nodiscard]] std::vector<Message> handOut(const std::string& identity);
    // The socket took the bytes of message `number`: its file goes.
    void written(uint64_t number);
    // The messages handed out and not written (their connection went) wait again.
    void giveBack();
    // Handed out and not written yet.
    size_t handedOut() const;

    // The sender id of a message packet (10013, 10041); nothing for any other packet.
    [[nodiscard]] static std::optional<std::string> senderOf(const platform::Bytes& packet);
    // The folder where what is not ours is moved.
    std::string asideFolder() const { return folder_ + "-aside"; }

  private:
    struct Entry {
        std::string name;
        std::string sender;
        uint64_t number = 0;
        bool handedOut = false;
    };
    void read();
    // Reads one file of ours, refusing what we did not write; nothing (and the entry set
    // aside, with a log line) when it is not a typed message.
    std::optional<platform::Bytes> readMessage(const std::string& name);
    void setAside(const std::string& name, const std::string& why);
    std::string pathOf(const std::string& name) const;

    std::string folder_;
    bool read_ = false;
    std::vector<Entry> entries_;  // oldest first
    uint64_t next_ = 1;           // the next sequence number of a name
    uint64_t numbers_ = 0;        // the last message number given
    size_t aside_ = 0;            // entries in the aside folder
};
