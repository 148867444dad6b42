/*
 * Tracks sent messages in sending order and settles them against what the service returns. sent
 * appends, echoed removes by content, and reload matches the list with a history, picks the shown
 * rows that stay and trims the list to them. Service records are matched by sameMessage but shown
 * rows by pointer, so the caller has to show the same record objects it passed to sent.
 */
#include "room/RoomChatSent.h"

#include <algorithm>

bool RoomChatSent::sameMessage(const LiveMessageBody& a, const LiveMessageBody& b) {
    // In unsigned arithmetic: times from outside may lie anywhere.
    const uint64_t apart = a.chartTime > b.chartTime
                               ? uint64_t(a.chartTime) - uint64_t(b.chartTime)
                               : uint64_t(b.chartTime) - uint64_t(a.chartTime);
    // The window is inclusive: times 1000 and 1600 still match, 1000 and 1601 do not.
    return a.accountFrom == b.accountFrom && a.pattern == b.pattern &&
           apart <= uint64_t(kClockWindow) && a.chatMsg == b.chatMsg && a.imgUrl == b.imgUrl &&
           a.imgThumUrl == b.imgThumUrl && a.voiceLong == b.voiceLong && a.voiceData == b.voiceData;
}

void RoomChatSent::sent(const Record& record) {
    if (!record) return;
    waiting_.push_back({record, 0});
    if (waiting_.size() > kMaxWaiting)
        waiting_.erase(waiting_.begin(), waiting_.begin() + long(waiting_.size() - kMaxWaiting));
}

void RoomChatSent::echoed(const std::vector<Record>& echoes) {
    for (const auto& echo : echoes) {
        if (!echo) continue;
        // One echo settles one message, the earliest match, so an equal message sent twice goes on
        // waiting for its second echo.
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [&](const Waiting& w) { return sameMessage(*w.record, *echo); });
        if (it != waiting_.end()) waiting_.erase(it);
    }
}

std::vector<RoomChatSent::Record> RoomChatSent::reload(
    const std::vector<Record>& history, const std::vector<Record>& shown,
    const std::function<bool(const Record&)>& alsoKeep) {
    // Each record of the history holds one waiting message at most, the earliest sent.
    std::vector<bool> taken(history.size(), false);
    std::vector<bool> held(waiting_.size(), false);
    size_t lastHeld = 0;
    bool anyHeld = false;
    for (size_t i = 0; i < waiting_.size(); ++i) {
        for (size_t j = 0; j < history.size(); ++j) {
            if (taken[j] || !history[j] || !sameMessage(*history[j], *waiting_[i].record)) continue;
            taken[j] = held[i] = true;
            lastHeld = i;
            anyHeld = true;
            break;
        }
    }
    std::vector<Waiting> still;
    for (size_t i = 0; i < waiting_.size(); ++i) {
        // With A, B and C waiting and a history holding just B, lastHeld is 1: B goes as held, A
        // as sent before it, and C stays with lackedBy 1.
        if (held[i] || (anyHeld && i < lastHeld)) continue;
        if (++waiting_[i].lackedBy >= 2) continue;
        still.push_back(waiting_[i]);
    }
    waiting_ = std::move(still);

    std::vector<Record> kept;
    for (const auto& row : shown) {
        // This runs after waiting_ has been replaced, so a message settled above no longer keeps
        // its row.
        const bool waits = std::any_of(waiting_.begin(), waiting_.end(),
                                       [&](const Waiting& w) { return w.record == row; });
        if (waits || (alsoKeep && alsoKeep(row))) kept.push_back(row);
    }
    // A waiting message no longer shown (dropped past the list's row limit) is not brought back.
    std::erase_if(waiting_, [&](const Waiting& w) {
        return std::find(kept.begin(), kept.end(), w.record) == kept.end();
    });
    return kept;
}
