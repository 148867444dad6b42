// SqliteSalvage: carries what can still be read out of a damaged SQLite file into another
// database. Only the tables of the database carried into that its owner names (OwnTable, the
// app's own) are carried into, by their own columns; nothing else of the damaged file is taken
// (no table of another name, no trigger, view or index, no statement text). Every such table
// the damaged file lists is read in row id order; a stretch that fails to read (a damaged page,
// or the rows behind a damaged inner page) is stepped over and the rest is copied with its row
// ids. A row is carried only when it has the forms of the app's rows (OwnTable's ColumnForm: a
// table that lacks a column the app always writes gives none). A table the damaged file's table
// of tables does not list (that page is damaged), or whose read met damage (its root or an inner
// page) or rows not of those forms, is looked for on the file's table leaf pages
// (SqliteLeafCarry), so a file with one bad page loses only the rows on that page; the pages of
// the B-trees a readable schema names for other tables are left out of that, whatever their rows
// look like. The file's header is evidence, not orders: when its page size or reserved bytes do
// not fit the pages, the file is read (through SQLite and its leaf pages alike) as its pages show
// themselves laid out, and the log says so. The damaged file is read through its image
// (SqliteFileImage), which SQLite reads through a VFS of ours (SqliteImageVfs): nothing is
// written beside it, and the work is bounded by its size. The message database (wines_model)
// calls it when it starts a new file in place of a damaged one. One thread at a time (the
// caller's).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/store/SqliteDb.h"
#include "core/store/SqliteFileImage.h"
#include "core/store/SqliteLeafCarry.h"
#include "platform/foundation/Result.h"

// The rows carried of one table.
struct SalvagedTable {
    std::string name;
    size_t rows = 0;
    size_t fromLeaves = 0;  // of them, found only on the file's leaf pages
};

struct SalvageOptions {
    // The tables of `into` the rows are carried into.
    std::vector<OwnTable> tables;
    // Asked every so often during the work: true stops it (the failure SQLITE_INTERRUPT, with
    // `into` as it was).
    std::function<bool()> stop;
    // Runs last in the carry's transaction (a record that the file was carried, committed with
    // its rows); its failure rolls the carry back.
    std::function<platform::Status()> beforeCommit;
};

// Copies into `into` (open, with its schema) the readable rows of the damaged file `from`: for
// each table of `options.tables` that `into` has, the columns both tables have, keeping each
// row's id; the next id each table hands out stays above the ids `from` had handed out. Rows
// `into` holds already (stored after the damage, while an earlier carry could not be done) are
// stored again after the carried rows, with new ids, unless they are a carried row once more.
// All in one transaction: the rows carried per table, or the failure that left `into` as it was
// (a file that shows nothing of a database carries nothing and is a failure too).
[[nodiscard]] platform::Result<std::vector<SalvagedTable>> salvageRows(
    const std::shared_ptr<const SqliteFileImage>& from, SqliteDb& into,
    const SalvageOptions& options);
// The same for the file at `path` (and its journal).
[[nodiscard]] platform::Result<std::vector<SalvagedTable>> salvageRows(
    const std::string& path, SqliteDb& into, const SalvageOptions& options);
