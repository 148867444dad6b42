// A thin owner of one SQLite connection and its prepared statements, used by
// the message database (wines_model). Values are always bound, never pasted
// into statement text. A failure is a Status whose code is SQLite's (extended)
// result code and whose message is SQLite's text for it. One thread at a time
// (the main thread): the connection is opened without SQLite's own mutex.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Result.h"

// One prepared statement. Reset and cleared before each use, so a cached
// statement can be run again with new values.
class SqliteStatement {
  public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }

    // Makes the statement ready to run again; drops earlier bindings.
    void reset();
    // Makes it ready to run again, keeping its bindings (each use binds every parameter).
    void rewind();
    // Parameters are numbered from 1. A value with no text binds NULL.
    // Binds the text without copying it: the value must stay unchanged until the
    // statement is stepped and reset.
    void bindTextUntilReset(int index, const std::optional<std::string>& value);
    void bindText(int index, const std::optional<std::string>& value);
    void bindInt(int index, int64_t value);

    // What one step came to: a row to read, or the end of the statement.
    enum class Step { kRow, kDone };
    // Runs one step; the failure when it fails.
    [[nodiscard]] platform::Result<Step> step();

    // Columns are numbered from 0. NULL reads as no text, or 0.
    std::optional<std::string> columnText(int index) const;
    // columnText into `into`, except that a value SQLite has no memory to turn into text
    // reads as no text, as NULL does (one call less for each NULL). The column's value is
    // looked up once for its text and its length: the connection has no mutex of SQLite's
    // (see SqliteDb), so the value needs none either.
    void readText(int index, std::optional<std::string>& into) const {
        sqlite3_value* value = stmt_ ? sqlite3_column_value(stmt_, index) : nullptr;
        const unsigned char* text = value ? sqlite3_value_text(value) : nullptr;
        if (!text) {
            into.reset();
            return;
        }
        into.emplace(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_value_bytes(value)));
    }
    int64_t columnInt(int index) const { return stmt_ ? sqlite3_column_int64(stmt_, index) : 0; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDb {
  public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // How long a statement waits for a lock another connection holds before it fails
    // with SQLITE_BUSY.
    static constexpr std::chrono::milliseconds kBusyWait{5000};

    // Opens (creating when missing) the file.
    [[nodiscard]] platform::Status open(const std::string& path,
                                        std::chrono::milliseconds busyWait = kBusyWait);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs statements without parameters (schema, pragmas, transactions); a failure is logged.
    [[nodiscard]] platform::Status exec(const char* sql);
    // The schema version kept in the file (PRAGMA user_version; 0 in a new file).
    [[nodiscard]] platform::Result<int> userVersion();
    // Sets it; inside a transaction it is rolled back with the transaction.
    [[nodiscard]] platform::Status setUserVersion(int version);
    // Prepares one statement; an empty statement on failure (logged).
    SqliteStatement prepare(const char* sql);

    // What the connection's last call came to (OK when it succeeded).
    [[nodiscard]] platform::Status lastStatus() const;
    std::string errorMessage() const;
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A Status for an SQLite result code: OK for SQLITE_OK and SQLITE_DONE, else the error with
// SQLite's text for the code.
platform::Status sqliteStatus(int rc);
// True for the failures that mean the file is not a usable database.
bool sqliteFileDamaged(const platform::Status& status);
