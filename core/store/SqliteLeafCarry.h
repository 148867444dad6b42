// SqliteLeafCarry: finds, on the table leaf pages of a damaged file, the rows of the tables whose
// rows cannot be read through the file's own schema or B-tree (its table of tables or the table's
// root page is damaged). A row belongs to a table when its record has the table's shape: the
// number of columns, a NULL for the row id column, a row id the table's records can hold, and in
// each column a value of the form the app writes there (OwnTable; for a column it says nothing
// of, what the column's type holds); a row that would fit two tables, or none, is left, and so is
// every row of a page whose rows fit two tables or most of whose rows fit none (a leaf page holds
// one table's rows: that page is another table's). Pages on the file's free list, and those of
// the B-trees a readable schema names, are not read, every other page of the range asked for
// once. The rows found go to the caller's sink (SqliteSalvage writes them through
// SqliteCarriedRows, inside the transaction of a step of the carry); the caller's thread.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/store/SqliteLeafPages.h"
#include "platform/foundation/Result.h"

// The values the app writes into one column of a table of its own.
struct ColumnForm {
    std::string column;
    bool null = false;               // NULL
    bool anyText = false;            // any text
    bool emptyText = false;          // the empty text
    bool decimalText = false;        // the decimal text of an integer ("0", "-12", "1700000000000")
    std::vector<std::string> texts;  // one of these texts
    bool integer = false;            // an integer from min to max
    int64_t min = 0;
    int64_t max = 0;
    std::vector<int64_t> integers;  // when not empty: one of these integers
    bool holds(const SqliteValue& v) const;
};

// A table of the database carried into, as the app writes it: the one kind of table a damaged
// file's rows are carried into, and only by its own columns.
struct OwnTable {
    std::string name;
    std::vector<ColumnForm> forms;  // by column name; a column without one: what its type holds
    int64_t maxRowId = std::numeric_limits<int64_t>::max();  // the row ids its records hold
    // When a row stored after the damage is a carried row once more, beyond being equal to it in
    // every column (which it always is): both hold the text `sameWhenValue` in the column
    // `sameWhen`, and they agree in each of `sameColumns`. No column named: never.
    std::string sameWhen;
    std::string sameWhenValue;
    std::vector<std::string> sameColumns;
    // The columns that tell one row from another across the versions of a store (a row changed
    // later keeps them): a row of another damaged file at a carried row's id that agrees in them
    // is that row in another version. None named: any row at its id is.
    std::vector<std::string> identity;
};

// How a table's rows are stored: its columns in their stored order.
struct TableShape {
    struct Column {
        std::string name;
        std::string type;         // as declared
        bool rowIdAlias = false;  // the INTEGER PRIMARY KEY, stored as the row id (NULL here)
        std::optional<ColumnForm> form;
    };
    std::string table;
    std::vector<Column> columns;
    int64_t maxRowId = std::numeric_limits<int64_t>::max();

    // The shape of `table` in `db` (no columns when it has no such table), with the forms of
    // `own` (when given) for its columns; no columns either when it lacks a column `own` gives
    // a form for (a column the app always writes).
    static TableShape of(sqlite3* db, const std::string& table, const OwnTable* own = nullptr);
    // Whether a record of these values, with this row id, can be a row of this table.
    bool fits(int64_t rowId, const std::vector<SqliteValue>& values) const;
};

struct LeafCarried {
    std::map<std::string, size_t> rows;  // rows the sink wrote, by table
    // The highest id each table of `shapes` had handed out, as the file's sqlite_sequence rows
    // on the pages read say (damage may say anything: the caller weighs it).
    std::map<std::string, int64_t> sequences;
};

// Takes one row found for the table shapes[shape]: true when it wrote it; a failure ends the
// carry.
using LeafRowSink = std::function<platform::Result<bool>(size_t shape, int64_t rowId,
                                                         const std::vector<SqliteValue>& values)>;

// Hands the rows of the leaf pages `first` to `last` of a damaged file (`pages`) to `sink`: the
// rows of the tables marked in `wanted` (by shape), attributed among all of `shapes` (the tables
// of the store carried into, as the damaged file stores them; a row's values come in the order
// of its shape's columns). The pages marked in `accounted` (by page number: the B-trees a
// readable schema names, which hold the rows of their own tables, whatever those look like) are
// not read. `stop` is asked before each page: when it answers true, the carry stops with
// SQLITE_INTERRUPT. The rows written and the sequences seen, or the sink's failure.
[[nodiscard]] platform::Result<LeafCarried> carryLeafRows(
    const SqliteLeafPages& pages, const std::vector<TableShape>& shapes,
    const std::vector<bool>& wanted, const std::vector<bool>& accounted, uint32_t first,
    uint32_t last, const std::function<bool()>& stop, const LeafRowSink& sink);
