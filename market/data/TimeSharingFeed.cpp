#include "market/data/TimeSharingFeed.h"

#include <deque>
#include <memory>
#include <optional>

#include "core/util/Notifications.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct Waiting {
    TimeSharingFeed::Ticket ticket;
    platform::MonoTime sent;
};

// The container of a reply: one reply reaches every observer as the same object.
const void* identityOf(const platform::Value& v) {
    if (const platform::Dict d = v.asDict()) return d.get();
    if (const platform::List l = v.asList()) return l.get();
    return nullptr;
}

struct State {
    std::deque<Waiting> waiting;  // oldest first
    TimeSharingFeed::Ticket next = 1;
    // The last reply resolved (held, so that no later reply can take its address) and whose
    // it was.
    platform::Value lastReply;
    TimeSharingFeed::Ticket lastAnswer = 0;
    std::optional<std::string> pushed;
    platform::NotificationCenter::ObserverId observer = 0;

    // The oldest request still waiting, taken off the list (0: none).
    TimeSharingFeed::Ticket takeOldest() {
        const platform::MonoTime now = platform::RunLoop::main().clock().now();
        const auto wait = platform::secondsF(TimeSharingFeed::kReplyWaitSeconds);
        while (!waiting.empty() && now - waiting.front().sent > wait) waiting.pop_front();
        if (waiting.empty()) return 0;
        const TimeSharingFeed::Ticket t = waiting.front().ticket;
        waiting.pop_front();
        return t;
    }
    TimeSharingFeed::Ticket resolve(const platform::Notification& reply) {
        const void* id = identityOf(reply.object);
        if (!id) return 0;
        if (id == identityOf(lastReply)) return lastAnswer;
        lastReply = reply.object;
        lastAnswer = takeOldest();
        return lastAnswer;
    }
};

const char kStateKey = 0;

State& state() {
    return platform::RunLoop::main().attachment<State>(&kStateKey, [] {
        auto s = std::make_shared<State>();
        std::weak_ptr<State> weak = s;
        // Every reply counts, whether a chart is there to take it or not. One that is no JSON
        // object (no chart takes it) still answers the oldest request.
        s->observer = platform::NotificationCenter::defaultCenter().addObserver(
            weak, Notifications::RecvFsdata, [weak](const platform::Notification& n) {
                auto self = weak.lock();
                if (!self) return;
                if (identityOf(n.object))
                    (void)self->resolve(n);
                else
                    (void)self->takeOldest();
            });
        return s;
    });
}

}  // namespace

TimeSharingFeed::Ticket TimeSharingFeed::requestSent() {
    State& s = state();
    const Ticket t = s.next++;
    s.waiting.push_back({t, platform::RunLoop::main().clock().now()});
    return t;
}

TimeSharingFeed::Ticket TimeSharingFeed::answered(const platform::Notification& reply) {
    return state().resolve(reply);
}

void TimeSharingFeed::quoteRequestSent(int32_t type, const std::string& request) {
    if (type == 1 && !request.empty() && request.find(',') == std::string::npos)
        state().pushed = request;
}

std::optional<std::string> TimeSharingFeed::pushedInstrument() {
    return state().pushed;
}
