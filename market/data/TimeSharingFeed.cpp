#include "market/data/TimeSharingFeed.h"

#include <deque>
#include <memory>
#include <optional>

#include "core/net/CommonObject.h"
#include "core/util/Notifications.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Posted by the feed (no object) when the main link is up, after it has ended the requests
// lost with the link.
constexpr char kLinkUp[] = "TimeSharingLinkUp";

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

bool mainLinkConnected() {
    return CommonObject::linkState() == CommonObject::LinkState::Connected;
}

struct State {
    std::deque<Waiting> waiting;  // oldest first, all sent on the current connection
    TimeSharingFeed::Ticket next = 1;
    // The last reply resolved (held, so that no later reply can take its address) and whose
    // it was.
    platform::Value lastReply;
    TimeSharingFeed::Ticket lastAnswer = 0;
    std::optional<std::string> pushed;
    bool linkUp = mainLinkConnected();

    void dropExpired() {
        const platform::MonoTime now = platform::RunLoop::main().clock().now();
        const auto wait = platform::secondsF(TimeSharingFeed::kReplyWaitSeconds);
        while (!waiting.empty() && now - waiting.front().sent > wait) waiting.pop_front();
    }
    // The oldest request still waiting, taken off the list (0: none).
    TimeSharingFeed::Ticket takeOldest() {
        dropExpired();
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
    void linkChanged() {
        const bool up = mainLinkConnected();
        if (up == linkUp) return;
        linkUp = up;
        if (!up) {
            // What was asked on the lost connection is never answered.
            waiting.clear();
            return;
        }
        platform::NotificationCenter::defaultCenter().postNotificationName(kLinkUp);
    }
};

const char kStateKey = 0;

State& state() {
    return platform::RunLoop::main().attachment<State>(&kStateKey, [] {
        auto s = std::make_shared<State>();
        std::weak_ptr<State> weak = s;
        auto& center = platform::NotificationCenter::defaultCenter();
        // Every reply counts, whether a chart is there to take it or not. One that is no JSON
        // object (no chart takes it), or an empty one, still answers the oldest request.
        center.addObserver(weak, Notifications::RecvFsdata,
                           [weak](const platform::Notification& n) {
                               auto self = weak.lock();
                               if (!self) return;
                               if (identityOf(n.object))
                                   (void)self->resolve(n);
                               else
                                   (void)self->takeOldest();
                           });
        center.addObserver(weak, Notifications::EmptyFsdata, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) (void)self->takeOldest();
        });
        center.addObserver(weak, Notifications::MainLinkStateChanged,
                           [weak](const platform::Notification&) {
                               if (auto self = weak.lock()) self->linkChanged();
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

bool TimeSharingFeed::isWaiting(Ticket ticket) {
    State& s = state();
    s.dropExpired();
    for (const Waiting& w : s.waiting)
        if (w.ticket == ticket) return true;
    return false;
}

platform::NotificationCenter::ObserverId TimeSharingFeed::observeLinkUp(std::function<void()> up) {
    (void)state();  // the feed follows the link from now on
    return platform::NotificationCenter::defaultCenter().addObserver(
        kLinkUp, [up = std::move(up)](const platform::Notification&) { up(); });
}

void TimeSharingFeed::quoteRequestSent(int32_t type, const std::string& request) {
    State& s = state();
    s.pushed.reset();
    if (type != 1) return;
    // The last code: the one the subscription's chart shows.
    const size_t end = request.find_last_not_of(',');
    if (end == std::string::npos) return;
    const size_t comma = request.rfind(',', end);
    const size_t start = comma == std::string::npos ? 0 : comma + 1;
    s.pushed = request.substr(start, end + 1 - start);
}

void TimeSharingFeed::pushSwitchSent() {
    state().pushed.reset();
}

std::optional<std::string> TimeSharingFeed::pushedInstrument() {
    return state().pushed;
}
