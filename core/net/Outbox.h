// Outbox: the chat messages the user typed (private 10013, group 10041) that the main link could
// not take at once (down, connecting, reconnecting, or closed in the background), kept as files
// so that a message the chat shows as sent survives a quit and goes out when the link is back.
// CommonObject is its only user: it adds while the link is not open and takes the messages of
// the identity it announced after each connect. Main thread.
//
// Files: one per message in the folder given (Documents/outbox), named
// "<sequence, 20 digits>-<process id>.packet", each holding the finished client packet as it
// goes on the link, written atomically. Oldest first by name. A message is taken by removing
// its file before it is written on the link: it goes at most once, also when two instances of
// the app share the folder (only one of them removes a file). A temporary file a killed write
// left behind, and a file that holds no message packet, are removed when the folder is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class Outbox {
  public:
    // Messages kept, at most: past it the chat screens refuse the input.
    static constexpr size_t kMaxMessages = 200;

    explicit Outbox(std::string folder);

    // Messages kept, of any identity.
    size_t count();
    bool full() { return count() >= kMaxMessages; }
    // Keeps one finished message packet; an error when full or when it cannot be written.
    [[nodiscard]] platform::Status add(const platform::Bytes& packet);
    // Takes the kept messages whose sender is `identity`, oldest first (their files removed).
    [[nodiscard]] std::vector<platform::Bytes> take(const std::string& identity);

    // The sender id of a message packet (10013, 10041); nothing for any other packet.
    [[nodiscard]] static std::optional<std::string> senderOf(const platform::Bytes& packet);

  private:
    void read();
    std::string pathOf(const std::string& name) const;

    std::string folder_;
    bool read_ = false;
    std::vector<std::string> names_;  // oldest first
    uint64_t next_ = 1;               // the next sequence number
};
