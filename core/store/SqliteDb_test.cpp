#include "core/store/SqliteDb.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A folder of this process's own (another run of the tests may be at work beside it), empty at
// first and removed when the test ends, however it ends.
struct SqliteDbTestFolder {
    explicit SqliteDbTestFolder(const std::string& name)
        : path(fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~SqliteDbTestFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    SqliteDbTestFolder(const SqliteDbTestFolder&) = delete;
    SqliteDbTestFolder& operator=(const SqliteDbTestFolder&) = delete;
    const fs::path path;
};

int64_t busyWaitOf(SqliteDb& db) {
    SqliteStatement s = db.prepare("PRAGMA busy_timeout");
    auto step = s.step();
    return step.isOk() && step.value() == SqliteStatement::Step::kRow ? s.columnInt(0) : -1;
}

TEST(SqliteDbTest, WaitsForAnotherConnectionsLock) {
    const SqliteDbTestFolder folder("sqlitedb_busy");
    const fs::path& dir = folder.path;
    SqliteDb db;
    ASSERT_TRUE(db.open((dir / "a.sqlite").string()).isOk());
    EXPECT_EQ(busyWaitOf(db), SqliteDb::kBusyWait.count());
    EXPECT_GE(SqliteDb::kBusyWait.count(), 1000);
    ASSERT_TRUE(db.open((dir / "a.sqlite").string(), std::chrono::milliseconds(30)).isOk());
    EXPECT_EQ(busyWaitOf(db), 30);
    db.close();
}

}  // namespace
