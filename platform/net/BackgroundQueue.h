// BackgroundQueue: one worker thread that runs jobs in submission order, off the main thread,
// and hands what each job returns back to the run loop. The image loader reads its disk cache
// and decodes pictures on it. Create, submit and destroy on the loop's thread; destroy before
// the loop. Destroying drops the jobs not started, waits for the running one and runs no
// continuation afterwards.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {

class BackgroundQueue {
  public:
    // A job runs on the worker and returns what to run on the loop afterwards (or nothing).
    using Job = std::function<std::function<void()>()>;

    explicit BackgroundQueue(RunLoop& loop = RunLoop::main());
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    void submit(Job job);
    // Jobs submitted whose continuation has not run (or been skipped) yet.
    size_t pending() const { return pending_; }

  private:
    void run();

    struct Alive {};
    std::shared_ptr<LoopHandle> loop_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
    size_t pending_ = 0;
    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform
