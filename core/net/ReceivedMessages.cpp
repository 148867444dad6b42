/*
 * Messages pass from receive() through the list received_ into store(), which hands them all to
 * the message store in one call. Only when that succeeds does it advance the count, call
 * acknowledge() and post the notifications. On failure the list stays as it is and another attempt
 * is scheduled. The count belongs to one connection: connected() resets it, while messages still
 * waiting from an earlier connection stay in the list and are stored later without being counted.
 */
#include "core/net/ReceivedMessages.h"

#include <algorithm>

#include "core/net/LinkBodies.h"
#include "core/store/wines_model.h"
#include "core/util/Notifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The signed-in user's id ("UserId": a text, or a number in decimal); "" when absent.
std::string signedInUser() {
    const platform::Value v = platform::UserDefaults::standardUserDefaults().objectForKey("UserId");
    if (v.isString()) return v.string();
    if (v.isNumber()) return v.description();
    return {};
}

void post(const char* name, platform::Value object) {
    platform::NotificationCenter::defaultCenter().postNotificationName(name, std::move(object));
}

}  // namespace

ReceivedMessages::ReceivedMessages(Acknowledge acknowledge, size_t maxWaiting)
    : acknowledge_(std::move(acknowledge)), maxWaiting_(maxWaiting) {}

ReceivedMessages::~ReceivedMessages() {
    store_.cancel();
}

void ReceivedMessages::cancel() {
    store_.cancel();
}

void ReceivedMessages::connected() {
    ++connection_;
    keepsMessages_ = false;
    newSinceAcknowledged_ = false;
    arrived_ = messagesStored_ = acknowledged_ = firstUnstored_ = 0;
}

// Messages may have been stored before the service says this, so acknowledge() is called at once
// to report them instead of waiting for another commit.
void ReceivedMessages::serviceKeepsMessages() {
    keepsMessages_ = true;
    acknowledge();
}

void ReceivedMessages::receive(std::span<const uint8_t> body, bool system, bool show,
                               bool counted) {
    const uint32_t number = counted ? ++arrived_ : 0;
    if (received_.size() >= maxWaiting_) {
        // The store has failed for long: this one is not stored now. Unacknowledged, it comes
        // again with a later connection's fetch; nothing after it on this one is acknowledged.
        if (counted && firstUnstored_ == 0) {
            platform::log("main link: too many messages wait for the store");
            firstUnstored_ = number;
        }
        return;
    }
    Received item;
    item.row = LinkBodies::chatMessage(body, system);
    // `body` is only a view of the caller's bytes and the store runs later, so the bytes are
    // copied, but just for items that will post them.
    if (show) item.body.assign(body.begin(), body.end());
    item.show = show;
    item.connection = counted ? connection_ : 0;
    item.number = number;
    received_.push_back(std::move(item));
    scheduleStore(std::chrono::milliseconds(0));
}

void ReceivedMessages::scheduleStore(std::chrono::milliseconds delay) {
    // One planned call serves everything that waits. During a failing store the planned call is
    // the retry, so new messages join it and do not cut its delay short.
    if (store_.isPending()) return;
    std::weak_ptr<ReceivedMessages> weak = weak_from_this();
    store_ = platform::RunLoop::main().schedule(delay, [weak] {
        if (auto self = weak.lock()) (void)self->store();
    });
}

bool ReceivedMessages::store() {
    // A direct call replaces the planned one. Cancelling also clears the way for the retry below,
    // as scheduleStore() does nothing while a call is pending.
    store_.cancel();
    if (received_.empty()) return true;
    const std::string owner = signedInUser();
    const std::optional<std::string> selfId = owner.empty() ? std::nullopt : std::optional(owner);
    std::vector<wines_model::ReceivedRow> rows;
    rows.reserve(received_.size());
    for (const Received& item : received_)
        if (item.row) rows.push_back({*item.row, selfId});
    std::vector<bool> added;
    if (!wines_model::shareObject()->storeReceived(rows, &added)) {
        platform::log("main link: received messages could not be stored now; trying again");
        scheduleStore(std::chrono::duration_cast<std::chrono::milliseconds>(kStoreRetry));
        return false;
    }
    // The batch is taken out before anything is posted, so a message received from within a
    // notification joins the next batch and does not disturb the loop below.
    std::vector<Received> batch;
    batch.swap(received_);
    // Stored in the order they came: the count runs up to the first one dropped unstored.
    for (const Received& item : batch)
        if (item.connection == connection_ && item.connection != 0 &&
            (firstUnstored_ == 0 || item.number < firstUnstored_))
            messagesStored_ = std::max(messagesStored_, item.number);
    // Suppose 1 and 2 were acknowledged and then come again as 3 and 4: messagesStored_ rises to
    // 4, but no row is new, so nothing is sent.
    if (std::find(added.begin(), added.end(), true) != added.end()) newSinceAcknowledged_ = true;
    acknowledge();
    // An observer may release the last outside reference while the notifications are posted; this
    // one keeps the object alive until the return.
    auto keep = shared_from_this();
    // `added` has one entry per row handed to the store, not per item, so this index advances only
    // for items that hold a row.
    size_t row = 0;
    for (Received& item : batch) {
        if (item.row) {
            // A message stored already (delivered again) is not announced again.
            const bool isNew = row < added.size() && added[row];
            ++row;
            if (!isNew) continue;
            post(Notifications::RecvMessage,
                 platform::Value::object(std::make_shared<PrivateData>(std::move(*item.row))));
        }
        if (item.show) post(Notifications::ShowMessage, std::move(item.body));
    }
    return true;
}

void ReceivedMessages::acknowledge() {
    if (!keepsMessages_ || !newSinceAcknowledged_ || messagesStored_ == acknowledged_) return;
    // When the acknowledgement cannot be written, neither the count nor the flag changes, so the
    // next call on this connection tries again with the newest count.
    if (!acknowledge_ || !acknowledge_(messagesStored_)) return;
    acknowledged_ = messagesStored_;
    newSinceAcknowledged_ = false;
}
