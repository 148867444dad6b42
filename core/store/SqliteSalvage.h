// SqliteSalvage: carries what can still be read out of a damaged SQLite file into another
// database. Every table of the damaged file is read in row id order; a stretch that fails to
// read (a damaged page, or the rows behind a damaged inner page) is stepped over and the rest is
// copied with its row ids. The tables of the database carried into are its own schema: a table
// of it that the damaged file's table of tables does not list (that page is damaged), or whose
// read met damage (its root or an inner page), is looked for on the file's table leaf pages
// (SqliteLeafCarry), so a file with one bad page loses only the rows on that page. The damaged
// file is opened read-only and left as it is. The message database (wines_model) calls it when it
// starts a new file in place of a damaged one. One thread at a time (the caller's).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/store/SqliteDb.h"
#include "platform/foundation/Result.h"

// The rows carried of one table.
struct SalvagedTable {
    std::string name;
    size_t rows = 0;
    size_t fromLeaves = 0;  // of them, found only on the file's leaf pages
};

// Copies into `into` (open, with its schema) the readable rows of the file at `from`: for each
// table of `from` (made in `into` from the damaged file's statement when `into` has no table of
// that name), the columns both tables have, keeping each row's id; the next id each table hands
// out stays above the ids `from` had handed out. All in one transaction: the rows carried per
// table, or the failure that left `into` as it was (a file that shows nothing of a database
// carries nothing and is a failure too).
[[nodiscard]] platform::Result<std::vector<SalvagedTable>> salvageRows(const std::string& from,
                                                                       SqliteDb& into);
