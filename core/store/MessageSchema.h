// MessageSchema: the versions of the message database's schema, kept in the file as
// PRAGMA user_version, and the steps that bring a file from one version to the next.
// wines_model brings the file up to date each time it opens it. Version 0 is a file of the
// layout used before versions were counted (the tables as the statements use them, with or
// without their indexes) or a new, empty file; a file of a version newer than this program
// knows is used as it is. A later change of the schema adds a step. It also says what the app
// writes into its tables, for the salvage of a damaged file (ownTables). Main thread.
#pragma once

#include <vector>

#include "core/store/SqliteDb.h"
#include "core/store/SqliteLeafCarry.h"
#include "platform/foundation/Result.h"

class MessageSchema {
  public:
    // The version this program writes.
    static constexpr int kVersion = 1;

    // Runs, each in a transaction of its own, the steps from the file's version to kVersion.
    [[nodiscard]] static platform::Status migrate(SqliteDb& db);

    // The store's record of the damaged files it carried rows from, one row each (a table of its
    // own, beside the app's, made when a damaged file is first found; not part of a version). It
    // holds only what this store did: it is never carried from a damaged file, whose records
    // could name any file.
    static constexpr const char* kCarriedFileTable =
        "CREATE TABLE IF NOT EXISTS carriedFile (device INTEGER, inode INTEGER, size INTEGER,"
        " modified INTEGER, name TEXT)";
    // The same for the carries under way, one row each (DamagedCarry): the file, how far its
    // carry got, and the ranges of the ids of each of its tables' rows that were read; and, by
    // table, up to which id its rows are carried ones (kept free for them when their carries
    // began).
    static constexpr const char* kCarryTables =
        "CREATE TABLE IF NOT EXISTS carryProgress (device INTEGER, inode INTEGER, size INTEGER,"
        " modified INTEGER, name TEXT, noteKey INTEGER, cursor TEXT, ceilings TEXT,"
        " pass INTEGER, readErrors INTEGER, skipped TEXT);"
        "CREATE TABLE IF NOT EXISTS carryRange (carry INTEGER, tableIndex INTEGER,"
        " first INTEGER, last INTEGER);"
        "CREATE INDEX IF NOT EXISTS carryRange_span ON carryRange (carry, tableIndex, last);"
        "CREATE TABLE IF NOT EXISTS carryRoom (tableName TEXT PRIMARY KEY, upTo INTEGER)";
    // The store's tables as the app writes them, with the forms of their values: what the rows
    // of a damaged file are carried into, and what a row must look like to be taken for one.
    static std::vector<OwnTable> ownTables();
};
