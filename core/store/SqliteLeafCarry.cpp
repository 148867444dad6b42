/*
 * Recognises a table's rows by their shape alone, so that they can be picked off leaf pages no
 * usable tree leads to. TableShape::of builds a shape from a connection's column list and the
 * forms given for the table, and fits tests one record against it. carryLeafRows goes over each
 * page's rows twice: first to attribute them and judge the page as a whole, then to hand the
 * wanted ones to the sink. A shape's index in `shapes` ties the steps together: `wanted` and the
 * sink use the same numbering.
 */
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

// Only `type` is put in upper case, so `part` must be given in upper case: "varchar(20)" contains
// "CHAR".
bool contains(const std::string& type, const char* part) {
    std::string upper = type;
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    return upper.find(part) != std::string::npos;
}

// The decimal text of an integer: an optional minus and 1 to 24 digits.
bool isDecimal(const std::string& text) {
    // For "-12" this is 2, and the search below starts at index 1, past the minus. A lone "-"
    // leaves 0 digits and is refused.
    const size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    return digits >= 1 && digits <= 24 &&
           text.find_first_not_of("0123456789", text.size() - digits) == std::string::npos;
}

// A column of our own holds the values of its form; another of text affinity holds NULL, text
// or a blob; any other holds anything.
bool holds(const TableShape::Column& column, const SqliteValue& v) {
    using Kind = SqliteValue::Kind;
    // Asked before the form: the record stores NULL for this column whatever its form says, the id
    // itself being the cell's row id.
    if (column.rowIdAlias) return v.kind == Kind::Null;
    if (column.form) return column.form->holds(v);
    // INT is looked for first, as in SQLite's affinity rules: a type such as "CHARINT" has integer
    // affinity, though it contains CHAR.
    const bool text = !contains(column.type, "INT") &&
                      (contains(column.type, "CHAR") || contains(column.type, "CLOB") ||
                       contains(column.type, "TEXT"));
    if (text) return v.kind == Kind::Null || v.kind == Kind::Text || v.kind == Kind::Blob;
    return true;
}

}  // namespace

// The text alternatives add up: one that matches is enough. A form with nothing set holds no value
// at all.
bool ColumnForm::holds(const SqliteValue& v) const {
    using Kind = SqliteValue::Kind;
    switch (v.kind) {
        case Kind::Null:
            return null;
        case Kind::Text:
            if (anyText) return true;
            // `emptyText` alone decides here; an empty entry in `texts` is not consulted.
            if (v.bytes.empty()) return emptyText;
            if (decimalText && isDecimal(v.bytes)) return true;
            return std::find(texts.begin(), texts.end(), v.bytes) != texts.end();
        case Kind::Integer:
            // The range applies even when `integers` lists values: a listed integer outside min to
            // max is refused.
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
        // Column 5 of table_info is the column's place in the primary key, 0 when it is not part
        // of it. In PRIMARY KEY (a, b) an INTEGER `a` is marked here too, and unmarked after the
        // loop, as its values are stored in the record.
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
                // fits refuses every record for a shape without columns, so the shape can keep its
                // index in the caller's list.
                shape.columns.clear();
                break;
            }
        }
    }
    return shape;
}

bool TableShape::fits(int64_t rowId, const std::vector<SqliteValue>& values) const {
    // Without the test for no columns, an empty record would fit a table that was not found.
    if (values.size() != columns.size() || columns.empty()) return false;
    if (rowId < 1 || rowId > maxRowId) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!holds(columns[i], values[i])) return false;
    return true;
}

platform::Result<LeafCarried> carryLeafRows(const SqliteLeafPages& pages,
                                            const std::vector<TableShape>& shapes,
                                            const std::vector<bool>& wanted,
                                            const std::vector<bool>& accounted, uint32_t first,
                                            uint32_t last, const std::function<bool()>& stop,
                                            const LeafRowSink& sink) {
    LeafCarried carried;
    const SqliteFileLayout& layout = pages.layout();
    last = std::min(last, layout.pageCount);
    // Page 1 is left out: it is the root of the schema table. `n != 0` ends the loop should `n`
    // wrap round after the highest 32-bit page number.
    for (uint32_t n = std::max<uint32_t>(first, 2); n <= last && n != 0; ++n) {
        if (stop && stop()) return sqliteStatus(SQLITE_INTERRUPT);
        // A page past the end of `accounted` counts as not accounted for.
        if (layout.freePages.count(n) || (n < accounted.size() && accounted[n])) continue;
        const std::vector<SqliteLeafRow> rows = pages.rowsOf(n);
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
                // Noted before the page is judged, since a page of sqlite_sequence rows may well
                // be passed over below. The highest value wins: 7 and then 5 leaves 7.
                int64_t& seq = carried.sequences[v[0].bytes];
                seq = std::max(seq, v[1].integer);
            }
            int count = 0;
            for (size_t t = 0; t < shapes.size(); ++t) {
                if (!shapes[t].fits(rows[r].rowId, v)) continue;
                fitting[r] = t;
                ++count;
            }
            if (count != 1) {
                // With two fits, `fitting[r]` holds the later shape, so it is set back to none.
                fitting[r] = shapes.size();
                continue;
            }
            // Comparing with the last attributed row is enough: one change of table rules the page
            // out for good.
            if (table != shapes.size() && table != fitting[r]) oneTable = false;
            table = fitting[r];
            // More than half must fit: 3 rows of 5 pass (6 > 5), 2 of 4 do not. A page that gave
            // no rows drops out here too (0 <= 0).
            ++fit;
        }
        // A leaf page holds the rows of one table: a page whose rows fit two of ours, or most of
        // whose rows fit none, is another table's, whatever some of its rows look like.
        if (!oneTable || 2 * fit <= rows.size()) continue;
        // A second pass, because a later row can still rule the page out and the sink must not
        // have been given its earlier rows by then.
        for (size_t r = 0; r < rows.size(); ++r) {
            const size_t t = fitting[r];
            // Tables not wanted still took part in the attribution, so their rows are not mistaken
            // for a wanted table's.
            if (t == shapes.size() || t >= wanted.size() || !wanted[t]) continue;
            auto written = sink(t, rows[r].rowId, rows[r].values);
            // The counts so far are lost with the error, while rows already handed over stay with
            // the sink; undoing them is up to the caller.
            if (written.isError()) return written.error();
            if (written.value()) ++carried.rows[shapes[t].table];
        }
    }
    return carried;
}
