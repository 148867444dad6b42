// RoomChatSent: the user's own chat messages sent in this visit of a live room that the room's
// history has not been seen to hold yet. A history (the answer to every enter, also the one
// the main link sends again when it comes back) replaces the chat list; a message that went
// after the enter it answers (typed while the link was down, or just after an enter) is not in
// it yet, and would vanish from the chat although the service gets it a moment later. The
// chat panel records here every message it sends, and on a history asks which of the rows it
// shows stay after the history's records. Main thread.
//
// A message is one of the history's own records when both have the same sender, pattern,
// text, picture addresses and voice, and times no further apart than kClockWindow. The time
// is the client's own when it sent, and the service may stamp its own instead (its clock, and
// the moment the message reached it, after a link that was down came back): within the window
// the times do not tell messages apart. Each record of the history stands for one message at
// most, so equal messages sent within the window are told apart by count.
//
// A message stops waiting when
// - a history holds it: the history's record shows it, the panel's row goes;
// - the service's echo of it comes (a live push from its own sender, which the chat does not
//   show): the service has it, and the next history holds it unless that is too short;
// - a history holds a message sent after it: the link writes in order, so the service had
//   this one first and the history no longer holds it (it keeps only the newest);
// - a second history does not hold it either: the first may have answered an enter written
//   before it, the second no longer did.
// Until then each history leaves its row after the history's records, in the order shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "room/LiveMessageBody.h"

class RoomChatSent {
  public:
    using Record = std::shared_ptr<LiveMessageBody>;

    // Messages waiting, at most: past it the oldest stops waiting.
    static constexpr size_t kMaxWaiting = 500;
    // How far apart, in seconds, the times of one message's records may be.
    static constexpr int64_t kClockWindow = 600;

    // The panel sent this record (and shows it).
    void sent(const Record& record);
    // Echoes of one's own messages the service sent back.
    void echoed(const std::vector<Record>& echoes);
    // A history came. Of the rows shown before it (oldest first), those that stay after the
    // history's records, in their order: the messages still waiting, and the rows `alsoKeep`
    // names (pictures still uploading). The waiting list is brought up to the history.
    [[nodiscard]] std::vector<Record> reload(const std::vector<Record>& history,
                                             const std::vector<Record>& shown,
                                             const std::function<bool(const Record&)>& alsoKeep);
    // Messages waiting for a history.
    size_t waiting() const { return waiting_.size(); }

    // The two records are one message (see the header).
    [[nodiscard]] static bool sameMessage(const LiveMessageBody& a, const LiveMessageBody& b);

  private:
    struct Waiting {
        Record record;
        int lackedBy = 0;  // histories that came without it
    };
    std::vector<Waiting> waiting_;  // in the order sent
};
