// Test helpers: a fresh main run loop on a virtual clock, a fresh notification center,
// and a scratch data directory, each restored when the helper goes away.
// Used by tests of every layer; main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

class NotificationCenter;

// While it lives, RunLoop::main() is a new loop on a VirtualClock and
// NotificationCenter::defaultCenter() is a new center.
class TestLoop {
  public:
    TestLoop();
    ~TestLoop();
    TestLoop(const TestLoop&) = delete;
    TestLoop& operator=(const TestLoop&) = delete;

    RunLoop& loop() { return *loop_; }
    VirtualClock& clock() { return *clock_; }
    // Moves virtual time, firing due timers (RunLoop::advance).
    size_t advance(Duration d) { return loop_->advance(d); }
    size_t runUntilIdle() { return loop_->runUntilIdle(); }

  private:
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<RunLoop> loop_;
    std::shared_ptr<RunLoop> previousLoop_;
    std::shared_ptr<NotificationCenter> previousCenter_;
};

// While it lives, Paths::dataDir() is a new empty folder under the system's temp folder
// (removed afterwards) and the shared settings and credential stores are reopened there.
class TestDataDir {
  public:
    TestDataDir();
    ~TestDataDir();
    TestDataDir(const TestDataDir&) = delete;
    TestDataDir& operator=(const TestDataDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string previous_;
};

}  // namespace platform
