// TimeSharingFeed: which chart the time-sharing points of the main link belong to. Neither the
// reply to a time-sharing request (10036, "RecvFsdata") nor a pushed point (10037,
// "RecvPushFsdata") names its instrument, and every chart observes both; a chart asks here
// before it takes one, so that it only ever holds the instrument it shows.
// - Replies. The link answers requests in the order they were sent, so a reply answers the
//   oldest request still waiting. A chart notes each request it sends (requestSent) and asks
//   whose a reply is (answered); the feed observes the replies itself too, so a reply to a chart
//   that is gone still counts. A request left unanswered for kReplyWaitSeconds (its reply lost
//   with a dropped link, or an empty one, which posts nothing) is given up, so a lost reply
//   cannot pass the next one on to the wrong chart for long.
// - Pushes. The service pushes the points of the link's single-instrument quote subscription
//   (a 10035 request of type 1 naming one code: the quote detail page's), which lasts until
//   another one replaces it. LiveTradeDataHelper notes every quote request it builds
//   (quoteRequestSent); pushedInstrument() names the instrument the pushed points are of.
// Main thread; the state lives with the main run loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"

class TimeSharingFeed {
  public:
    static constexpr double kReplyWaitSeconds = 15;
    // 0 is no request.
    using Ticket = uint64_t;

    // A time-sharing request goes out now: its ticket.
    static Ticket requestSent();
    // The ticket of the request a "RecvFsdata" reply answers; 0 when no request waits or the
    // reply carries no JSON object. Every observer of one reply gets the same answer.
    [[nodiscard]] static Ticket answered(const platform::Notification& reply);

    // A quote request (10035) of this type and request text goes out now.
    static void quoteRequestSent(int32_t type, const std::string& request);
    // The instrument whose points the link pushes; none before a single-instrument
    // subscription.
    [[nodiscard]] static std::optional<std::string> pushedInstrument();
};
