// SqliteSalvage: carries what can still be read out of a damaged SQLite file into another
// database. Every table of the damaged file is read in row id order; a stretch that fails to
// read (a damaged page, or the rows behind a damaged inner page) is stepped over and the rest is
// copied with its row ids, so a file with one bad page loses only that page's rows. The damaged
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
};

// Copies into `into` (open, with its schema) the readable rows of the file at `from`: for each
// table of `from` (made in `into` from the damaged file's statement when `into` has no table of
// that name), the columns both tables have, keeping each row's id; the next id each table hands
// out stays above the ids `from` had handed out. All in one transaction: the rows carried per
// table, or the failure that left `into` as it was (a damaged file whose list of tables cannot
// be read carries nothing and is a failure too).
[[nodiscard]] platform::Result<std::vector<SalvagedTable>> salvageRows(const std::string& from,
                                                                       SqliteDb& into);
