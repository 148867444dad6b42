// SqliteCarriedRows: writes the rows carried out of a damaged file into one table of the live
// store, each row once however often it is read (through the file's B-tree and again on its leaf
// pages, in a carry that was cut short and goes on at a later start, in a later run over a file
// that failed to read). A row keeps the id it had in the damaged file; the ids of the file's rows
// that were read are remembered as ranges (covered), and a row whose id is covered is not written
// again. Rows stored in the live store after the damage (the store is in use while the carry goes
// on) have ids above `reservedUpTo`, the ids kept free for the carried rows: a carried row that is
// one of them once more (equal in every column, or by its table's own rule: a received message
// delivered again) is not written; one whose id such a row took after all (the file held ids
// beyond what it showed when the carry began) gets a new id. A row whose id a carried row of
// another damaged file has is left when it is that row in another version (OwnTable's identity:
// the newer file, carried first, stands), and gets a new id when it is another row. Used by
// SqliteSalvage, inside the transactions of the carry's steps; the caller's thread.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/store/SqliteLeafCarry.h"
#include "core/store/SqliteRawStatement.h"
#include "platform/foundation/Result.h"

// Binds a value read from a damaged file.
void bindCarriedValue(sqlite3_stmt* s, int at, const SqliteValue& v);
// The value of a column of the row a statement is on.
SqliteValue carriedValueOf(sqlite3_stmt* s, int column);

class CarriedRows {
  public:
    // The writer of rows of `table` (OwnTable) into `into`, where every row with an id up to
    // `reservedUpTo` is a carried one.
    CarriedRows(sqlite3* into, const OwnTable& table, int64_t reservedUpTo);
    CarriedRows(CarriedRows&&) = default;

    const std::string& table() const { return table_->name; }
    int64_t reservedUpTo() const { return reservedUpTo_; }
    // The rows stored after the damage lie anywhere from now on (a table that hands out no ids
    // of its own beyond its rows: nothing could be kept free for the carried ones).
    void setReservedUpTo(int64_t id) { reservedUpTo_ = id; }

    // Whether the row of the damaged file with this id was read already.
    bool covered(int64_t id) const;
    // The last id of the covered range that holds `id`; none when `id` is not covered.
    std::optional<int64_t> coveredThrough(int64_t id) const;
    // The ids from `first` to `last` were read.
    void cover(int64_t first, int64_t last);
    // The covered ranges that grew since the last call, each whole as it is now (first, last).
    std::vector<std::pair<int64_t, int64_t>> takeGrown();

    // A way of writing rows given by these columns of the table (as `into` names them, without
    // its row id column): its number for put().
    [[nodiscard]] platform::Result<size_t> columns(const std::vector<std::string>& names);
    // Looks again whether rows stored after the damage are there (at each step: the store takes
    // rows between them).
    [[nodiscard]] platform::Status lookForLater();
    // Writes the damaged file's row `id` (its values in the order of columns(`way`)) and covers
    // its id: true when it was written, false when it was there already in some form; a failure
    // of the write.
    [[nodiscard]] platform::Result<bool> put(size_t way, int64_t id,
                                             const std::vector<SqliteValue>& values);

  private:
    struct Way {
        std::vector<std::string> names;
        sqlite_raw::Statement keepId{nullptr, sqlite3_finalize};
        sqlite_raw::Statement newId{nullptr, sqlite3_finalize};
        sqlite_raw::Statement byId{nullptr, sqlite3_finalize};
        sqlite_raw::Statement laterEqual{nullptr, sqlite3_finalize};
        sqlite_raw::Statement laterSame{nullptr, sqlite3_finalize};  // the table's own rule
        std::vector<size_t> sameValues;  // of `names`: the values the rule compares, in order
        std::optional<size_t> sameWhen;  // of `names`: the value the rule asks of both
        std::vector<size_t> identity;    // of `names`: the table's identity (all of it), or none
    };
    platform::Result<bool> isLater(Way& w, const std::vector<SqliteValue>& values);
    // What the row at `id` is to the carried one.
    enum class Held { kNone, kEqual, kSameRow, kOther };
    platform::Result<Held> heldAt(Way& w, int64_t id, const std::vector<SqliteValue>& values);

    sqlite3* into_;
    const OwnTable* table_;
    int64_t reservedUpTo_;
    bool later_ = false;  // rows stored after the damage are there
    std::vector<Way> ways_;
    std::map<int64_t, int64_t> covered_;  // first -> last, apart and not adjacent
    std::vector<int64_t> grown_;          // ids of ranges that grew
};
