/*
 * Wraps SQLite's C handles so that each has one owner and failures travel as a Status. A
 * connection is opened first, prepare() then hands out move-only statements, and the caller binds
 * values, steps, and reads columns while a step has given a row. A closed connection or an empty
 * statement is never passed to SQLite: such calls do nothing, give a default or report
 * SQLITE_MISUSE. After a failed prepare(), lastStatus() gives the reason until another call on the
 * connection replaces it.
 */
#include "core/store/SqliteDb.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/foundation/Log.h"

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is finalized before its pointer is overwritten, or it would
        // leak; the check above keeps a self-move from finalizing the statement it keeps.
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void SqliteStatement::reset() {
    if (!stmt_) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// Text bound with bindTextUntilReset stays bound by pointer here, so it must outlive the next run
// too, unless the parameter is bound again first.
void SqliteStatement::rewind() {
    if (stmt_) sqlite3_reset(stmt_);
}

void SqliteStatement::bindTextUntilReset(int index, const std::optional<std::string>& value) {
    if (!stmt_) return;
    if (value) {
        sqlite3_bind_text(stmt_, index, value->data(), static_cast<int>(value->size()),
                          SQLITE_STATIC);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

void SqliteStatement::bindText(int index, const std::optional<std::string>& value) {
    if (!stmt_) return;
    if (value) {
        sqlite3_bind_text(stmt_, index, value->data(), static_cast<int>(value->size()),
                          SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(stmt_, index);
    }
}

void SqliteStatement::bindInt(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
}

platform::Result<SqliteStatement::Step> SqliteStatement::step() {
    const int rc = stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
    if (rc == SQLITE_ROW) return Step::kRow;
    if (rc == SQLITE_DONE) return Step::kDone;
    return sqliteStatus(rc);
}

std::optional<std::string> SqliteStatement::columnText(int index) const {
    if (!stmt_) return std::nullopt;
    // The text first: only a column without text needs its type asked (NULL, or no memory).
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    if (!text) {
        if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
        return std::string();
    }
    // The length is asked after the text, since fetching the text may convert the value and change
    // its byte count; using it keeps embedded zero bytes.
    const int size = sqlite3_column_bytes(stmt_, index);
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

SqliteDb::~SqliteDb() {
    close();
}

platform::Status SqliteDb::open(const std::string& path, std::chrono::milliseconds busyWait) {
    close();
    // The file is the owner's alone; SQLite gives its journals the same mode.
    if (!path.empty() && path != ":memory:" && path.rfind("file:", 0) != 0) {
        // The mode counts only when this call creates the file; an existing one keeps its own. A
        // failure is passed over, as sqlite3_open_v2 below decides the outcome.
        if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
            ::close(fd);
    }
    sqlite3* db = nullptr;
    // One thread uses the connection at a time: SQLite's own lock around every call of it
    // would only cost time.
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        if (db) sqlite3_close(db);
        return sqliteStatus(rc);
    }
    // Another connection to the file may hold its write lock for a moment: wait for it
    // rather than fail the statement.
    sqlite3_busy_timeout(db, static_cast<int>(busyWait.count()));
    db_ = db;
    return platform::Status::OK();
}

void SqliteDb::close() {
    if (db_) {
        // With sqlite3_close_v2, statements still alive keep the connection until the last is
        // finalized, so a SqliteStatement may be destroyed after its SqliteDb.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

platform::Status SqliteDb::exec(const char* sql) {
    if (!db_) return sqliteStatus(SQLITE_MISUSE);
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) platform::log("sqlite: " + errorMessage());
    return sqliteStatus(rc);
}

platform::Result<int> SqliteDb::userVersion() {
    SqliteStatement s = prepare("PRAGMA user_version");
    if (!s) {
        const int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
        // sqliteStatus would turn SQLITE_OK into success, so an empty statement with no recorded
        // error becomes SQLITE_ERROR.
        return sqliteStatus(rc == SQLITE_OK ? SQLITE_ERROR : rc);
    }
    auto step = s.step();
    if (step.isError()) return step.error();
    return step.value() == SqliteStatement::Step::kRow ? static_cast<int>(s.columnInt(0)) : 0;
}

platform::Status SqliteDb::setUserVersion(int version) {
    // A pragma takes no bound parameter; the text is made of an integer alone.
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    return exec(sql.c_str());
}

SqliteStatement SqliteDb::prepare(const char* sql) {
    if (!db_) return SqliteStatement();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        platform::log("sqlite: " + errorMessage());
        if (stmt) sqlite3_finalize(stmt);
        return SqliteStatement();
    }
    return SqliteStatement(stmt);
}

platform::Status SqliteDb::lastStatus() const {
    return sqliteStatus(db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE);
}

std::string SqliteDb::errorMessage() const {
    return db_ ? std::string(sqlite3_errmsg(db_)) : std::string("database not open");
}

platform::Status sqliteStatus(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE) return platform::Status::OK();
    return platform::Status::Error(rc, sqlite3_errstr(rc));
}

bool sqliteFileDamaged(const platform::Status& status) {
    // An extended code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = status.code() & 0xff;
    return status.isError() && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT);
}
