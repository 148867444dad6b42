// InitDataClass: the start-up data chain. Fetches the service addresses (90385),
// a guest identity when none is stored (10014), opens the main and second links,
// and loads the followed analysts (150060), the collected rooms (32234) and the
// quote categories (150624), then posts "finishLoading". A 30 s timer shows
// "数据请求超时" unless the chain finishes first. Created by the live-rooms tab's
// first screen (whole chain) and after a login (second half only). Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Timer.h"

class InitDataClass : public std::enable_shared_from_this<InitDataClass> {
  public:
    static constexpr auto kTimeout = std::chrono::seconds(30);

    static std::shared_ptr<InitDataClass> create() { return std::make_shared<InitDataClass>(); }

    // The whole chain. A new run stops the time-out of the run before it.
    void getUserHost();
    // The second half: links, then the three lists.
    void initTcp();
    void getTempUserId();
    void getMyLikeAnA();
    void fetchRooms();
    void requestQuoteKind();
    // The time-out: hides the loading indicator and shows "数据请求超时".
    void hideHud();
    // Writes the identify packet on the main link.
    void login();

    // The 30 s time-out timer of the running chain.
    std::shared_ptr<platform::Timer> timerHud;

  private:
    void stopTimer();
};
