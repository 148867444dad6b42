// TimeSharingFeed: which chart the time-sharing points of the main link belong to. Neither the
// reply to a time-sharing request (10036, "RecvFsdata") nor a pushed point (10037,
// "RecvPushFsdata") names its instrument, and every chart observes both; a chart asks here
// before it takes one, so that it only ever holds the instrument it shows.
// - Replies. The link answers the requests of one connection in the order they were sent, so a
//   reply answers the oldest request still waiting. A chart sends its request only while the
//   link is connected, notes it (requestSent) and asks whose a reply is (answered); the feed
//   observes the replies itself too, so a reply to a chart that is gone still counts. An empty
//   answer ("EmptyFsdata", which posts no points) answers its request all the same; a link that
//   is lost ends every request waiting on it (their replies never come); a request left
//   unanswered for kReplyWaitSeconds is given up. So no reply is passed on to the wrong chart.
//   Each time the link is up (connected, or back after a loss) the charts hear of it
//   (observeLinkUp) and fetch what they lack.
// - Pushes. The link's quote subscription is the last quote request it made (a 10035 of any
//   type, or the push switch 10034), which lasts until another one replaces it; it is sent
//   again in its place after a reconnect. The pushed points are of the instrument that
//   subscription was made for: the last code of a type-1 request (the quote detail page's one
//   code; the live room's own instrument, which follows the ticker's nine), none for a
//   category page (type 2) or the push switch. LiveTradeDataHelper notes every quote request
//   it builds (quoteRequestSent, pushSwitchSent); pushedInstrument() names the instrument.
// Main thread; the state lives with the main run loop.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"

class TimeSharingFeed {
  public:
    static constexpr double kReplyWaitSeconds = 15;
    // 0 is no request.
    using Ticket = uint64_t;

    // A time-sharing request goes out now on the connected link: its ticket.
    static Ticket requestSent();
    // The ticket of the request a "RecvFsdata" reply answers; 0 when no request waits or the
    // reply carries no JSON object. Every observer of one reply gets the same answer.
    [[nodiscard]] static Ticket answered(const platform::Notification& reply);
    // Whether the request still waits for its reply.
    [[nodiscard]] static bool isWaiting(Ticket ticket);
    // Calls `up` each time the main link is up, after the requests lost with it have been
    // ended, until the observer is removed from the default centre.
    [[nodiscard]] static platform::NotificationCenter::ObserverId observeLinkUp(
        std::function<void()> up);

    // A quote request (10035) of this type and request text goes out now.
    static void quoteRequestSent(int32_t type, const std::string& request);
    // The push switch (10034) goes out now.
    static void pushSwitchSent();
    // The instrument whose points the link pushes; none before a subscription made for one.
    [[nodiscard]] static std::optional<std::string> pushedInstrument();
};
