/*
 * Checks the folder lock from both sides: DataDirLock holding it against another opening of the
 * file, and the reverse, then sharing inside one process. OtherHolder stands in for a second
 * process without a fork, because flock treats two separate openings of a file as rivals even in
 * one process.
 */
#include "platform/foundation/DataDirLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The same lock file opened apart from DataDirLock, as another process would hold it.
class OtherHolder {
  public:
    // The folder must exist by now: O_CREAT makes the file, not the folder above it.
    explicit OtherHolder(const fs::path& dir)
        : fd_(::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~OtherHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    // True when the lock could be taken; errno tells why not.
    bool tryLock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

  private:
    int fd_;
};

class DataDirLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("datadirlock_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(DataDirLockTest, HolderKeepsOthersOutUntilItGoes) {
    auto lock = DataDirLock::acquire(dir_.string());
    ASSERT_TRUE(lock.isOk()) << lock.error().message();
    OtherHolder other(dir_);
    EXPECT_FALSE(other.tryLock());
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Drops the last reference, so the destructor closes the descriptor and frees the lock.
    lock.value().reset();
    EXPECT_TRUE(other.tryLock());
}

TEST_F(DataDirLockTest, RefusedWhileAnotherHoldsItAndSaysWhichFolder) {
    fs::create_directories(dir_);
    OtherHolder other(dir_);
    ASSERT_TRUE(other.tryLock());
    auto lock = DataDirLock::acquire(dir_.string());
    ASSERT_FALSE(lock.isOk());
    EXPECT_NE(lock.error().message().find(dir_.string()), std::string::npos);
    EXPECT_NE(lock.error().message().find("in use"), std::string::npos);
}

TEST_F(DataDirLockTest, SharedWithinTheProcess) {
    auto first = DataDirLock::acquire(dir_.string());
    // The trailing slash gives another spelling that must resolve to the same table key.
    auto second = DataDirLock::acquire(dir_.string() + "/");
    ASSERT_TRUE(first.isOk());
    ASSERT_TRUE(second.isOk()) << second.error().message();
    EXPECT_EQ(first.value(), second.value());
}

}  // namespace
}  // namespace platform
