#include "core/store/SqliteSalvage.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "core/store/SqliteImageVfs.h"
#include "core/store/SqliteRawStatement.h"
#include "platform/foundation/Log.h"

namespace {

using sqlite_raw::identifier;
using sqlite_raw::prepare;
using sqlite_raw::Statement;

std::string textOf(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

struct Column {
    std::string name;
    std::string type;
    int primaryKey = 0;
};

// The stored columns of a table (a generated or hidden column is not one).
std::vector<Column> columnsOf(sqlite3* db, const std::string& table) {
    std::vector<Column> out;
    Statement info = prepare(db, "PRAGMA table_xinfo(" + identifier(table) + ")");
    if (!info) return out;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        if (sqlite3_column_int(info.get(), 6) != 0) continue;
        out.push_back(
            {textOf(info.get(), 1), textOf(info.get(), 2), sqlite3_column_int(info.get(), 5)});
    }
    return out;
}

// The column of a table that is its row id (its one INTEGER PRIMARY KEY), or none.
std::string rowIdColumn(const std::vector<Column>& columns) {
    const Column* key = nullptr;
    for (const Column& c : columns) {
        if (c.primaryKey == 0) continue;
        if (key) return {};
        key = &c;
    }
    return key && sameName(key->type, "INTEGER") ? key->name : std::string();
}

// The stored columns of a table, less its row id column, as a list of names.
std::vector<std::string> plainColumns(sqlite3* db, const std::string& table) {
    const std::vector<Column> all = columnsOf(db, table);
    const std::string rowId = rowIdColumn(all);
    std::vector<std::string> out;
    for (const Column& c : all)
        if (!sameName(c.name, rowId)) out.push_back(c.name);
    return out;
}

// Whether a table of `db` hands out ids of its own (AUTOINCREMENT: a sqlite_sequence row keeps
// the highest it handed out).
bool handsOutIds(sqlite3* db, const std::string& table) {
    Statement s = prepare(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!s) return false;
    sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return false;
    std::string sql = textOf(s.get(), 0);
    for (char& c : sql) c = char(toupper(static_cast<unsigned char>(c)));
    return sql.find("AUTOINCREMENT") != std::string::npos;
}

platform::Status failureOf(sqlite3* db) {
    const int rc = sqlite3_extended_errcode(db);
    return sqliteStatus(rc == SQLITE_OK ? SQLITE_ERROR : rc);
}

// What a salvage may still do: SQLite's reads of the damaged file are counted (its page reads
// by the VFS, its steps by a progress handler); once they are spent, the file's B-trees are
// read no further (its leaf pages still are); once the owner asks to stop, nothing more is done.
struct Limits {
    const SqliteImageVfs* vfs = nullptr;
    const std::function<bool()>* stop = nullptr;
    uint64_t steps = 0;
    uint64_t stepBudget = 0;
    bool stopped = false;

    bool stopAsked() {
        if (!stopped && vfs && vfs->stopped()) stopped = true;
        if (!stopped && *stop && (*stop)()) stopped = true;
        return stopped;
    }
    bool spent() { return stopAsked() || steps >= stepBudget || (vfs && vfs->spent()); }
};

// SQLite's steps on the damaged connection: every thousand, whether it may go on.
int countSteps(void* limits) {
    Limits& l = *static_cast<Limits*>(limits);
    l.steps += 1000;
    return l.spent() ? 1 : 0;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { close(); }
    void close() {
        if (db) sqlite3_close(db);
        db = nullptr;
    }
};

// Opens the damaged image read-only and lists its ordinary tables (not a view, not a virtual
// table: those have no root page).
platform::Status openDamaged(SqliteImageVfs& vfs, Limits& limits, Connection& damaged,
                             std::vector<std::string>& tables) {
    if (platform::Status s = vfs.open(&damaged.db); s.isError()) return s;
    sqlite3_progress_handler(damaged.db, 1000, countSteps, &limits);
    // Reads what lies within the file when it is shorter than its header says, rather than
    // refusing the whole file.
    (void)sqlite3_exec(damaged.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    Statement list = prepare(damaged.db,
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND rootpage > 0"
                             " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!list) return sqliteStatus(sqlite3_extended_errcode(damaged.db));
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) tables.push_back(textOf(list.get(), 0));
    return sqliteStatus(rc);
}

// The file's header (its first 100 bytes) as SQLite writes it for a file of that page size and
// reserved bytes in UTF-8 without a write-ahead journal. The size in pages and the free pages are
// left unsaid: SQLite then takes the size from the file, and free pages are never read.
std::string newHeader(uint32_t pageSize, uint32_t reserved) {
    std::string h(100, '\0');
    const char magic[] = "SQLite format 3";
    std::copy(magic, magic + sizeof magic, h.begin());
    const uint32_t encoded = pageSize == 65536 ? 1 : pageSize;
    h[16] = char(encoded >> 8);
    h[17] = char(encoded & 0xff);
    h[18] = h[19] = 1;  // rollback journal
    h[20] = char(reserved);
    h[21] = 64;  // payload fractions, fixed
    h[22] = 32;
    h[23] = 32;
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    put(24, 1);  // change counter; "valid for" (92) differs, so the size comes from the file
    put(40, 1);  // schema cookie
    put(44, 4);  // schema format
    put(56, 1);  // UTF-8
    put(96, uint32_t(SQLITE_VERSION_NUMBER));
    return h;
}

// The damaged file's own header, saying the page size and reserved bytes of `layout` (its
// pages') in place of its own.
std::string headerSaying(const SqliteFileImage& image, const SqliteFileLayout& layout) {
    const uint32_t reserved = layout.pageSize - layout.usableSize;
    std::string h;
    if (!image.read(0, 100, h)) return newHeader(layout.pageSize, reserved);
    const uint32_t encoded = layout.pageSize == 65536 ? 1 : layout.pageSize;
    h[16] = char(encoded >> 8);
    h[17] = char(encoded & 0xff);
    h[20] = char(reserved);
    return h;
}

// Says in the log how the damaged file's pages are read, when that is not as its header says.
void noteLayout(const SqliteFileLayout& layout) {
    if (layout.fromHeader) return;
    auto pages = [](uint32_t size, uint32_t reserved) {
        return std::to_string(size) + "-byte pages with " + std::to_string(reserved) +
               " bytes reserved";
    };
    const std::string shown = pages(layout.pageSize, layout.pageSize - layout.usableSize);
    if (layout.headerPageSize == 0) {
        platform::log("message database: the damaged file has no SQLite header; its pages show " +
                      shown + ", and are read so");
    } else {
        platform::log("message database: the damaged file's header says " +
                      pages(layout.headerPageSize, layout.headerReserved) +
                      ", but its pages show " + shown + ", and are read so");
    }
}

// The pages of the B-trees that the damaged file's readable schema names (its table of tables
// among them), by page number: they hold the rows of their own tables, whatever those look
// like. The trees of the tables named in `open` (ours, whose reading through SQLite left rows
// that only the leaf pages may give) are left out.
std::vector<bool> schemaTrees(sqlite3* damaged, const SqliteLeafPages& pages,
                              const std::vector<std::string>& open, Limits& limits) {
    std::vector<bool> marked;
    auto stop = [&limits] { return limits.stopAsked(); };
    Statement list = prepare(damaged,
                             "SELECT type, name, rootpage FROM sqlite_master"
                             " WHERE type IN ('table', 'index')");
    if (!list) return marked;
    pages.markTree(1, marked, stop);
    while (sqlite3_step(list.get()) == SQLITE_ROW) {
        if (sqlite3_column_type(list.get(), 2) != SQLITE_INTEGER) continue;
        const int64_t root = sqlite3_column_int64(list.get(), 2);
        if (root < 1 || root > int64_t(pages.layout().pageCount)) continue;
        const std::string name = textOf(list.get(), 1);
        const bool isOpen = textOf(list.get(), 0) == "table" &&
                            std::any_of(open.begin(), open.end(),
                                        [&](const std::string& t) { return sameName(t, name); });
        if (!isOpen) pages.markTree(uint32_t(root), marked, stop);
    }
    return marked;
}

// Raises a table's next id in `into` to `seq` at least.
platform::Status raiseSequence(sqlite3* into, const std::string& table, int64_t seq) {
    Statement raise =
        prepare(into, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    Statement add = prepare(into,
                            "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS"
                            " (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    if (!raise || !add) return failureOf(into);
    for (sqlite3_stmt* s : {add.get(), raise.get()}) {
        sqlite3_bind_text(s, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, seq);
        if (sqlite3_step(s) != SQLITE_DONE) return failureOf(into);
    }
    return platform::Status::OK();
}

// The cursor's text: "rows.<table>.<row id>.<leaf tables>", "leaves.<page>.<leaf tables>",
// "done.<leaf tables>", each number in decimal.
constexpr std::string_view kRowsWord = "rows";
constexpr std::string_view kLeavesWord = "leaves";
constexpr std::string_view kDoneWord = "done";

}  // namespace

std::string SalvageCursor::text() const {
    const std::string bits = std::to_string(leafTables);
    switch (phase) {
        case Phase::kRows:
            return std::string(kRowsWord) + "." + std::to_string(table) + "." +
                   std::to_string(rowId) + "." + bits;
        case Phase::kLeaves:
            return std::string(kLeavesWord) + "." + std::to_string(page) + "." + bits;
        case Phase::kDone:
            break;
    }
    return std::string(kDoneWord) + "." + bits;
}

bool SalvageCursor::operator==(const SalvageCursor& o) const {
    if (phase != o.phase || leafTables != o.leafTables) return false;
    switch (phase) {
        case Phase::kRows:
            return table == o.table && rowId == o.rowId;
        case Phase::kLeaves:
            return page == o.page;
        case Phase::kDone:
            break;
    }
    return true;
}

std::optional<SalvageCursor> SalvageCursor::parse(std::string_view text) {
    std::vector<std::string_view> words;
    for (size_t at = 0;;) {
        const size_t dot = text.find('.', at);
        words.push_back(text.substr(at, dot == std::string_view::npos ? dot : dot - at));
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    auto number = [](std::string_view w, auto& out) {
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
        return ec == std::errc() && end == w.data() + w.size() && !w.empty();
    };
    SalvageCursor c;
    if (words[0] == kRowsWord && words.size() == 4 && number(words[1], c.table) &&
        number(words[2], c.rowId) && number(words[3], c.leafTables) && c.rowId >= 1) {
        c.phase = Phase::kRows;
        return c;
    }
    if (words[0] == kLeavesWord && words.size() == 3 && number(words[1], c.page) &&
        number(words[2], c.leafTables)) {
        c.phase = Phase::kLeaves;
        return c;
    }
    if (words[0] == kDoneWord && words.size() == 2 && number(words[1], c.leafTables)) {
        c.phase = Phase::kDone;
        return c;
    }
    return std::nullopt;
}

struct SqliteSalvage::State {
    std::shared_ptr<const SqliteFileImage> image;
    SqliteDb* into = nullptr;
    SalvageOptions options;
    Limits limits;
    std::unique_ptr<SqliteImageVfs> vfs;
    std::optional<SqliteLeafPages> pages;
    Connection damaged;
    sqlite3* readable = nullptr;  // damaged.db when it reads as a database
    std::vector<std::string> listed;

    struct Table {
        const OwnTable* own = nullptr;
        size_t order = 0;     // in options.tables
        bool plain = false;   // hands out no ids of its own
        bool listed = false;  // the damaged file's schema lists it
        CarriedRows rows;
        size_t written = 0;
        size_t fromLeaves = 0;
        bool held = false;  // its rows in `into` are set aside (restoreHeld())
        std::optional<size_t> leafWay;
        std::vector<size_t> leafFrom;  // of the leaf shape's values: those written, in order
    };
    std::vector<Table> tables;

    // The leaf pages' reading, made at its first step.
    bool leavesReady = false;
    std::vector<TableShape> shapes;
    std::vector<bool> accounted;

    bool isListed(const std::string& name) const {
        return readable && std::any_of(listed.begin(), listed.end(),
                                       [&](const std::string& t) { return sameName(t, name); });
    }
};

namespace {

// Copies one table's rows, in row id order from a given id on, from the damaged connection into
// its writer, so many at a time.
class TableCopy {
  public:
    using Table = SqliteSalvage::State::Table;
    TableCopy(SqliteSalvage::State& state, Table& table)
        : state_(state), table_(table), from_(state.readable), into_(state.into->handle()) {}

    struct Outcome {
        int64_t next = 1;
        bool done = false;
        bool metDamage = false;  // rows may be left that only the leaf pages give
    };

    // Reads the rows from `next` on, `budget` at most: where the next read begins; a failure of
    // a write (SQLITE_INTERRUPT: stopped).
    platform::Result<Outcome> run(int64_t next, size_t budget,
                                  std::chrono::steady_clock::time_point until) {
        Outcome out;
        out.next = next;
        if (!prepareRead()) {
            out.done = out.metDamage = true;
            return out;
        }
        const int64_t kMax = table_.own->maxRowId;
        size_t read = 0;
        for (;;) {
            if (state_.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
            // What was read before (an earlier step, an earlier run over the file) is passed by.
            bool coveredToEnd = false;
            while (const auto through = table_.rows.coveredThrough(next)) {
                if (*through >= kMax) {
                    coveredToEnd = true;
                    break;
                }
                next = *through + 1;
            }
            if (coveredToEnd || next > kMax) {
                out.done = true;
                break;
            }
            sqlite3_reset(read_.get());
            sqlite3_bind_int64(read_.get(), 1, next);
            int rc;
            bool seek = false;
            while ((rc = sqlite3_step(read_.get())) == SQLITE_ROW) {
                const int64_t id = sqlite3_column_int64(read_.get(), 0);
                if (id < next) continue;  // out of order: a damaged page read as rows
                if (id > kMax) {
                    rc = SQLITE_DONE;  // no row of ours has such an id
                    break;
                }
                // No row of the table lies between the last one read and this one.
                table_.rows.cover(next, id - 1);
                if (table_.rows.covered(id)) {
                    next = id;
                    seek = true;
                    break;
                }
                auto written = writeRow(id);
                if (written.isError()) return written.error();
                if (id >= kMax) {
                    rc = SQLITE_DONE;
                    next = kMax;
                    break;
                }
                next = id + 1;
                if (++read >= budget ||
                    (read % 16 == 0 && std::chrono::steady_clock::now() >= until)) {
                    sqlite3_reset(read_.get());
                    out.next = next;
                    out.metDamage = metDamage_;
                    return out;
                }
            }
            if (seek) continue;
            if (rc == SQLITE_DONE) {
                if (next <= kMax) table_.rows.cover(next, kMax);
                out.done = true;
                break;
            }
            metDamage_ = true;
            const std::optional<int64_t> past = pastDamage(next);
            if (!past) {
                out.done = true;  // the rest is left to the leaf pages
                break;
            }
            next = *past;
        }
        sqlite3_reset(read_.get());
        if (state_.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
        out.next = next;
        out.metDamage = metDamage_;
        return out;
    }

  private:
    // The read of the damaged table and the writer of its rows; false when the table gives
    // nothing through its B-tree (not listed, not of our columns, no row ids).
    bool prepareRead() {
        if (!from_ || !table_.listed) return false;
        const std::vector<Column> theirs = columnsOf(from_, table_.rows.table());
        const std::vector<Column> ours = columnsOf(into_, table_.rows.table());
        const std::string ourId = rowIdColumn(ours);
        std::string columns;
        std::vector<std::string> names;  // of the columns copied
        for (const Column& c : ours) {
            if (sameName(c.name, ourId)) continue;  // the row id is copied as the row id
            for (const Column& t : theirs) {
                if (!sameName(c.name, t.name)) continue;
                columns += ", " + identifier(c.name);
                names.push_back(c.name);
                break;
            }
        }
        if (names.empty()) return false;
        // The columns the app always writes, each with the form of its values: a table that
        // lacks one holds none of its rows, and a row whose value is not of its form is not one
        // (as on the leaf pages).
        for (const ColumnForm& f : table_.own->forms) {
            const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& c) {
                return sameName(c, f.column);
            });
            if (at == names.end()) return false;
            forms_.emplace_back(size_t(at - names.begin()), &f);
        }
        read_ =
            prepare(from_, "SELECT rowid" + columns + " FROM " + identifier(table_.rows.table()) +
                               " WHERE rowid >= ?1 ORDER BY rowid");
        if (!read_) return false;
        auto way = table_.rows.columns(names);
        if (way.isError()) return false;
        way_ = way.value();
        values_.resize(names.size());
        return true;
    }

    // Whether reading the rows from the row id `from` on starts well (or finds none).
    bool readsFrom(int64_t from) {
        sqlite3_reset(read_.get());
        sqlite3_bind_int64(read_.get(), 1, from);
        const int rc = sqlite3_step(read_.get());
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // Reading from the row id `from` on failed: the smallest row id from which reading starts
    // well again; none when nothing after the damage reads, or the reads allowed are spent. (A
    // read from an id inside a damaged page's range fails; from the first id past it, it goes to
    // the next page.) The ids just past `from` are tried one by one, so that a readable page
    // between two damaged ones is found however few rows it holds; beyond them, in growing
    // strides, narrowed down once one reads.
    std::optional<int64_t> pastDamage(int64_t from) {
        const int64_t kMax = table_.own->maxRowId;
        constexpr int64_t kOneByOne = 1024;
        Limits& limits = state_.limits;
        for (int64_t step = 1; step <= kOneByOne; ++step) {
            if (step > kMax - from || limits.spent()) return std::nullopt;
            if (readsFrom(from + step)) return from + step;
        }
        const int64_t base = from + kOneByOne;
        int64_t bad = base, good = 0;
        for (int64_t stride = 1;; stride *= 2) {
            if (stride > kMax - base || limits.spent()) return std::nullopt;
            if (readsFrom(base + stride)) {
                good = base + stride;
                break;
            }
            bad = base + stride;
            if (stride > kMax / 2) return std::nullopt;
        }
        while (good - bad > 1) {
            if (limits.spent()) return std::nullopt;
            const int64_t middle = bad + (good - bad) / 2;
            (readsFrom(middle) ? good : bad) = middle;
        }
        return good;
    }

    platform::Result<bool> writeRow(int64_t id) {
        for (size_t i = 0; i < values_.size(); ++i)
            values_[i] = carriedValueOf(read_.get(), int(i) + 1);
        for (const auto& [column, form] : forms_) {
            if (!form->holds(values_[column])) {
                metDamage_ = true;  // not a row of ours: the leaf pages may hold the real one
                return false;
            }
        }
        auto written = table_.rows.put(way_, id, values_);
        if (written.isOk() && written.value()) ++table_.written;
        return written;
    }

    SqliteSalvage::State& state_;
    Table& table_;
    sqlite3* from_;
    sqlite3* into_;
    // The copied columns the app always writes (by their place among them), with their forms.
    std::vector<std::pair<size_t, const ColumnForm*>> forms_;
    Statement read_{nullptr, sqlite3_finalize};
    size_t way_ = 0;
    std::vector<SqliteValue> values_;
    bool metDamage_ = false;
};

// Each table of ours with the shape its rows have in the damaged file: as its schema says, or,
// when that cannot be read, as ours does.
std::vector<TableShape> shapesOf(SqliteSalvage::State& s) {
    std::vector<TableShape> shapes;
    for (const auto& t : s.tables) {
        TableShape shape = t.listed ? TableShape::of(s.readable, t.own->name, t.own) : TableShape();
        if (shape.columns.empty()) shape = TableShape::of(s.into->handle(), t.own->name, t.own);
        shape.table = t.rows.table();
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

}  // namespace

platform::Result<std::unique_ptr<SqliteSalvage>> SqliteSalvage::open(
    std::shared_ptr<const SqliteFileImage> from, SqliteDb& into, SalvageOptions options) {
    if (!into.isOpen() || !from) return sqliteStatus(SQLITE_MISUSE);
    auto state = std::make_unique<State>();
    State& s = *state;
    s.image = from;
    s.into = &into;
    s.options = std::move(options);
    // SQLite's work on the file, bounded by its size: the bytes it reads (32 times the file's
    // size), and its steps (32 for each byte): a sound file is read with a small share of them,
    // however damaged.
    s.limits.stop = &s.options.stop;
    s.limits.stepBudget = 32 * from->size() + 1000000;
    s.vfs = std::make_unique<SqliteImageVfs>(from, 32 * from->size() + (1 << 20), s.options.stop);
    s.limits.vfs = s.vfs.get();
    // The file's pages as they show themselves laid out: a header whose page size or reserved
    // bytes they do not bear out is read as saying theirs.
    s.pages = SqliteLeafPages::read(from->size(), from->source());
    if (s.pages) noteLayout(s.pages->layout());
    if (s.pages && !s.pages->layout().fromHeader && s.pages->layout().headerPageSize != 0)
        s.vfs->setHeader(headerSaying(*from, s.pages->layout()));
    const platform::Status opened = openDamaged(*s.vfs, s.limits, s.damaged, s.listed);
    // A list of tables cut short by damage still serves for the tables it gave.
    s.readable = opened.isOk() || !s.listed.empty() ? s.damaged.db : nullptr;
    // Not a database by its header: when the pages behind it are a database's, they are read
    // with a new header.
    if (!s.readable && (opened.code() & 0xff) == SQLITE_NOTADB) {
        s.damaged.close();
        s.listed.clear();
        if (s.pages) {
            const SqliteFileLayout& layout = s.pages->layout();
            s.vfs->setHeader(newHeader(layout.pageSize, layout.pageSize - layout.usableSize));
            if (openDamaged(*s.vfs, s.limits, s.damaged, s.listed).isOk() || !s.listed.empty())
                s.readable = s.damaged.db;
        }
    }
    if (s.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
    if (!s.readable && !s.pages) return opened.isError() ? opened : sqliteStatus(SQLITE_NOTADB);
    // Of our tables, those `into` has: the plain ones first.
    sqlite3* out = into.handle();
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < s.options.tables.size(); ++i) {
            const OwnTable& own = s.options.tables[i];
            if (columnsOf(out, own.name).empty()) continue;
            const bool plain = !handsOutIds(out, own.name);
            if (plain != (pass == 0)) continue;
            State::Table t{&own, i, plain, s.isListed(own.name), CarriedRows(out, own, 0)};
            s.tables.push_back(std::move(t));
        }
    }
    std::unique_ptr<SqliteSalvage> salvage(new SqliteSalvage(std::move(state)));
    salvage->image_ = std::move(from);
    salvage->noteTables();
    return salvage;
}

SqliteSalvage::SqliteSalvage(std::unique_ptr<State> state) : state_(std::move(state)) {}

SqliteSalvage::~SqliteSalvage() {
    // The writers' statements go before the connections they are of.
    if (state_) state_->tables.clear();
}

void SqliteSalvage::noteTables() {
    names_.clear();
    plain_ = 0;
    for (const auto& t : state_->tables) {
        names_.push_back(t.rows.table());
        plain_ += t.plain ? 1 : 0;
    }
}

std::vector<int64_t> SqliteSalvage::ceilings() {
    State& s = *state_;
    std::vector<int64_t> out;
    for (const auto& t : s.tables) {
        const int64_t limit = t.own->maxRowId / 2;
        std::optional<int64_t> known;
        auto take = [&](int64_t v) {
            if (v > 0 && v <= limit) known = std::max(known.value_or(0), v);
        };
        if (s.readable) {
            if (Statement seq =
                    prepare(s.readable, "SELECT seq FROM sqlite_sequence WHERE name = ?1")) {
                const std::string& name = t.own->name;
                sqlite3_bind_text(seq.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(seq.get()) == SQLITE_ROW)
                    if (sqlite3_column_type(seq.get(), 0) == SQLITE_INTEGER)
                        take(sqlite3_column_int64(seq.get(), 0));
            }
            if (t.listed) {
                Statement last =
                    prepare(s.readable, "SELECT max(rowid) FROM " + identifier(t.own->name));
                if (last && sqlite3_step(last.get()) == SQLITE_ROW &&
                    sqlite3_column_type(last.get(), 0) == SQLITE_INTEGER)
                    take(sqlite3_column_int64(last.get(), 0));
            }
        }
        if (!known) {
            // Neither says: no more rows than the file's pages hold (a cell of a row of n columns
            // takes n + 5 bytes at least: its pointer, its sizes, its record's header).
            const uint64_t pageSize = s.pages ? s.pages->layout().pageSize : 4096;
            const uint64_t pageCount =
                s.pages ? s.pages->layout().pageCount : s.image->size() / pageSize + 1;
            const uint64_t columns = std::max<size_t>(1, t.own->forms.size());
            const uint64_t rows = pageCount * (pageSize / (columns + 5));
            known = int64_t(std::min<uint64_t>(rows, uint64_t(limit)));
        }
        out.push_back(*known);
    }
    return out;
}

void SqliteSalvage::setCeilings(const std::vector<int64_t>& ceilings) {
    for (size_t i = 0; i < state_->tables.size(); ++i) {
        auto& t = state_->tables[i];
        t.rows.setReservedUpTo(t.plain || i >= ceilings.size() ? 0 : ceilings[i]);
    }
}

platform::Status SqliteSalvage::makeRoom(const std::vector<int64_t>& ceilings,
                                         const std::vector<int64_t>& carried) {
    State& s = *state_;
    sqlite3* out = s.into->handle();
    for (size_t i = 0; i < s.tables.size(); ++i) {
        auto& t = s.tables[i];
        const std::string name = identifier(t.own->name);
        const int64_t ceiling = i < ceilings.size() ? ceilings[i] : 0;
        if (t.plain) {
            // No ids can be kept free in it: its rows go aside while the file's are carried, and
            // every row there meanwhile is a carried one.
            t.rows.setReservedUpTo(INT64_MAX);
            Statement any = prepare(out, "SELECT 1 FROM " + name + " LIMIT 1");
            if (!any) return failureOf(out);
            if (sqlite3_step(any.get()) != SQLITE_ROW) continue;
            const std::string aside = identifier("carry_held_" + std::to_string(i));
            const std::string sql = "DROP TABLE IF EXISTS temp." + aside + "; CREATE TEMP TABLE " +
                                    aside + " AS SELECT * FROM " + name +
                                    " ORDER BY rowid; DELETE FROM " + name;
            if (platform::Status st = s.into->exec(sql.c_str()); st.isError()) return st;
            t.held = true;
            continue;
        }
        if (platform::Status st = raiseSequence(out, t.own->name, ceiling); st.isError()) return st;
        // Its rows with ids the file's rows may need are stored again above them.
        std::string columns;
        for (const std::string& c : plainColumns(out, t.own->name))
            columns += (columns.empty() ? "" : ", ") + identifier(c);
        if (!columns.empty()) {
            Statement move = prepare(out, "INSERT INTO " + name + " (" + columns + ") SELECT " +
                                              columns + " FROM " + name +
                                              " WHERE rowid > ?2 AND rowid <= ?1 ORDER BY rowid");
            Statement drop =
                prepare(out, "DELETE FROM " + name + " WHERE rowid > ?2 AND rowid <= ?1");
            if (!move || !drop) return failureOf(out);
            for (sqlite3_stmt* st : {move.get(), drop.get()}) {
                sqlite3_bind_int64(st, 1, ceiling);
                sqlite3_bind_int64(st, 2, i < carried.size() ? carried[i] : 0);
                if (sqlite3_step(st) != SQLITE_DONE) return failureOf(out);
            }
        }
        t.rows.setReservedUpTo(ceiling);
    }
    return platform::Status::OK();
}

platform::Status SqliteSalvage::restoreHeld() {
    State& s = *state_;
    sqlite3* out = s.into->handle();
    for (size_t i = 0; i < s.tables.size(); ++i) {
        auto& t = s.tables[i];
        if (!t.plain) continue;
        t.rows.setReservedUpTo(0);  // rows stored from now on may take any id
        if (!t.held) continue;
        t.held = false;
        const std::string aside = "temp." + identifier("carry_held_" + std::to_string(i));
        const std::string name = identifier(t.own->name);
        std::string columns, equal;
        for (const std::string& c : plainColumns(out, t.own->name)) {
            columns += (columns.empty() ? "" : ", ") + identifier(c);
            equal += (equal.empty() ? "" : " AND ") + ("c." + identifier(c)) + " IS " +
                     ("h." + identifier(c));
        }
        // A row that is a carried one once more (the same in every column, or by the table's
        // own rule) is not stored twice.
        std::string sql = "INSERT INTO " + name + " (" + columns + ") SELECT " + columns +
                          " FROM " + aside + " AS h WHERE NOT EXISTS (SELECT 1 FROM " + name +
                          " AS c WHERE " + equal + ")";
        const OwnTable& own = *t.own;
        const bool rule = !own.sameWhen.empty() && !own.sameColumns.empty();
        if (rule) {
            const std::string when = identifier(own.sameWhen);
            sql += " AND NOT (h." + when + " IS ?1 AND EXISTS (SELECT 1 FROM " + name +
                   " AS c WHERE c." + when + " IS ?1";
            for (const std::string& c : own.sameColumns)
                sql += " AND c." + identifier(c) + " IS h." + identifier(c);
            sql += "))";
        }
        sql += " ORDER BY h.rowid";
        Statement restore = prepare(out, sql);
        if (!restore) return failureOf(out);
        if (rule)
            sqlite3_bind_text(restore.get(), 1, own.sameWhenValue.data(),
                              int(own.sameWhenValue.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(restore.get()) != SQLITE_DONE) return failureOf(out);
        if (platform::Status st = s.into->exec(("DROP TABLE " + aside).c_str()); st.isError())
            return st;
    }
    return platform::Status::OK();
}

void SqliteSalvage::cover(size_t table, int64_t first, int64_t last) {
    if (table < state_->tables.size()) state_->tables[table].rows.cover(first, last);
}

std::vector<std::vector<std::pair<int64_t, int64_t>>> SqliteSalvage::takeCovered() {
    std::vector<std::vector<std::pair<int64_t, int64_t>>> out;
    for (auto& t : state_->tables) out.push_back(t.rows.takeGrown());
    return out;
}

SalvageCursor SqliteSalvage::start() const {
    SalvageCursor c;
    for (size_t i = 0; i < state_->tables.size(); ++i)
        if (!state_->tables[i].listed) c.leafTables |= 1u << i;
    if (state_->tables.empty()) c.phase = SalvageCursor::Phase::kDone;
    return c;
}

SalvageCursor SqliteSalvage::skip(const SalvageCursor& at) const {
    SalvageCursor c = at;
    switch (at.phase) {
        case SalvageCursor::Phase::kRows:
            c.leafTables |= 1u << at.table;
            c.table = at.table + 1;
            c.rowId = 1;
            if (c.table >= state_->tables.size()) c.phase = SalvageCursor::Phase::kLeaves;
            break;
        case SalvageCursor::Phase::kLeaves:
            c.page = at.page + 1;
            break;
        case SalvageCursor::Phase::kDone:
            break;
    }
    return c;
}

platform::Result<SalvageCursor> SqliteSalvage::step(const SalvageCursor& at,
                                                    const SalvageBudget& budget) {
    State& s = *state_;
    SalvageCursor c = at;
    if (s.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
    for (auto& t : s.tables)
        if (platform::Status st = t.rows.lookForLater(); st.isError()) return st;
    if (c.phase == SalvageCursor::Phase::kRows) {
        if (c.table >= s.tables.size()) {
            c.phase = c.leafTables == 0 || !s.pages ? SalvageCursor::Phase::kDone
                                                    : SalvageCursor::Phase::kLeaves;
            c.page = 2;
            return c;
        }
        auto& table = s.tables[c.table];
        TableCopy copy(s, table);
        auto copied = copy.run(c.rowId, std::max<size_t>(budget.rows, 1), budget.until);
        if (copied.isError()) return copied.error();
        if (copied.value().metDamage) c.leafTables |= 1u << c.table;
        c.rowId = copied.value().next;
        if (copied.value().done) {
            c.table += 1;
            c.rowId = 1;
            if (c.table >= s.tables.size()) {
                c.phase = SalvageCursor::Phase::kLeaves;
                c.page = 2;
            }
        }
        // Nothing to look for on the leaf pages: done.
        if (c.phase == SalvageCursor::Phase::kLeaves && (c.leafTables == 0 || !s.pages))
            c.phase = SalvageCursor::Phase::kDone;
        return c;
    }
    if (c.phase == SalvageCursor::Phase::kDone) return c;
    // The leaf pages: only for the tables whose rows the B-trees did not give whole.
    if (c.leafTables == 0 || !s.pages) {
        c.phase = SalvageCursor::Phase::kDone;
        return c;
    }
    if (!s.leavesReady) {
        s.shapes = shapesOf(s);
        std::vector<std::string> open;
        for (size_t i = 0; i < s.tables.size(); ++i)
            if (c.leafTables & (1u << i)) open.push_back(s.tables[i].own->name);
        // Only what no readable schema accounts for is read from the leaf pages.
        if (s.readable) s.accounted = schemaTrees(s.readable, *s.pages, open, s.limits);
        if (s.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
        sqlite3* out = s.into->handle();
        for (size_t i = 0; i < s.tables.size(); ++i) {
            auto& t = s.tables[i];
            const TableShape ours = TableShape::of(out, t.own->name);
            std::vector<std::string> names;
            for (size_t k = 0; k < s.shapes[i].columns.size(); ++k) {
                const auto& col = s.shapes[i].columns[k];
                if (col.rowIdAlias) continue;
                for (const TableShape::Column& o : ours.columns) {
                    if (o.rowIdAlias || !sameName(o.name, col.name)) continue;
                    names.push_back(o.name);
                    t.leafFrom.push_back(k);
                    break;
                }
            }
            if (names.empty()) continue;
            auto way = t.rows.columns(names);
            if (way.isError()) return way.error();
            t.leafWay = way.value();
        }
        s.leavesReady = true;
    }
    std::vector<bool> wanted(s.tables.size());
    for (size_t i = 0; i < s.tables.size(); ++i)
        wanted[i] = (c.leafTables & (1u << i)) && s.tables[i].leafWay;
    const uint32_t pageCount = s.pages->layout().pageCount;
    const uint32_t first = std::max<uint32_t>(c.page, 2);
    const uint64_t last64 = uint64_t(first) + std::max<size_t>(budget.pages, 1) - 1;
    const uint32_t last = uint32_t(std::min<uint64_t>(last64, pageCount));
    std::vector<SqliteValue> values;
    auto sink = [&](size_t shape, int64_t rowId,
                    const std::vector<SqliteValue>& record) -> platform::Result<bool> {
        auto& t = s.tables[shape];
        values.clear();
        for (size_t k : t.leafFrom) values.push_back(record[k]);
        auto written = t.rows.put(*t.leafWay, rowId, values);
        if (written.isOk() && written.value()) {
            ++t.written;
            ++t.fromLeaves;
        }
        return written;
    };
    auto stop = [&s] { return s.limits.stopAsked(); };
    // A few pages at a time, until the budget's end.
    uint32_t page = first;
    while (page <= last) {
        const uint32_t to = std::min<uint32_t>(last, page + 3);
        auto leaves = carryLeafRows(*s.pages, s.shapes, wanted, s.accounted, page, to, stop, sink);
        if (leaves.isError()) return leaves.error();
        // Each table's next id stays above the ids the file had handed out, as its sequence rows
        // there say (unless one is beyond half the row ids the table's records hold: damage).
        for (const auto& [name, seq] : leaves.value().sequences) {
            for (const auto& t : s.tables) {
                if (t.plain || t.rows.table() != name || seq > t.own->maxRowId / 2) continue;
                if (platform::Status st = raiseSequence(s.into->handle(), name, seq); st.isError())
                    return st;
            }
        }
        page = to + 1;
        if (page == 0 || std::chrono::steady_clock::now() >= budget.until) break;
    }
    if (s.limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
    if (page == 0 || page > pageCount || first > last) {
        c.phase = SalvageCursor::Phase::kDone;
    } else {
        c.page = page;
    }
    return c;
}

std::vector<SalvagedTable> SqliteSalvage::carried() const {
    const State& s = *state_;
    std::vector<const State::Table*> shown;
    for (const auto& t : s.tables)
        if (t.listed || s.pages) shown.push_back(&t);
    std::sort(shown.begin(), shown.end(),
              [](const State::Table* a, const State::Table* b) { return a->order < b->order; });
    std::vector<SalvagedTable> out;
    for (const State::Table* t : shown) out.push_back({t->rows.table(), t->written, t->fromLeaves});
    return out;
}

platform::Result<std::vector<SalvagedTable>> salvageRows(
    const std::shared_ptr<const SqliteFileImage>& from, SqliteDb& into,
    const SalvageOptions& options) {
    auto salvage = SqliteSalvage::open(from, into, options);
    if (salvage.isError()) return salvage.error();
    SqliteSalvage& s = *salvage.value();
    if (platform::Status st = into.exec("BEGIN"); st.isError()) return st;
    auto failed = [&](const platform::Status& st) {
        into.exec("ROLLBACK").ignore();
        return st;
    };
    if (platform::Status st = s.makeRoom(s.ceilings()); st.isError()) return failed(st);
    SalvageCursor at = s.start();
    while (at.phase != SalvageCursor::Phase::kDone) {
        auto next = s.step(at, SalvageBudget{});
        if (next.isError()) return failed(next.error());
        at = next.value();
    }
    if (platform::Status st = s.restoreHeld(); st.isError()) return failed(st);
    if (options.beforeCommit) {
        if (platform::Status st = options.beforeCommit(); st.isError()) return failed(st);
    }
    if (platform::Status st = into.exec("COMMIT"); st.isError()) return failed(st);
    return s.carried();
}

platform::Result<std::vector<SalvagedTable>> salvageRows(const std::string& path, SqliteDb& into,
                                                         const SalvageOptions& options) {
    auto image = SqliteFileImage::open(path);
    if (image.isError()) return sqliteStatus(SQLITE_CANTOPEN);
    return salvageRows(image.value(), into, options);
}
