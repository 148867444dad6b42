/*
 * Gives a data folder one holder per process by combining an flock on its .lock file with a
 * process-wide table of weak pointers. A flock belongs to one opening of the file, so a second
 * opening would conflict even within this process; acquire therefore looks in the table first and
 * opens the file only when no live lock is found. One mutex covers the table in acquire and in the
 * destructor.
 */
#include "platform/foundation/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/foundation/Files.h"

namespace platform {

namespace {

std::mutex g_mu;
std::map<std::string, std::weak_ptr<DataDirLock>> g_held;  // by canonical folder

}  // namespace

Result<std::shared_ptr<DataDirLock>> DataDirLock::acquire(const std::string& dir) {
    // The folder must exist before .lock can be opened in it.
    Files::createDirectories(dir);
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(dir, ec).string();
    if (ec || key.empty()) key = dir;

    std::lock_guard<std::mutex> guard(g_mu);
    if (auto held = g_held[key].lock()) return held;
    const std::string path = (std::filesystem::path(key) / ".lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::Error("cannot lock the data folder " + dir + ": " + std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Status::Error("the data folder " + dir +
                                 " is in use by another running instance of the app");
        return Status::Error("cannot lock the data folder " + dir + ": " + std::strerror(error));
    }
    std::shared_ptr<DataDirLock> lock(new DataDirLock(key, fd));
    g_held[key] = lock;
    return lock;
}

DataDirLock::~DataDirLock() {
    // Closing the only descriptor releases the lock.
    std::lock_guard<std::mutex> guard(g_mu);
    // An entry that has a live lock again is kept.
    if (auto found = g_held.find(dir_); found != g_held.end() && found->second.expired())
        g_held.erase(found);
    ::close(fd_);
}

}  // namespace platform
