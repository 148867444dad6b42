// The requests of a paged list: each page goes to the request endpoint, and a reply to a
// page asked before the latest first page (a refresh, another day) is dropped, as is the
// end of such a request, so an old answer never lands in a newer list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class PageRequests {
  public:
    using Reply = std::function<void(const platform::Value& reply, int page)>;
    using Failed = std::function<void()>;

    // `reply` gets the page's reply; `failed` runs when the request ended without one.
    void send(const platform::Dict& params, const std::string& code, int page, Reply reply,
              Failed failed);
    // A page that asks for nothing: as a first page it still overtakes the requests before it.
    void skip(int page);
    // Whether the latest request has not ended yet.
    bool busy() const { return serials_->latestPending; }

  private:
    struct Serials {
        uint64_t last = 0;
        uint64_t firstPage = 0;
        bool latestPending = false;
    };
    uint64_t next(int page);
    std::shared_ptr<Serials> serials_ = std::make_shared<Serials>();
};
