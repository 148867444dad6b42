// DataDirLock: keeps a data directory to one running app at a time. The shell takes it at
// start-up on <data>/.lock (flock, never waiting) and holds it while it runs, so a second
// app on the same folder is refused instead of sharing its files. Within one process the
// lock is shared: several shells of a test on one folder hold it together. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Result.h"

namespace platform {

class DataDirLock {
  public:
    // The lock on dir (created when missing): taken now, or shared with its holder in this
    // process. An error naming the folder when another process holds it.
    [[nodiscard]] static Result<std::shared_ptr<DataDirLock>> acquire(const std::string& dir);

    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& dir() const { return dir_; }

  private:
    DataDirLock(std::string dir, int fd) : dir_(std::move(dir)), fd_(fd) {}
    std::string dir_;
    int fd_;
};

}  // namespace platform
