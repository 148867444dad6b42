#include "core/store/SqliteSalvage.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "core/store/SqliteLeafCarry.h"
#include "core/store/SqliteRawStatement.h"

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

struct Column {
    std::string name;
    std::string type;
    int primaryKey = 0;
};

std::vector<Column> columnsOf(sqlite3* db, const std::string& table) {
    std::vector<Column> out;
    Statement info = prepare(db, "PRAGMA table_info(" + identifier(table) + ")");
    if (!info) return out;
    while (sqlite3_step(info.get()) == SQLITE_ROW)
        out.push_back(
            {textOf(info.get(), 1), textOf(info.get(), 2), sqlite3_column_int(info.get(), 5)});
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

// Copies one table's rows from the damaged connection into the other.
class TableCopy {
  public:
    TableCopy(sqlite3* from, sqlite3* into, std::string table)
        : from_(from), into_(into), table_(std::move(table)) {}

    // The rows written, or the failure of a write.
    platform::Result<size_t> run() {
        metDamage_ = true;  // until the read is under way
        const std::vector<Column> theirs = columnsOf(from_, table_);
        const std::vector<Column> ours = columnsOf(into_, table_);
        std::string columns;
        for (const Column& c : ours) {
            for (const Column& t : theirs) {
                if (!sameName(c.name, t.name)) continue;
                columns += (columns.empty() ? "" : ", ") + identifier(c.name);
                if (sameName(c.name, rowIdColumn(ours))) idInColumns_ = true;
                ++width_;
                break;
            }
        }
        if (width_ == 0) return size_t{0};
        // The row ids are kept: in the row id column when the damaged table has none of that
        // name, else in the table's own row id (unless the table has none).
        std::string idTarget;
        if (!idInColumns_)
            idTarget = !rowIdColumn(ours).empty() ? rowIdColumn(ours)
                       : hasRowIds(into_, table_) ? "rowid"
                                                  : "";
        read_ = prepare(from_, "SELECT rowid, " + columns + " FROM " + identifier(table_) +
                                   " WHERE rowid >= ?1 ORDER BY rowid");
        byRowId_ = read_ != nullptr;
        if (!byRowId_) {
            // A table without row ids is read in its own order, up to the first failure.
            read_ = prepare(from_, "SELECT " + columns + " FROM " + identifier(table_));
            idTarget.clear();
        }
        if (!read_) return size_t{0};
        metDamage_ = false;
        idWritten_ = !idTarget.empty();
        std::string targets = idWritten_ ? identifier(idTarget) + ", " + columns : columns;
        std::string values = "?";
        for (size_t i = 1; i < width_ + (idWritten_ ? 1 : 0); ++i) values += ", ?";
        write_ = prepare(into_, "INSERT OR IGNORE INTO " + identifier(table_) + " (" + targets +
                                    ") VALUES (" + values + ")");
        if (!write_) {
            const int rc = sqlite3_extended_errcode(into_);
            return sqliteStatus(rc == SQLITE_OK ? SQLITE_ERROR : rc);
        }
        return byRowId_ ? copyByRowId() : copyInOrder();
    }

    // Whether a read failed (a damaged page, or the table could not be read at all): rows may be
    // left that only its leaf pages give.
    bool metDamage() const { return metDamage_; }

  private:
    sqlite3_stmt* read() const { return read_.get(); }

    platform::Result<size_t> copyByRowId() {
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        // The smallest row id not read yet (row ids of this store's tables start at 1).
        int64_t next = 1;
        for (;;) {
            sqlite3_reset(read());
            sqlite3_bind_int64(read(), 1, next);
            int rc;
            while ((rc = sqlite3_step(read())) == SQLITE_ROW) {
                const int64_t id = sqlite3_column_int64(read(), 0);
                if (id < next) continue;  // out of order: a damaged page read as rows
                if (platform::Status s = writeRow(); s.isError()) return s;
                if (id == kMax) return copied_;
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
    // well again; none when nothing after the damage reads. (A read from an id inside a damaged
    // page's range fails; from the first id past it, it goes to the next page.) The ids just past
    // `from` are tried one by one, so that a readable page between two damaged ones is found
    // however few rows it holds; beyond them, in growing strides, narrowed down once one reads.
    std::optional<int64_t> pastDamage(int64_t from) {
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        constexpr int64_t kOneByOne = 1024;
        for (int64_t step = 1; step <= kOneByOne; ++step) {
            if (step > kMax - from) return std::nullopt;
            if (readsFrom(from + step)) return from + step;
        }
        const int64_t base = from + kOneByOne;
        int64_t bad = base, good = 0;
        for (int64_t stride = 1;; stride *= 2) {
            if (stride > kMax - base) return std::nullopt;
            if (readsFrom(base + stride)) {
                good = base + stride;
                break;
            }
            bad = base + stride;
            if (stride > kMax / 2) return std::nullopt;
        }
        while (good - bad > 1) {
            const int64_t middle = bad + (good - bad) / 2;
            (readsFrom(middle) ? good : bad) = middle;
        }
        return good;
    }

    platform::Status writeRow() {
        sqlite3_stmt* w = write_.get();
        const int first = byRowId_ ? 1 : 0;  // the first copied column of the read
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
    std::string table_;
    size_t width_ = 0;          // columns copied
    bool idInColumns_ = false;  // the row id column is one of them
    bool byRowId_ = false;
    bool idWritten_ = false;  // the read row id is written first
    Statement read_{nullptr, sqlite3_finalize};
    Statement write_{nullptr, sqlite3_finalize};
    size_t copied_ = 0;
    bool metDamage_ = false;
};

// Keeps each table's next id above the ids the damaged file handed out, so that a row stored
// later never takes the id of a row that was lost.
void carrySequences(sqlite3* from, sqlite3* into) {
    Statement read = prepare(from, "SELECT name, seq FROM sqlite_sequence");
    Statement write =
        prepare(into, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    Statement add = prepare(into,
                            "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS"
                            " (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    if (!read || !write || !add) return;
    while (sqlite3_step(read.get()) == SQLITE_ROW) {
        const std::string name = textOf(read.get(), 0);
        const int64_t seq = sqlite3_column_int64(read.get(), 1);
        // A value far beyond any id in use is the damage speaking.
        if (seq <= 0 || seq > std::numeric_limits<int64_t>::max() / 2) continue;
        for (sqlite3_stmt* s : {add.get(), write.get()}) {
            sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, seq);
            (void)sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() {
        if (db) sqlite3_close(db);
    }
};

struct Table {
    std::string name, sql;
};

// Opens the damaged file read-only and lists its tables.
platform::Status openDamaged(const std::string& path, Connection& damaged,
                             std::vector<Table>& tables) {
    int rc = sqlite3_open_v2(path.c_str(), &damaged.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return sqliteStatus(rc);
    // Reads what lies within the file when it is shorter than its header says, rather than
    // refusing the whole file.
    (void)sqlite3_exec(damaged.db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    Statement list = prepare(damaged.db,
                             "SELECT name, sql FROM sqlite_master WHERE type = 'table'"
                             " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!list) return sqliteStatus(sqlite3_extended_errcode(damaged.db));
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW)
        tables.push_back({textOf(list.get(), 0), textOf(list.get(), 1)});
    return sqliteStatus(rc);
}

// The file's header (its first 100 bytes) as SQLite writes it for a file of that page size in
// UTF-8 without a write-ahead journal. The size in pages and the free pages are left unsaid:
// SQLite then takes the size from the file, and free pages are never read.
std::string newHeader(uint32_t pageSize) {
    std::string h(100, '\0');
    const char magic[] = "SQLite format 3";
    std::copy(magic, magic + sizeof magic, h.begin());
    const uint32_t encoded = pageSize == 65536 ? 1 : pageSize;
    h[16] = char(encoded >> 8);
    h[17] = char(encoded & 0xff);
    h[18] = h[19] = 1;  // rollback journal
    h[21] = 64;         // payload fractions, fixed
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

// For a file whose header is damaged but whose pages are not: the page size its pages show (the
// first page's table of tables starts at byte 100, the second page with a page kind), or 0.
uint32_t pageSizeOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!in || ec) return 0;
    auto byteAt = [&](uintmax_t at) {
        char c = 0;
        in.seekg(std::streamoff(at));
        in.read(&c, 1);
        return in ? uint8_t(c) : uint8_t(0xff);
    };
    auto isPageKind = [](uint8_t k) { return k == 2 || k == 5 || k == 10 || k == 13; };
    const uint8_t first = byteAt(100);
    if (first != 5 && first != 13) return 0;
    for (uint32_t p : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        if (size >= 2 * uintmax_t(p) && size % p == 0 && isPageKind(byteAt(p))) return p;
    }
    return 0;
}

// A copy of the file beside it with a new header; its path, or nothing.
std::string copyWithNewHeader(const std::string& path, uint32_t pageSize) {
    const std::string copy = path + ".header";
    std::error_code ec;
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return {};
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    const std::string header = newHeader(pageSize);
    file.write(header.data(), std::streamsize(header.size()));
    if (!file.flush()) {
        std::filesystem::remove(copy, ec);
        return {};
    }
    return copy;
}

// The tables of `db` that are not SQLite's own.
std::vector<std::string> tablesOf(sqlite3* db) {
    std::vector<std::string> out;
    Statement list = prepare(db,
                             "SELECT name FROM sqlite_master WHERE type = 'table'"
                             " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (list && sqlite3_step(list.get()) == SQLITE_ROW) out.push_back(textOf(list.get(), 0));
    return out;
}

// Carries the rows of the damaged file at `from` into `into`, in one transaction: the tables
// `damaged` (its open connection, or nullptr when it cannot be read as a database) lists, through
// their B-trees; then, from the file's leaf pages, the rows of each table of `into` that the
// damaged file's schema does not list and of each whose B-tree read met damage. `readAny` tells
// whether the file showed anything of a database.
platform::Result<std::vector<SalvagedTable>> copyTables(sqlite3* damaged,
                                                        const std::vector<Table>& tables,
                                                        const std::string& from, SqliteDb& into,
                                                        bool& readAny) {
    sqlite3* out = into.handle();
    readAny = damaged != nullptr;
    if (platform::Status s = into.exec("BEGIN"); s.isError()) return s;
    auto failed = [&](const platform::Status& s) {
        into.exec("ROLLBACK").ignore();
        return s;
    };
    // Rows `into` holds already were stored after the damage (while an earlier carry failed):
    // they are set aside and stored again after the carried rows, with new ids, so that no
    // carried row finds its id taken.
    std::vector<std::string> held;
    for (const std::string& name : tablesOf(out)) {
        Statement any = prepare(out, "SELECT 1 FROM " + identifier(name) + " LIMIT 1");
        if (!any || sqlite3_step(any.get()) != SQLITE_ROW) continue;
        const std::string aside = identifier("carry_held_" + std::to_string(held.size()));
        if (platform::Status s =
                into.exec(("CREATE TEMP TABLE " + aside + " AS SELECT * FROM " + identifier(name) +
                           " ORDER BY rowid;" + "DELETE FROM " + identifier(name))
                              .c_str());
            s.isError())
            return failed(s);
        held.push_back(name);
    }
    std::vector<SalvagedTable> carried;
    std::vector<std::string> fromLeaves;
    for (const Table& table : damaged ? tables : std::vector<Table>()) {
        if (columnsOf(out, table.name).empty() &&
            sqlite3_exec(out, table.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        TableCopy copy(damaged, out, table.name);
        auto rows = copy.run();
        if (rows.isError()) return failed(rows.error());
        carried.push_back({table.name, rows.value()});
        if (copy.metDamage()) fromLeaves.push_back(table.name);
    }
    // Each table of ours with the shape its rows have in the damaged file: as its schema says,
    // or, when that cannot be read, as ours does.
    std::vector<TableShape> shapes;
    for (const std::string& name : tablesOf(out)) {
        const bool listed =
            damaged && std::any_of(tables.begin(), tables.end(),
                                   [&](const Table& t) { return sameName(t.name, name); });
        TableShape shape = listed ? TableShape::of(damaged, name) : TableShape();
        if (shape.columns.empty()) shape = TableShape::of(out, name);
        if (!listed) fromLeaves.push_back(name);
        shapes.push_back(std::move(shape));
    }
    if (!fromLeaves.empty()) {
        auto leaves = carryLeafRows(from, out, shapes, fromLeaves);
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
    if (damaged) carrySequences(damaged, out);
    for (size_t i = 0; i < held.size(); ++i) {
        const std::string aside = "temp." + identifier("carry_held_" + std::to_string(i));
        std::string columns;
        const std::vector<Column> all = columnsOf(out, held[i]);
        const std::string rowId = rowIdColumn(all);
        for (const Column& c : all) {
            if (sameName(c.name, rowId)) continue;
            columns += (columns.empty() ? "" : ", ") + identifier(c.name);
        }
        if (platform::Status s =
                into.exec(("INSERT INTO " + identifier(held[i]) + " (" + columns + ") SELECT " +
                           columns + " FROM " + aside + " ORDER BY rowid; DROP TABLE " + aside)
                              .c_str());
            s.isError())
            return failed(s);
    }
    if (platform::Status s = into.exec("COMMIT"); s.isError()) return failed(s);
    return carried;
}

}  // namespace

platform::Result<std::vector<SalvagedTable>> salvageRows(const std::string& from, SqliteDb& into) {
    if (!into.isOpen()) return sqliteStatus(SQLITE_MISUSE);
    Connection damaged;
    std::vector<Table> tables;
    const platform::Status opened = openDamaged(from, damaged, tables);
    // A list of tables cut short by damage still serves for the tables it gave.
    sqlite3* readable = opened.isOk() || !tables.empty() ? damaged.db : nullptr;
    // Not a database by its header: when the pages behind it are a database's, they are read
    // through a copy with a new header.
    Connection repaired;
    std::string copy;
    if (!readable && (opened.code() & 0xff) == SQLITE_NOTADB) {
        const uint32_t pageSize = pageSizeOf(from);
        copy = pageSize ? copyWithNewHeader(from, pageSize) : std::string();
        tables.clear();
        if (!copy.empty() && (openDamaged(copy, repaired, tables).isOk() || !tables.empty()))
            readable = repaired.db;
    }
    bool readAny = false;
    auto carried = copyTables(readable, tables, from, into, readAny);
    if (repaired.db) {
        sqlite3_close(repaired.db);
        repaired.db = nullptr;
    }
    if (!copy.empty()) {
        std::error_code ec;
        std::filesystem::remove(copy, ec);
    }
    if (carried.isOk() && !readAny) return opened.isError() ? opened : sqliteStatus(SQLITE_NOTADB);
    return carried;
}
