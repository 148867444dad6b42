// Outbox: the chat messages the user typed (private 10013, group 10041), kept as files until the
// service's host has acknowledged their bytes on the main link, so that a message the chat shows
// as sent survives a quit, a kill or a lost link and goes out when the link is back.
// CommonObject is its only user: it adds every typed message, hands out those of the identity it
// announced while the link is open, one at a time, and says which one the peer acknowledged.
// Main thread.
//
// Files: one per message in the folder given (Documents/outbox), named
// "<sequence, 20 digits>-<process id>.packet", each holding the finished client packet as it
// goes on the link, written atomically. Oldest first by name. A message's file goes only once
// the peer's host acknowledged every byte of it (delivered()): a kill before that leaves it for
// the next start. One process at a time uses the folder (the shell locks the data folder).
//
// The folder is the outbox's own: it is opened without following a link and every name in it is
// taken relative to that open folder, so a link put there later is not followed either. When
// "outbox" is a link, not a folder, or a folder of another owner, that entry itself (never what
// it points to) is set aside and a new empty folder made. The folder is read once, at first use;
// after that the outbox keeps its index in memory. It takes only what it wrote: a regular file
// (nothing blocks in open) of at most kMaxFileBytes that holds one typed message packet. Anything
// else in the folder is moved to the folder beside it named "<folder>-aside", with a log line
// (names in the log are escaped); when that folder holds kMaxAside entries, or is not a folder of
// ours, what is not ours stays where it is (logged). Nothing the outbox did not write is removed:
// only its own files and its own temporary files of a write that did not finish.
//
// A folder that cannot be written keeps its messages waiting (none is handed out, since its
// file could not be removed after it went) and takes no new one. A message that went and whose
// file cannot be removed all the same is emptied instead (an empty file under a message name is
// a message that went: removed when it can be, never sent), and not handed out again; when even
// that fails it is said in the log, and that message may go again at a later start. Messages of
// another identity wait for it and do not count against the bound of the identity that types now.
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
    // Entries kept in the aside folder, at most; past it what is not ours stays where it is.
    static constexpr size_t kMaxAside = 20;

    struct Message {
        uint64_t number = 0;  // this process's number of the message (never 0)
        platform::Bytes packet;
    };

    explicit Outbox(std::string folder);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Messages kept for `identity`, handed out or not.
    size_t count(const std::string& identity);
    // Messages kept, of every identity.
    size_t total();
    bool full(const std::string& identity) { return count(identity) >= kMaxMessages; }
    // Whether a message can be kept now: the folder is ours and can be written.
    bool canKeep();
    // Keeps one finished message packet of its sender: its number; an error when the packet is
    // no typed message, its sender has kMaxMessages kept, or it cannot be written.
    [[nodiscard]] platform::Result<uint64_t> add(const platform::Bytes& packet);
    // At most `limit` of the kept messages of `identity` not handed out yet, oldest first, now
    // handed out: none of them is handed out again until giveBack(). None while the folder
    // cannot be written.
    [[nodiscard]] std::vector<Message> handOut(const std::string& identity,
                                               size_t limit = SIZE_MAX);
    // The peer acknowledged every byte of message `number`: its file goes.
    void delivered(uint64_t number);
    // The messages handed out and not delivered (their connection went) wait again.
    void giveBack();
    // Handed out and not delivered yet.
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
    // Opens the folder (making it, setting aside what stands in its place); -1 when it cannot.
    int openFolder();
    // The aside folder, opened (and made) on first use; -1 when there is none of ours.
    int asideFd();
    // Reads one file of ours, refusing what we did not write; nothing (and the entry set
    // aside, with a log line) when it is not a typed message.
    std::optional<platform::Bytes> readMessage(const std::string& name);
    // Moves the entry `name` of the folder `from` to the aside folder; false (it stays) when
    // that cannot be done.
    bool moveAside(int from, const std::string& name);
    void setAside(const std::string& name, const std::string& why);
    bool writable() const;

    std::string folder_;
    std::string parent_;  // the folder's parent and its name there
    std::string name_;
    int parentFd_ = -1;
    int fd_ = -1;
    int asideFd_ = -1;
    bool asideTried_ = false;
    bool read_ = false;
    bool saidReadOnly_ = false;
    std::vector<Entry> entries_;  // oldest first
    uint64_t next_ = 1;           // the next sequence number of a name
    uint64_t numbers_ = 0;        // the last message number given
    size_t aside_ = 0;            // entries in the aside folder
};
