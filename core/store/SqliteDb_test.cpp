/*
 * Checks that a connection carries the wait it was opened with, by asking SQLite for the setting
 * rather than making two connections contend for a lock.
 */
#include "core/store/SqliteDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/store/StoreTestSupport_test.h"

namespace {

namespace fs = std::filesystem;

int64_t busyWaitOf(SqliteDb& db) {
    SqliteStatement s = db.prepare("PRAGMA busy_timeout");
    auto step = s.step();
    // A failed query or a missing row gives -1, which matches neither wait expected below.
    return step.isOk() && step.value() == SqliteStatement::Step::kRow ? s.columnInt(0) : -1;
}

TEST(SqliteDbTest, WaitsForAnotherConnectionsLock) {
    const store_test::ProcessFolder folder("sqlitedb_busy");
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
