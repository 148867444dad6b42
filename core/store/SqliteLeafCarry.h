// SqliteLeafCarry: carries into a database the rows that the table leaf pages of a damaged file
// hold, for tables whose rows cannot be read through the file's own schema or B-tree (its table
// of tables or the table's root page is damaged). A row belongs to a table when its record has
// the table's shape (the number of columns, a NULL for the row id column, and values that the
// columns' types hold); a row that would fit two tables, or none, is left. Rows keep their ids,
// and a row whose id is in the table already is left, so rows read twice (through the B-tree and
// from the leaves, or a carry done twice) are kept once. Pages on the file's free list are not
// read. Called by SqliteSalvage inside its transaction; the caller's thread.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/store/SqliteLeafPages.h"
#include "platform/foundation/Result.h"

// How a table's rows are stored: its columns in their stored order.
struct TableShape {
    struct Column {
        std::string name;
        std::string type;         // as declared
        bool rowIdAlias = false;  // the INTEGER PRIMARY KEY, stored as the row id (NULL here)
    };
    std::string table;
    std::vector<Column> columns;

    // The shape of `table` in `db` (no columns when it has no such table).
    static TableShape of(sqlite3* db, const std::string& table);
    // Whether a record of these values can be a row of this table.
    bool fits(const std::vector<SqliteValue>& values) const;
};

struct LeafCarried {
    std::map<std::string, size_t> rows;  // rows newly written, by table
    bool pagesRead = false;              // the file showed SQLite pages
};

// Carries the rows of the leaf pages of the file at `from` into `into`: the rows of the tables
// named in `wanted` (each read with the shape `shapes` give it), attributed among all of `shapes`
// (the tables of `into`, as `from` stores them). Also keeps each table's next id above the ids
// `from` had handed out (its sqlite_sequence rows). The rows written, or the failure of a write.
[[nodiscard]] platform::Result<LeafCarried> carryLeafRows(const std::string& from, sqlite3* into,
                                                          const std::vector<TableShape>& shapes,
                                                          const std::vector<std::string>& wanted);
