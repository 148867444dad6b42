#include "core/store/SqliteLeafCarry.h"

#include <strings.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "core/store/SqliteDb.h"
#include "core/store/SqliteRawStatement.h"

namespace {

using sqlite_raw::identifier;
using sqlite_raw::prepare;
using sqlite_raw::rowUnfit;
using sqlite_raw::Statement;

bool contains(const std::string& type, const char* part) {
    std::string upper = type;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

// The decimal text of an integer: an optional minus and 1 to 24 digits.
bool isDecimal(const std::string& text) {
    const size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    return digits >= 1 && digits <= 24 &&
           text.find_first_not_of("0123456789", text.size() - digits) == std::string::npos;
}

// A column of our own holds the values of its form; another of text affinity holds NULL, text
// or a blob; any other holds anything.
bool holds(const TableShape::Column& column, const SqliteValue& v) {
    using Kind = SqliteValue::Kind;
    if (column.rowIdAlias) return v.kind == Kind::Null;
    if (column.form) return column.form->holds(v);
    const bool text = !contains(column.type, "INT") &&
                      (contains(column.type, "CHAR") || contains(column.type, "CLOB") ||
                       contains(column.type, "TEXT"));
    if (text) return v.kind == Kind::Null || v.kind == Kind::Text || v.kind == Kind::Blob;
    return true;
}

void bind(sqlite3_stmt* s, int at, const SqliteValue& v) {
    switch (v.kind) {
        case SqliteValue::Kind::Null:
            sqlite3_bind_null(s, at);
            break;
        case SqliteValue::Kind::Integer:
            sqlite3_bind_int64(s, at, v.integer);
            break;
        case SqliteValue::Kind::Real:
            sqlite3_bind_double(s, at, v.real);
            break;
        case SqliteValue::Kind::Text:
            sqlite3_bind_text(s, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case SqliteValue::Kind::Blob:
            sqlite3_bind_blob(s, at, v.bytes.data(), int(v.bytes.size()), SQLITE_TRANSIENT);
            break;
    }
}

// The writer of one table's rows: the columns of the record that `into` has, by name, and the
// row id.
struct TableWriter {
    Statement insert{nullptr, sqlite3_finalize};
    std::vector<size_t> fromColumns;  // the record's columns written, in order
};

std::optional<TableWriter> writerFor(sqlite3* into, const TableShape& shape) {
    const TableShape ours = TableShape::of(into, shape.table);
    TableWriter w;
    std::string names = "rowid", values = "?";
    for (size_t i = 0; i < shape.columns.size(); ++i) {
        if (shape.columns[i].rowIdAlias) continue;
        for (const TableShape::Column& c : ours.columns) {
            if (strcasecmp(c.name.c_str(), shape.columns[i].name.c_str()) != 0) continue;
            names += ", " + identifier(c.name);
            values += ", ?";
            w.fromColumns.push_back(i);
            break;
        }
    }
    if (ours.columns.empty()) return std::nullopt;
    w.insert = prepare(into, "INSERT OR IGNORE INTO " + identifier(shape.table) + " (" + names +
                                 ") VALUES (" + values + ")");
    if (!w.insert) return std::nullopt;
    return w;
}

}  // namespace

bool ColumnForm::holds(const SqliteValue& v) const {
    using Kind = SqliteValue::Kind;
    switch (v.kind) {
        case Kind::Null:
            return null;
        case Kind::Text:
            if (anyText) return true;
            if (v.bytes.empty()) return emptyText;
            if (decimalText && isDecimal(v.bytes)) return true;
            return std::find(texts.begin(), texts.end(), v.bytes) != texts.end();
        case Kind::Integer:
            if (!integer || v.integer < min || v.integer > max) return false;
            return integers.empty() ||
                   std::find(integers.begin(), integers.end(), v.integer) != integers.end();
        case Kind::Real:
        case Kind::Blob:
            return false;
    }
    return false;
}

TableShape TableShape::of(sqlite3* db, const std::string& table, const OwnTable* own) {
    TableShape shape{table, {}, own ? own->maxRowId : std::numeric_limits<int64_t>::max()};
    Statement info = prepare(db, "PRAGMA table_info(" + identifier(table) + ")");
    if (!info) return shape;
    int keys = 0;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(info.get(), 1);
        const unsigned char* type = sqlite3_column_text(info.get(), 2);
        Column c{name ? reinterpret_cast<const char*>(name) : "",
                 type ? reinterpret_cast<const char*>(type) : "", false, std::nullopt};
        if (own) {
            for (const ColumnForm& f : own->forms)
                if (strcasecmp(f.column.c_str(), c.name.c_str()) == 0) c.form = f;
        }
        if (sqlite3_column_int(info.get(), 5) != 0) {
            ++keys;
            c.rowIdAlias = strcasecmp(c.type.c_str(), "INTEGER") == 0;
        }
        shape.columns.push_back(std::move(c));
    }
    // Only a table's one INTEGER PRIMARY KEY is its row id.
    if (keys != 1)
        for (Column& c : shape.columns) c.rowIdAlias = false;
    // A table without a column the app always writes holds none of its rows.
    if (own) {
        for (const ColumnForm& f : own->forms) {
            const bool has = std::any_of(
                shape.columns.begin(), shape.columns.end(),
                [&](const Column& c) { return strcasecmp(f.column.c_str(), c.name.c_str()) == 0; });
            if (!has) {
                shape.columns.clear();
                break;
            }
        }
    }
    return shape;
}

bool TableShape::fits(int64_t rowId, const std::vector<SqliteValue>& values) const {
    if (values.size() != columns.size() || columns.empty()) return false;
    if (rowId < 1 || rowId > maxRowId) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!holds(columns[i], values[i])) return false;
    return true;
}

platform::Result<LeafCarried> carryLeafRows(const std::optional<SqliteLeafPages>& pages,
                                            sqlite3* into, const std::vector<TableShape>& shapes,
                                            const std::vector<std::string>& wanted,
                                            const std::vector<bool>& accounted,
                                            const std::function<bool()>& stop) {
    LeafCarried carried;
    if (!pages) return carried;
    carried.pagesRead = true;
    std::vector<std::optional<TableWriter>> writers(shapes.size());
    for (size_t t = 0; t < shapes.size(); ++t) {
        if (std::find(wanted.begin(), wanted.end(), shapes[t].table) != wanted.end())
            writers[t] = writerFor(into, shapes[t]);
    }
    // The highest id each table had handed out, by its sqlite_sequence rows.
    std::map<std::string, int64_t> sequences;
    const SqliteFileLayout& layout = pages->layout();
    for (uint32_t n = 2; n <= layout.pageCount; ++n) {
        if (stop && stop()) return sqliteStatus(SQLITE_INTERRUPT);
        if (layout.freePages.count(n) || (n < accounted.size() && accounted[n])) continue;
        const std::vector<SqliteLeafRow> rows = pages->rowsOf(n);
        // The one table of ours each row fits (shapes.size(): none, or more than one).
        std::vector<size_t> fitting(rows.size(), shapes.size());
        size_t table = shapes.size(), fit = 0;
        bool oneTable = true;
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto& v = rows[r].values;
            // (Of our tables only: a file may hold millions of rows of that shape.)
            if (v.size() == 2 && v[0].kind == SqliteValue::Kind::Text &&
                v[1].kind == SqliteValue::Kind::Integer && v[1].integer > 0 &&
                std::any_of(shapes.begin(), shapes.end(),
                            [&](const TableShape& s) { return s.table == v[0].bytes; })) {
                int64_t& seq = sequences[v[0].bytes];
                seq = std::max(seq, v[1].integer);
            }
            int count = 0;
            for (size_t t = 0; t < shapes.size(); ++t) {
                if (!shapes[t].fits(rows[r].rowId, v)) continue;
                fitting[r] = t;
                ++count;
            }
            if (count != 1) {
                fitting[r] = shapes.size();
                continue;
            }
            if (table != shapes.size() && table != fitting[r]) oneTable = false;
            table = fitting[r];
            ++fit;
        }
        // A leaf page holds the rows of one table: a page whose rows fit two of ours, or most of
        // whose rows fit none, is another table's, whatever some of its rows look like.
        if (!oneTable || 2 * fit <= rows.size()) continue;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (fitting[r] == shapes.size() || !writers[fitting[r]]) continue;
            const auto& v = rows[r].values;
            TableWriter& w = *writers[fitting[r]];
            sqlite3_stmt* s = w.insert.get();
            sqlite3_bind_int64(s, 1, rows[r].rowId);
            for (size_t i = 0; i < w.fromColumns.size(); ++i)
                bind(s, int(i) + 2, v[w.fromColumns[i]]);
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc == SQLITE_DONE) {
                carried.rows[shapes[fitting[r]].table] += size_t(sqlite3_changes(into));
            } else if (!rowUnfit(rc)) {
                return sqliteStatus(rc);
            }
        }
    }
    Statement raise =
        prepare(into, "UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2");
    Statement add = prepare(into,
                            "INSERT INTO sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE NOT EXISTS"
                            " (SELECT 1 FROM sqlite_sequence WHERE name = ?1)");
    for (const auto& entry : sequences) {
        const std::string& name = entry.first;
        const int64_t seq = entry.second;
        const auto own = std::find_if(shapes.begin(), shapes.end(),
                                      [&](const TableShape& s) { return s.table == name; });
        // A value far beyond the ids the table's records hold is the damage speaking.
        if (own == shapes.end() || !raise || !add || seq > own->maxRowId / 2) continue;
        for (sqlite3_stmt* s : {add.get(), raise.get()}) {
            sqlite3_bind_text(s, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, seq);
            (void)sqlite3_step(s);
            sqlite3_reset(s);
        }
    }
    return carried;
}
