#include "core/store/SqliteCarriedRows.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/store/SqliteDb.h"

namespace {

using sqlite_raw::identifier;
using sqlite_raw::prepare;
using sqlite_raw::rowUnfit;

bool sameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool equal(const SqliteValue& a, const SqliteValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case SqliteValue::Kind::Null:
            return true;
        case SqliteValue::Kind::Integer:
            return a.integer == b.integer;
        case SqliteValue::Kind::Real:
            return a.real == b.real || (a.real != a.real && b.real != b.real);
        case SqliteValue::Kind::Text:
        case SqliteValue::Kind::Blob:
            return a.bytes == b.bytes;
    }
    return false;
}

platform::Status failureOf(sqlite3* db, int rc) {
    const int code = rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE
                         ? sqlite3_extended_errcode(db)
                         : rc;
    return sqliteStatus(code == SQLITE_OK ? SQLITE_ERROR : code);
}

}  // namespace

void bindCarriedValue(sqlite3_stmt* s, int at, const SqliteValue& v) {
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

SqliteValue carriedValueOf(sqlite3_stmt* s, int column) {
    SqliteValue v;
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER:
            v.kind = SqliteValue::Kind::Integer;
            v.integer = sqlite3_column_int64(s, column);
            break;
        case SQLITE_FLOAT:
            v.kind = SqliteValue::Kind::Real;
            v.real = sqlite3_column_double(s, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = sqlite3_column_type(s, column) == SQLITE_TEXT;
            const void* bytes = text ? static_cast<const void*>(sqlite3_column_text(s, column))
                                     : sqlite3_column_blob(s, column);
            v.kind = text ? SqliteValue::Kind::Text : SqliteValue::Kind::Blob;
            if (bytes)
                v.bytes.assign(static_cast<const char*>(bytes),
                               size_t(sqlite3_column_bytes(s, column)));
            break;
        }
        default:
            break;
    }
    return v;
}

CarriedRows::CarriedRows(sqlite3* into, const OwnTable& table, int64_t reservedUpTo)
    : into_(into), table_(&table), reservedUpTo_(reservedUpTo) {}

bool CarriedRows::covered(int64_t id) const {
    return coveredThrough(id).has_value();
}

std::optional<int64_t> CarriedRows::coveredThrough(int64_t id) const {
    auto it = covered_.upper_bound(id);
    if (it == covered_.begin()) return std::nullopt;
    --it;
    if (it->second < id) return std::nullopt;
    return it->second;
}

void CarriedRows::cover(int64_t first, int64_t last) {
    if (last < first) return;
    // The ranges that touch [first, last] (overlap it or lie next to it) are merged into one.
    auto it = covered_.upper_bound(first);
    if (it != covered_.begin()) {
        auto before = std::prev(it);
        if (before->second >= first || (first > INT64_MIN && before->second == first - 1))
            it = before;
    }
    int64_t from = first, to = last;
    while (it != covered_.end() &&
           (it->first <= last || (last < INT64_MAX && it->first == last + 1))) {
        if (it->first <= first && it->second >= last) return;  // covered already
        from = std::min(from, it->first);
        to = std::max(to, it->second);
        it = covered_.erase(it);
    }
    covered_.emplace(from, to);
    grown_.push_back(from);
}

std::vector<std::pair<int64_t, int64_t>> CarriedRows::takeGrown() {
    std::vector<std::pair<int64_t, int64_t>> out;
    std::sort(grown_.begin(), grown_.end());
    grown_.erase(std::unique(grown_.begin(), grown_.end()), grown_.end());
    for (int64_t id : grown_) {
        // A range that grew may have been merged into a later one since: the range holding it.
        auto it = covered_.upper_bound(id);
        if (it == covered_.begin()) continue;
        --it;
        if (it->second < id) continue;
        if (out.empty() || out.back().first != it->first) out.emplace_back(it->first, it->second);
    }
    grown_.clear();
    return out;
}

platform::Result<size_t> CarriedRows::columns(const std::vector<std::string>& names) {
    for (size_t i = 0; i < ways_.size(); ++i)
        if (ways_[i].names == names) return i;
    Way w;
    w.names = names;
    const std::string table = identifier(table_->name);
    std::string list, marks, equalAll;
    for (size_t i = 0; i < names.size(); ++i) {
        list += (i ? ", " : "") + identifier(names[i]);
        marks += i ? ", ?" : "?";
        equalAll += " AND " + identifier(names[i]) + " IS ?" + std::to_string(i + 2);
    }
    w.keepId = prepare(into_, "INSERT OR IGNORE INTO " + table + " (rowid" +
                                  (names.empty() ? "" : ", " + list) + ") VALUES (?" +
                                  (names.empty() ? "" : ", " + marks) + ")");
    w.newId =
        names.empty()
            ? prepare(into_, "INSERT INTO " + table + " DEFAULT VALUES")
            : prepare(into_, "INSERT INTO " + table + " (" + list + ") VALUES (" + marks + ")");
    w.byId = prepare(into_, "SELECT " + (names.empty() ? std::string("1") : list) + " FROM " +
                                table + " WHERE rowid = ?1");
    w.laterEqual =
        prepare(into_, "SELECT 1 FROM " + table + " WHERE rowid > ?1" + equalAll + " LIMIT 1");
    if (!w.keepId || !w.newId || !w.byId || !w.laterEqual) return failureOf(into_, SQLITE_OK);
    // The table's own rule, when it has one and every column it compares is written here.
    auto at = [&](const std::string& column) -> std::optional<size_t> {
        for (size_t i = 0; i < names.size(); ++i)
            if (sameName(names[i], column)) return i;
        return std::nullopt;
    };
    // The table's identity, when every column of it is written here.
    for (const std::string& c : table_->identity) {
        const auto i = at(c);
        if (!i) {
            w.identity.clear();
            break;
        }
        w.identity.push_back(*i);
    }
    if (!table_->sameWhen.empty() && at(table_->sameWhen)) {
        std::string sql = "SELECT 1 FROM " + table + " WHERE rowid > ?1 AND " +
                          identifier(table_->sameWhen) + " = ?2";
        bool whole = true;
        for (const std::string& c : table_->sameColumns) {
            const auto i = at(c);
            if (!i) {
                whole = false;
                break;
            }
            w.sameValues.push_back(*i);
            sql += " AND " + identifier(c) + " IS ?" + std::to_string(w.sameValues.size() + 2);
        }
        if (whole) {
            w.laterSame = prepare(into_, sql + " LIMIT 1");
            if (!w.laterSame) return failureOf(into_, SQLITE_OK);
            w.sameWhen = at(table_->sameWhen);
        }
    }
    ways_.push_back(std::move(w));
    return ways_.size() - 1;
}

platform::Status CarriedRows::lookForLater() {
    sqlite_raw::Statement s =
        prepare(into_, "SELECT 1 FROM " + identifier(table_->name) + " WHERE rowid > ?1 LIMIT 1");
    if (!s) return failureOf(into_, SQLITE_OK);
    sqlite3_bind_int64(s.get(), 1, reservedUpTo_);
    const int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failureOf(into_, rc);
    later_ = rc == SQLITE_ROW;
    return platform::Status::OK();
}

platform::Result<bool> CarriedRows::isLater(Way& w, const std::vector<SqliteValue>& values) {
    if (!later_) return false;
    auto ask = [&](sqlite3_stmt* s) -> platform::Result<bool> {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failureOf(into_, rc);
        return rc == SQLITE_ROW;
    };
    sqlite3_stmt* e = w.laterEqual.get();
    sqlite3_bind_int64(e, 1, reservedUpTo_);
    for (size_t i = 0; i < values.size(); ++i) bindCarriedValue(e, int(i) + 2, values[i]);
    auto found = ask(e);
    if (found.isError() || found.value()) return found;
    if (!w.laterSame || !w.sameWhen) return false;
    const SqliteValue& when = values[*w.sameWhen];
    if (when.kind != SqliteValue::Kind::Text || when.bytes != table_->sameWhenValue) return false;
    sqlite3_stmt* s = w.laterSame.get();
    sqlite3_bind_int64(s, 1, reservedUpTo_);
    bindCarriedValue(s, 2, when);
    for (size_t i = 0; i < w.sameValues.size(); ++i)
        bindCarriedValue(s, int(i) + 3, values[w.sameValues[i]]);
    return ask(s);
}

platform::Result<CarriedRows::Held> CarriedRows::heldAt(Way& w, int64_t id,
                                                        const std::vector<SqliteValue>& values) {
    sqlite3_stmt* s = w.byId.get();
    sqlite3_bind_int64(s, 1, id);
    const int rc = sqlite3_step(s);
    Held held = Held::kNone;
    if (rc == SQLITE_ROW) {
        bool same = true;
        for (size_t i = 0; same && i < values.size(); ++i)
            same = equal(carriedValueOf(s, int(i)), values[i]);
        bool sameRow = true;
        for (size_t i : w.identity)
            sameRow = sameRow && equal(carriedValueOf(s, int(i)), values[i]);
        held = same ? Held::kEqual : sameRow ? Held::kSameRow : Held::kOther;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return failureOf(into_, rc);
    return held;
}

platform::Result<bool> CarriedRows::put(size_t way, int64_t id,
                                        const std::vector<SqliteValue>& values) {
    if (covered(id)) return false;
    Way& w = ways_[way];
    auto later = isLater(w, values);
    if (later.isError()) return later.error();
    if (later.value()) {
        cover(id, id);
        return false;
    }
    auto write = [&](sqlite3_stmt* s, bool withId) -> platform::Result<bool> {
        int at = 1;
        if (withId) sqlite3_bind_int64(s, at++, id);
        for (const SqliteValue& v : values) bindCarriedValue(s, at++, v);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_DONE) return sqlite3_changes(into_) > 0;
        if (rowUnfit(rc)) return false;  // a value the damage made unfit for its column
        return failureOf(into_, rc);
    };
    auto kept = write(w.keepId.get(), true);
    if (kept.isError()) return kept.error();
    bool written = kept.value();
    if (!written) {
        // The id is taken: by this row once more (another damaged file's copy of it), by this
        // row in another version (a newer file's, carried first), by another row (of a file
        // of other ids), or by a row stored after the damage that took an id the file turned out
        // to hold.
        auto held = heldAt(w, id, values);
        if (held.isError()) return held.error();
        const bool another =
            held.value() == Held::kOther || (held.value() == Held::kSameRow && id > reservedUpTo_);
        if (another) {
            auto moved = write(w.newId.get(), false);
            if (moved.isError()) return moved.error();
            written = moved.value();
        }
    }
    cover(id, id);
    return written;
}
