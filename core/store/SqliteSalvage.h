// SqliteSalvage: carries what can still be read out of a damaged SQLite file into another
// database, in steps that the caller commits one by one, so that a carry cut short (a quit, a
// kill, the power gone) goes on from where its last step ended. Only the tables of the database
// carried into that its owner names (OwnTable, the app's own) are carried into, by their own
// columns; nothing else of the damaged file is taken (no table of another name, no trigger, view
// or index, no statement text). Every such table the damaged file lists is read in row id order;
// a stretch that fails to read (a damaged page, or the rows behind a damaged inner page) is
// stepped over and the rest is copied with its row ids. A row is carried only when it has the
// forms of the app's rows (OwnTable's ColumnForm: a table that lacks a column the app always
// writes gives none). A table the damaged file's table of tables does not list (that page is
// damaged), or whose read met damage (its root or an inner page) or rows not of those forms, is
// looked for on the file's table leaf pages (SqliteLeafCarry), so a file with one bad page loses
// only the rows on that page; the pages of the B-trees a readable schema names for other tables
// are left out of that, whatever their rows look like. Rows are written through
// SqliteCarriedRows: each once, however often it is read, beside the rows the store takes while
// the carry goes on. The file's header is evidence, not orders: when its page size or reserved
// bytes do not fit the pages, the file is read (through SQLite and its leaf pages alike) as its
// pages show themselves laid out, and the log says so. The damaged file is read through its image
// (SqliteFileImage), which SQLite reads through a VFS of ours (SqliteImageVfs): nothing is
// written beside it, and the work of a salvage is bounded by its size. The carry of the message
// database's damaged files (DamagedCarry) runs it; salvageRows() runs one whole in one
// transaction. One thread at a time (the caller's).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/SqliteCarriedRows.h"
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
    // salvageRows(): runs last in the carry's transaction (a record that the file was carried,
    // committed with its rows); its failure rolls the carry back.
    std::function<platform::Status()> beforeCommit;
};

// Where a salvage has got to in a damaged file. Its text (text(), parse()) is what the caller
// keeps between steps and between runs: one word of letters, digits, '.' and '-'.
struct SalvageCursor {
    enum class Phase { kRows, kLeaves, kDone };
    Phase phase = Phase::kRows;
    uint32_t table = 0;       // kRows: the table read through its B-tree (SqliteSalvage::tables())
    int64_t rowId = 1;        // kRows: the next row id of it to read
    uint32_t page = 2;        // kLeaves: the next page to read
    uint32_t leafTables = 0;  // bit t: the rows of table t are looked for on the leaf pages

    std::string text() const;
    static std::optional<SalvageCursor> parse(std::string_view text);
    // Equal where their phase looks (what the text of each says).
    bool operator==(const SalvageCursor& other) const;
};

// How much one step may do: rows read through the file's B-trees, pages read as leaf pages, and
// until when (a step that reaches it ends after the row or page it is at).
struct SalvageBudget {
    size_t rows = SIZE_MAX;
    size_t pages = UINT32_MAX;
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
};

class SqliteSalvage {
  public:
    // The salvage of the damaged file `from` into `into` (open, with its schema): the file's
    // layout found and its tables listed. Fails when the file shows nothing of a database.
    [[nodiscard]] static platform::Result<std::unique_ptr<SqliteSalvage>> open(
        std::shared_ptr<const SqliteFileImage> from, SqliteDb& into, SalvageOptions options);
    ~SqliteSalvage();
    SqliteSalvage(const SqliteSalvage&) = delete;
    SqliteSalvage& operator=(const SqliteSalvage&) = delete;

    // The tables of ours that `into` has, in the order they are carried: first those that hand
    // out no ids of their own beyond their rows (no AUTOINCREMENT), then the others.
    const std::vector<std::string>& tables() const { return names_; }
    // How many of them hand out no ids of their own (the first ones).
    size_t plainTables() const { return plain_; }

    // For each table, the highest row id the file's rows may have: what its sequence says, and
    // its B-tree's last row; when neither can be read, a bound from the file's size (no more rows
    // than its pages hold), so that the ids kept free for the file's rows are enough.
    std::vector<int64_t> ceilings();
    // Readies `into` to take the file's rows beside its own (the first step, once per file):
    // each table's next id is set above `ceilings`, and the rows it holds with ids above
    // `carried` (by table: up to there its rows are carried ones, of other damaged files, and
    // stay) and up to the ceiling are stored again above it (in their order); the rows of the
    // plain tables are set aside, to be stored again after the carried ones by restoreHeld().
    // From then on every row of `into` with an id up to `ceilings` is a carried one.
    [[nodiscard]] platform::Status makeRoom(const std::vector<int64_t>& ceilings,
                                            const std::vector<int64_t>& carried = {});
    // Stores the rows makeRoom() set aside again, after the carried rows, unless one is a carried
    // row once more. Where `into` then stores a plain table's rows is anybody's.
    [[nodiscard]] platform::Status restoreHeld();
    // The ids kept free for the carried rows, in a salvage that goes on after makeRoom() (the
    // plain tables have none).
    void setCeilings(const std::vector<int64_t>& ceilings);

    // The ids of the file's rows read already, by table (ranges kept by the caller).
    void cover(size_t table, int64_t first, int64_t last);
    // The ranges of ids read that grew since the last call, by table.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> takeCovered();

    // Where the salvage begins.
    SalvageCursor start() const;
    // Carries what the budget allows from `at` on into `into`, in the caller's transaction: the
    // cursor where the next step begins (phase kDone: nothing is left). Failures: `into`'s write
    // failed, or SQLITE_INTERRUPT when asked to stop (roll back the step then).
    [[nodiscard]] platform::Result<SalvageCursor> step(const SalvageCursor& at,
                                                       const SalvageBudget& budget);
    // A cursor that skips what the step from `at` reads: the rest of a table's B-tree read is
    // left to its leaf pages; a leaf page is passed by.
    SalvageCursor skip(const SalvageCursor& at) const;

    // The rows written so far, by table.
    std::vector<SalvagedTable> carried() const;
    // How many blocks of the file failed to read so far.
    size_t failedBlocks() const { return image_->failedBlocks(); }
    const SqliteFileImage& image() const { return *image_; }

    struct State;

  private:
    explicit SqliteSalvage(std::unique_ptr<State> state);
    void noteTables();

    std::unique_ptr<State> state_;
    std::shared_ptr<const SqliteFileImage> image_;
    std::vector<std::string> names_;
    size_t plain_ = 0;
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
