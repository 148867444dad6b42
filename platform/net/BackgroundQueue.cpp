/*
 * Jobs pass from submit() through a mutex-guarded deque to the worker in run(), and what each
 * returns goes to the loop as a posted closure. pending_ stays outside the lock because it changes
 * on the loop's thread alone.
 */
#include "platform/net/BackgroundQueue.h"

namespace platform {

BackgroundQueue::BackgroundQueue(RunLoop& loop) : loop_(loop.handle()) {
    worker_ = std::thread([this] { run(); });
}

BackgroundQueue::~BackgroundQueue() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    worker_.join();
}

void BackgroundQueue::submit(Job job) {
    ++pending_;
    {
        std::lock_guard<std::mutex> lock(mu_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void BackgroundQueue::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mu_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::function<void()> then = job();
        // The destructor joins before alive_ is released, so the worker can still read it here.
        // Once it is released, a closure waiting on the loop finds the token expired and leaves
        // self untouched.
        std::weak_ptr<Alive> alive = alive_;
        BackgroundQueue* self = this;
        // Posted even without a continuation, so that pending() counts down on the loop.
        loop_->post([alive, self, then = std::move(then)] {
            if (alive.expired()) return;
            --self->pending_;
            if (then) then();
        });
    }
}

}  // namespace platform
