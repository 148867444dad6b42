// Raw SQLite statements for the salvage of a damaged store, which reads a file it does not
// trust with statements of its own making: a statement owned until it goes out of scope, a
// table or column name quoted as an SQL identifier, and the write failures that concern one
// row only. Main thread.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

namespace sqlite_raw {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// The statement, or an empty one when SQLite refuses it.
inline Statement prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return Statement(stmt, sqlite3_finalize);
}

// A name as an SQL identifier.
inline std::string identifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Failures of one row's write that leave the others to be written: a value the damage made
// unfit for its column.
inline bool rowUnfit(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
            return true;
        default:
            return false;
    }
}

}  // namespace sqlite_raw
