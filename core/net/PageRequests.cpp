/*
 * Numbers requests from one shared counter and judges each reply by its number on arrival, so
 * replies may come in any order.
 */
#include "core/net/PageRequests.h"

#include "core/net/RequestManage.h"

using namespace platform;

uint64_t PageRequests::next(int page) {
    const uint64_t serial = ++serials_->last;
    if (page == 1) serials_->firstPage = serial;
    return serial;
}

// Taking a number stops a request still in flight from being the last, so its end cannot change
// the flag cleared here.
void PageRequests::skip(int page) {
    next(page);
    serials_->latestPending = false;
}

void PageRequests::send(const Dict& params, const std::string& code, int page, Reply reply,
                        Failed failed) {
    const uint64_t serial = next(page);
    serials_->latestPending = true;
    std::weak_ptr<Serials> serials = serials_;
    // Whether the reply still belongs to the list; the latest request's end is noted first.
    auto current = [serials, serial] {
        // Null once no PageRequests holds the counters; a late reply then runs neither callback.
        auto s = serials.lock();
        if (s && serial == s->last) s->latestPending = false;
        // With pages 1 and 2 sent as 1 and 2, a refresh sent as 3 makes firstPage 3, so only 3
        // passes.
        return s && serial >= s->firstPage;
    };
    RequestManage::send(code, params,
                        [current, reply = std::move(reply), failed = std::move(failed),
                         page](platform::Result<Value> r) {
                            if (!current()) return;
                            if (r.isOk()) {
                                if (reply) reply(r.value(), page);
                            } else if (failed) {
                                failed();
                            }
                        });
}
