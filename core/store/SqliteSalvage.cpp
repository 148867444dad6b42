#include "core/store/SqliteSalvage.h"

#include <strings.h>

#include <algorithm>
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
using sqlite_raw::rowUnfit;
using sqlite_raw::Statement;

std::string textOf(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// A column's value of the row a statement is on.
SqliteValue valueOf(sqlite3_stmt* stmt, int column) {
    SqliteValue v;
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            v.kind = SqliteValue::Kind::Integer;
            v.integer = sqlite3_column_int64(stmt, column);
            break;
        case SQLITE_FLOAT:
            v.kind = SqliteValue::Kind::Real;
            v.real = sqlite3_column_double(stmt, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(stmt, column) == SQLITE_TEXT;
            const void* bytes = text ? static_cast<const void*>(sqlite3_column_text(stmt, column))
                                     : sqlite3_column_blob(stmt, column);
            v.kind = text ? SqliteValue::Kind::Text : SqliteValue::Kind::Blob;
            if (bytes)
                v.bytes.assign(static_cast<const char*>(bytes),
                               size_t(sqlite3_column_bytes(stmt, column)));
            break;
        }
        default:
            break;
    }
    return v;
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

bool hasRowIds(sqlite3* db, const std::string& table) {
    return prepare(db, "SELECT rowid FROM " + identifier(table) + " LIMIT 0") != nullptr;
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

// Copies one table's rows from the damaged connection into the other.
class TableCopy {
  public:
    TableCopy(sqlite3* from, sqlite3* into, const OwnTable& table, Limits& limits)
        : from_(from), into_(into), table_(table), limits_(limits) {}

    // The rows written, or the failure of a write (SQLITE_INTERRUPT: stopped).
    platform::Result<size_t> run() {
        metDamage_ = true;  // until the read is under way
        const std::vector<Column> theirs = columnsOf(from_, table_.name);
        const std::vector<Column> ours = columnsOf(into_, table_.name);
        std::string columns;
        std::vector<std::string> names;  // of the columns copied
        for (const Column& c : ours) {
            for (const Column& t : theirs) {
                if (!sameName(c.name, t.name)) continue;
                columns += (columns.empty() ? "" : ", ") + identifier(c.name);
                if (sameName(c.name, rowIdColumn(ours))) idInColumns_ = true;
                names.push_back(c.name);
                ++width_;
                break;
            }
        }
        if (width_ == 0) return size_t{0};
        // The columns the app always writes, each with the form of its values: a table that
        // lacks one holds none of its rows, and a row whose value is not of its form is not one
        // (as on the leaf pages).
        for (const ColumnForm& f : table_.forms) {
            const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& c) {
                return sameName(c, f.column);
            });
            if (at == names.end()) return size_t{0};
            forms_.emplace_back(size_t(at - names.begin()), &f);
        }
        // The row ids are kept: in the row id column when the damaged table has none of that
        // name, else in the table's own row id (unless the table has none).
        std::string idTarget;
        if (!idInColumns_)
            idTarget = !rowIdColumn(ours).empty()      ? rowIdColumn(ours)
                       : hasRowIds(into_, table_.name) ? "rowid"
                                                       : "";
        read_ = prepare(from_, "SELECT rowid, " + columns + " FROM " + identifier(table_.name) +
                                   " WHERE rowid >= ?1 ORDER BY rowid");
        byRowId_ = read_ != nullptr;
        if (!byRowId_) {
            // A table without row ids is read in its own order, up to the first failure.
            read_ = prepare(from_, "SELECT " + columns + " FROM " + identifier(table_.name));
            idTarget.clear();
        }
        if (limits_.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
        if (!read_) return size_t{0};
        metDamage_ = false;
        idWritten_ = !idTarget.empty();
        std::string targets = idWritten_ ? identifier(idTarget) + ", " + columns : columns;
        std::string values = "?";
        for (size_t i = 1; i < width_ + (idWritten_ ? 1 : 0); ++i) values += ", ?";
        write_ = prepare(into_, "INSERT OR IGNORE INTO " + identifier(table_.name) + " (" +
                                    targets + ") VALUES (" + values + ")");
        if (!write_) {
            const int rc = sqlite3_extended_errcode(into_);
            return sqliteStatus(rc == SQLITE_OK ? SQLITE_ERROR : rc);
        }
        auto copied = byRowId_ ? copyByRowId() : copyInOrder();
        if (limits_.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
        return copied;
    }

    // Whether a read failed (a damaged page, the table could not be read at all, or the reads
    // allowed were spent), or what was read is not all of the app's forms: rows may be left that
    // only its leaf pages give.
    bool metDamage() const { return metDamage_ || unfit_; }

  private:
    sqlite3_stmt* read() const { return read_.get(); }

    platform::Result<size_t> copyByRowId() {
        // The smallest row id not read yet (row ids of this store's tables start at 1).
        int64_t next = 1;
        for (;;) {
            sqlite3_reset(read());
            sqlite3_bind_int64(read(), 1, next);
            int rc;
            while ((rc = sqlite3_step(read())) == SQLITE_ROW) {
                const int64_t id = sqlite3_column_int64(read(), 0);
                if (id < next) continue;  // out of order: a damaged page read as rows
                if (id > table_.maxRowId) {
                    rc = SQLITE_DONE;  // no row of ours has such an id
                    break;
                }
                if (platform::Status s = writeRow(); s.isError()) return s;
                next = id + 1;
            }
            if (rc == SQLITE_DONE) break;
            metDamage_ = true;
            const std::optional<int64_t> past = pastDamage(next);
            if (!past) break;
            next = *past;
        }
        sqlite3_reset(read());
        return copied_;
    }

    platform::Result<size_t> copyInOrder() {
        int rc;
        while ((rc = sqlite3_step(read())) == SQLITE_ROW) {
            if (platform::Status s = writeRow(); s.isError()) return s;
        }
        if (rc != SQLITE_DONE) metDamage_ = true;
        sqlite3_reset(read());
        return copied_;
    }

    // Whether reading the rows from the row id `from` on starts well (or finds none).
    bool readsFrom(int64_t from) {
        sqlite3_reset(read());
        sqlite3_bind_int64(read(), 1, from);
        const int rc = sqlite3_step(read());
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // Reading from the row id `from` on failed: the smallest row id from which reading starts
    // well again; none when nothing after the damage reads, or the reads allowed are spent. (A
    // read from an id inside a damaged page's range fails; from the first id past it, it goes to
    // the next page.) The ids just past `from` are tried one by one, so that a readable page
    // between two damaged ones is found however few rows it holds; beyond them, in growing
    // strides, narrowed down once one reads.
    std::optional<int64_t> pastDamage(int64_t from) {
        const int64_t kMax = table_.maxRowId;
        constexpr int64_t kOneByOne = 1024;
        for (int64_t step = 1; step <= kOneByOne; ++step) {
            if (step > kMax - from || limits_.spent()) return std::nullopt;
            if (readsFrom(from + step)) return from + step;
        }
        const int64_t base = from + kOneByOne;
        int64_t bad = base, good = 0;
        for (int64_t stride = 1;; stride *= 2) {
            if (stride > kMax - base || limits_.spent()) return std::nullopt;
            if (readsFrom(base + stride)) {
                good = base + stride;
                break;
            }
            bad = base + stride;
            if (stride > kMax / 2) return std::nullopt;
        }
        while (good - bad > 1) {
            if (limits_.spent()) return std::nullopt;
            const int64_t middle = bad + (good - bad) / 2;
            (readsFrom(middle) ? good : bad) = middle;
        }
        return good;
    }

    platform::Status writeRow() {
        sqlite3_stmt* w = write_.get();
        const int first = byRowId_ ? 1 : 0;  // the first copied column of the read
        for (const auto& [column, form] : forms_) {
            if (!form->holds(valueOf(read(), first + int(column)))) {
                unfit_ = true;
                return platform::Status::OK();
            }
        }
        int at = 1;
        if (idWritten_) sqlite3_bind_int64(w, at++, sqlite3_column_int64(read(), 0));
        for (size_t i = 0; i < width_; ++i)
            sqlite3_bind_value(w, at++, sqlite3_column_value(read(), first + int(i)));
        const int rc = sqlite3_step(w);
        sqlite3_reset(w);
        if (rc == SQLITE_DONE) {
            copied_ += size_t(sqlite3_changes(into_));
            return platform::Status::OK();
        }
        return rowUnfit(rc) ? platform::Status::OK() : sqliteStatus(rc);
    }

    sqlite3* from_;
    sqlite3* into_;
    const OwnTable& table_;
    Limits& limits_;
    size_t width_ = 0;  // columns copied
    // The copied columns the app always writes (by their place among them), with their forms.
    std::vector<std::pair<size_t, const ColumnForm*>> forms_;
    bool unfit_ = false;        // a row read was not of the forms
    bool idInColumns_ = false;  // the row id column is one of them
    bool byRowId_ = false;
    bool idWritten_ = false;  // the read row id is written first
    Statement read_{nullptr, sqlite3_finalize};
    Statement write_{nullptr, sqlite3_finalize};
    size_t copied_ = 0;
    bool metDamage_ = false;
};

const OwnTable* ownTable(const std::vector<OwnTable>& tables, const std::string& name) {
    for (const OwnTable& t : tables)
        if (sameName(t.name, name)) return &t;
    return nullptr;
}

// Keeps each table's next id above the ids the damaged file handed out, so that a row stored
// later never takes the id of a row that was lost.
void carrySequences(sqlite3* from, sqlite3* into, const std::vector<OwnTable>& tables) {
    Statement read = prepare(from, "SELECT name, seq FROM sqlite_sequence");
    Statement write =
        prepare(into, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    Statement add = prepare(into,
                            "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS"
                            " (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    if (!read || !write || !add) return;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        const OwnTable* own = ownTable(tables, textOf(read.get(), 0));
        const int64_t seq = sqlite3_column_int64(read.get(), 1);
        // A value far beyond the ids the table's records hold is the damage speaking.
        if (!own || seq <= 0 || seq > own->maxRowId / 2) continue;
        for (sqlite3_stmt* s : {add.get(), write.get()}) {
            sqlite3_bind_text(s, 1, own->name.data(), int(own->name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, seq);
            (void)sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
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

// Of our tables, those `into` has.
std::vector<const OwnTable*> tablesIn(sqlite3* into, const std::vector<OwnTable>& tables) {
    std::vector<const OwnTable*> out;
    for (const OwnTable& t : tables)
        if (!columnsOf(into, t.name).empty()) out.push_back(&t);
    return out;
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

// Carries the rows of the damaged file into `into`, in one transaction: the tables of ours that
// `damaged` (its open connection, or nullptr when it cannot be read as a database) lists,
// through their B-trees; then, from the file's leaf pages (`pages`, as they are laid out; none:
// it shows none), the rows of each table of ours that the damaged file's schema does not list
// and of each whose B-tree read met damage or rows not of our forms, on the pages that no tree
// the schema names accounts for. `readAny` tells whether the file showed anything of a database.
platform::Result<std::vector<SalvagedTable>> copyTables(sqlite3* damaged,
                                                        const std::vector<std::string>& listed,
                                                        const std::optional<SqliteLeafPages>& pages,
                                                        SqliteDb& into,
                                                        const SalvageOptions& options,
                                                        Limits& limits, bool& readAny) {
    sqlite3* out = into.handle();
    readAny = damaged != nullptr;
    const std::vector<const OwnTable*> ours = tablesIn(out, options.tables);
    if (platform::Status s = into.exec("BEGIN"); s.isError()) return s;
    auto failed = [&](const platform::Status& s) {
        into.exec("ROLLBACK").ignore();
        return s;
    };
    // Rows `into` holds already were stored after the damage (while an earlier carry could not
    // be done): they are set aside and stored again after the carried rows, with new ids, so
    // that no carried row finds its id taken.
    std::vector<const OwnTable*> held;
    for (const OwnTable* table : ours) {
        Statement any = prepare(out, "SELECT 1 FROM " + identifier(table->name) + " LIMIT 1");
        if (!any || sqlite3_step(any.get()) != SQLITE_ROW) continue;
        const std::string aside = identifier("carry_held_" + std::to_string(held.size()));
        if (platform::Status s = into.exec(("CREATE TEMP TABLE " + aside + " AS SELECT * FROM " +
                                            identifier(table->name) + " ORDER BY rowid;" +
                                            "DELETE FROM " + identifier(table->name))
                                               .c_str());
            s.isError())
            return failed(s);
        held.push_back(table);
    }
    std::vector<SalvagedTable> carried;
    std::vector<std::string> fromLeaves;
    for (const OwnTable* table : ours) {
        const bool isListed =
            damaged && std::any_of(listed.begin(), listed.end(),
                                   [&](const std::string& t) { return sameName(t, table->name); });
        if (!isListed) continue;
        TableCopy copy(damaged, out, *table, limits);
        auto rows = copy.run();
        if (rows.isError()) return failed(rows.error());
        carried.push_back({table->name, rows.value()});
        if (copy.metDamage()) fromLeaves.push_back(table->name);
    }
    // Each table of ours with the shape its rows have in the damaged file: as its schema says,
    // or, when that cannot be read, as ours does.
    std::vector<TableShape> shapes;
    for (const OwnTable* table : ours) {
        const bool isListed =
            damaged && std::any_of(listed.begin(), listed.end(),
                                   [&](const std::string& t) { return sameName(t, table->name); });
        TableShape shape = isListed ? TableShape::of(damaged, table->name, table) : TableShape();
        if (shape.columns.empty()) shape = TableShape::of(out, table->name, table);
        if (!isListed) fromLeaves.push_back(table->name);
        shapes.push_back(std::move(shape));
    }
    if (!fromLeaves.empty()) {
        // Only what no readable schema accounts for is read from the leaf pages.
        const std::vector<bool> accounted = damaged && pages
                                                ? schemaTrees(damaged, *pages, fromLeaves, limits)
                                                : std::vector<bool>();
        auto stop = [&limits] { return limits.stopAsked(); };
        auto leaves = carryLeafRows(pages, out, shapes, fromLeaves, accounted, stop);
        if (leaves.isError()) return failed(leaves.error());
        readAny = readAny || leaves.value().pagesRead;
        for (const std::string& name : fromLeaves) {
            if (!leaves.value().pagesRead) break;
            auto found = std::find_if(carried.begin(), carried.end(),
                                      [&](const SalvagedTable& t) { return t.name == name; });
            if (found == carried.end()) found = carried.insert(carried.end(), {name, 0, 0});
            const auto rows = leaves.value().rows.find(name);
            const size_t n = rows == leaves.value().rows.end() ? 0 : rows->second;
            found->rows += n;
            found->fromLeaves += n;
        }
    }
    if (!readAny) {
        into.exec("ROLLBACK").ignore();
        return carried;
    }
    if (damaged) carrySequences(damaged, out, options.tables);
    for (size_t i = 0; i < held.size(); ++i) {
        const OwnTable& table = *held[i];
        const std::string aside = "temp." + identifier("carry_held_" + std::to_string(i));
        const std::string name = identifier(table.name);
        std::string columns, equal;
        for (const std::string& c : plainColumns(out, table.name)) {
            columns += (columns.empty() ? "" : ", ") + identifier(c);
            equal += (equal.empty() ? "" : " AND ") + ("c." + identifier(c)) + " IS " +
                     ("h." + identifier(c));
        }
        // A row that is a carried one once more (the same in every column, or by the table's
        // own rule) is not stored twice.
        std::string sql = "INSERT INTO " + name + " (" + columns + ") SELECT " + columns +
                          " FROM " + aside + " AS h WHERE NOT EXISTS (SELECT 1 FROM " + name +
                          " AS c WHERE " + equal + ")";
        if (!table.sameRow.empty())
            sql += " AND NOT EXISTS (SELECT 1 FROM " + name + " AS c WHERE " + table.sameRow + ")";
        sql += " ORDER BY h.rowid; DROP TABLE " + aside;
        if (platform::Status s = into.exec(sql.c_str()); s.isError()) return failed(s);
    }
    if (limits.stopAsked()) return failed(sqliteStatus(SQLITE_INTERRUPT));
    if (options.beforeCommit) {
        if (platform::Status s = options.beforeCommit(); s.isError()) return failed(s);
    }
    if (platform::Status s = into.exec("COMMIT"); s.isError()) return failed(s);
    return carried;
}

}  // namespace

platform::Result<std::vector<SalvagedTable>> salvageRows(
    const std::shared_ptr<const SqliteFileImage>& from, SqliteDb& into,
    const SalvageOptions& options) {
    if (!into.isOpen() || !from) return sqliteStatus(SQLITE_MISUSE);
    // SQLite's work on the file, bounded by its size: the bytes it reads (32 times the file's
    // size), and its steps (32 for each byte): a sound file is read with a small share of them,
    // however damaged.
    Limits limits;
    limits.stop = &options.stop;
    limits.stepBudget = 32 * from->size() + 1000000;
    SqliteImageVfs vfs(from, 32 * from->size() + (1 << 20), options.stop);
    limits.vfs = &vfs;
    // The file's pages as they show themselves laid out: a header whose page size or reserved
    // bytes they do not bear out is read as saying theirs.
    const std::optional<SqliteLeafPages> pages =
        SqliteLeafPages::read(from->size(), from->source());
    if (pages) noteLayout(pages->layout());
    if (pages && !pages->layout().fromHeader && pages->layout().headerPageSize != 0)
        vfs.setHeader(headerSaying(*from, pages->layout()));
    Connection damaged;
    std::vector<std::string> tables;
    const platform::Status opened = openDamaged(vfs, limits, damaged, tables);
    // A list of tables cut short by damage still serves for the tables it gave.
    sqlite3* readable = opened.isOk() || !tables.empty() ? damaged.db : nullptr;
    // Not a database by its header: when the pages behind it are a database's, they are read
    // with a new header.
    if (!readable && (opened.code() & 0xff) == SQLITE_NOTADB) {
        damaged.close();
        tables.clear();
        if (pages) {
            const SqliteFileLayout& layout = pages->layout();
            vfs.setHeader(newHeader(layout.pageSize, layout.pageSize - layout.usableSize));
            if (openDamaged(vfs, limits, damaged, tables).isOk() || !tables.empty())
                readable = damaged.db;
        }
    }
    if (limits.stopAsked()) return sqliteStatus(SQLITE_INTERRUPT);
    bool readAny = false;
    auto carried = copyTables(readable, tables, pages, into, options, limits, readAny);
    damaged.close();
    if (carried.isOk() && !readAny) return opened.isError() ? opened : sqliteStatus(SQLITE_NOTADB);
    return carried;
}

platform::Result<std::vector<SalvagedTable>> salvageRows(const std::string& path, SqliteDb& into,
                                                         const SalvageOptions& options) {
    auto image = SqliteFileImage::open(path);
    if (image.isError()) return sqliteStatus(SQLITE_CANTOPEN);
    return salvageRows(image.value(), into, options);
}
