#include "core/net/PageRequests.h"

#include "core/net/RequestManage.h"

using namespace platform;

void PageRequests::send(const Dict& params, const std::string& code, int page, Reply reply,
                        Failed failed) {
    const uint64_t serial = ++serials_->last;
    if (page == 1) serials_->firstPage = serial;
    std::weak_ptr<Serials> serials = serials_;
    auto current = [serials, serial] {
        auto s = serials.lock();
        return s && serial >= s->firstPage;
    };
    auto answered = std::make_shared<bool>(false);
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), code,
        [current, answered, reply = std::move(reply), page](const Value& r) {
            *answered = true;
            if (current() && reply) reply(r, page);
        },
        nullptr,
        [current, answered, failed = std::move(failed)] {
            if (!*answered && current() && failed) failed();
        });
}
