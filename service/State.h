// The stand-in's in-memory state: one JSON dataset per file of the data folder ("rooms.json"
// becomes data("rooms")), plus counters. Handlers read and change it; the HTTP and link
// threads call handlers with mutex() held, so a handler never locks it itself.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "service/JsonUtil.h"
#include "service/Status.h"

namespace service {

class State {
  public:
    State();

    // Replaces every dataset with the *.json files of `dir`. A missing folder gives empty
    // state; a file that is not JSON is a failure.
    [[nodiscard]] Status load(const std::string& dir);

    // The dataset `name`; a missing one is created as null.
    [[nodiscard]] Json& data(const std::string& name);
    // Every dataset: an object of name -> value.
    [[nodiscard]] Json& all() { return root_; }
    [[nodiscard]] JsonAlloc& allocator() { return root_.GetAllocator(); }
    [[nodiscard]] std::recursive_mutex& mutex() { return mutex_; }

    // A new guest id, counting up from the "firstGuestId" of data("counters") (900001 when
    // absent), so every run hands out the same ids in the same order.
    [[nodiscard]] long long nextGuestId();

    // Each room's kept chat records (JSON texts, newest first), beside the datasets: their
    // allocator never gives memory back, and chat comes and goes for as long as the stand-in
    // runs. Emptied by load().
    [[nodiscard]] std::map<long long, std::deque<std::string>>& roomChat() { return roomChat_; }

  private:
    std::recursive_mutex mutex_;
    JsonDoc root_;
    long long nextGuest_ = 0;
    std::map<long long, std::deque<std::string>> roomChat_;
};

}  // namespace service
