/*
 * Copies what can be read of damaged database files into the current store, in small transactions
 * that survive restarts. begin() sorts the files and has survey() make the first step of each new
 * carry; step() then advances one file at a time, openNext() resuming each from its stored cursor.
 * Progress commits together with the rows. A separate note, written before the reads, counts the
 * starts that died at a point, so that it can be passed by. begin() comes before step(); a failure
 * rolls back and leaves the rest for a later start.
 */
#include "core/store/DamagedCarry.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteRawStatement.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/QuitRequest.h"

namespace {

using sqlite_raw::prepare;
using sqlite_raw::Statement;

// The point of a record whose file's salvage was being opened (no step of it under way).
constexpr const char* kOpening = "open";
// The files carried, one row each (at most this many kept): a file is carried once.
constexpr int kCarriedRecords = 100;
// Parameters 1 to 4 are the identity here and in kFindCarried, kFindProgress and kAddProgress, in
// the order bindIdentity() binds them, so they can only be changed together.
const char* const kRecordCarried =
    "INSERT INTO carriedFile (device, inode, size, modified, name) VALUES (?1, ?2, ?3, ?4, ?5)";
// Newer records have higher rowids: with 103 rows, the three lowest go.
const char* const kBoundRecords =
    "DELETE FROM carriedFile WHERE rowid NOT IN"
    " (SELECT rowid FROM carriedFile ORDER BY rowid DESC LIMIT 100)";
static_assert(kCarriedRecords == 100, "the bound in kBoundRecords");
const char* const kFindCarried =
    "SELECT 1 FROM carriedFile WHERE device = ?1 AND inode = ?2 AND size = ?3 AND modified = ?4"
    " LIMIT 1";
const char* const kFindProgress =
    "SELECT rowid, noteKey, cursor, ceilings, pass, readErrors, skipped FROM carryProgress"
    " WHERE device = ?1 AND inode = ?2 AND size = ?3 AND modified = ?4 ORDER BY rowid LIMIT 1";
// Leaves cursor and ceilings null; the null cursor marks a carry whose first step has not been
// committed.
const char* const kAddProgress =
    "INSERT INTO carryProgress (device, inode, size, modified, name, noteKey, pass, readErrors,"
    " skipped) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 0, '')";
// Leaves noteKey alone, because begin() matches the note's records to the carry by it.
const char* const kSaveProgress =
    "UPDATE carryProgress SET cursor = ?2, ceilings = ?3, pass = ?4, readErrors = ?5,"
    " skipped = ?6 WHERE rowid = ?1";

// If the connection reports no error although a statement could not be made or run, a general one
// stands in, so that the caller does not take the failure for success.
platform::Status failureOf(SqliteDb& db) {
    platform::Status s = db.lastStatus();
    return s.isError() ? s : sqliteStatus(SQLITE_ERROR);
}

// Size and modification time belong to the identity, so a file changed since it was recorded
// counts as a different one.
void bindIdentity(sqlite3_stmt* s, const SqliteFileImage::Identity& id) {
    sqlite3_bind_int64(s, 1, int64_t(id.device));
    sqlite3_bind_int64(s, 2, int64_t(id.inode));
    sqlite3_bind_int64(s, 3, id.size);
    sqlite3_bind_int64(s, 4, id.modifiedNs);
}

// Compares device and inode only, unlike the lookups in the store, because the size and time of
// the live file change as it is written. Without a live file nothing matches.
bool sameFile(const SqliteFileImage::Identity& a,
              const std::optional<SqliteFileImage::Identity>& b) {
    return b && a.device == b->device && a.inode == b->inode;
}

std::string nameOf(const DamagedFiles::Entry& e) {
    return std::filesystem::path(e.path).filename().string();
}

// "c0,c1,..." and back.
std::string ceilingsText(const std::vector<int64_t>& c) {
    // The list 12, 0, 7 becomes "12,0,7". An empty list becomes "-", which ceilingsFrom() turns
    // back into an empty list; an empty text would be read as a single 0.
    std::string out;
    for (int64_t v : c) out += (out.empty() ? "" : ",") + std::to_string(v);
    return out.empty() ? "-" : out;
}
std::vector<int64_t> ceilingsFrom(const std::string& text) {
    std::vector<int64_t> out;
    if (text == "-") return out;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string word = text.substr(at, comma == std::string::npos ? comma : comma - at);
        out.push_back(std::strtoll(word.c_str(), nullptr, 10));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

bool listed(const std::string& skipped, const std::string& point) {
    // Whole words are compared: with "p12 p3" listed, the point "p1" is not found. step() joins
    // the points with single spaces, so the text of a point must not contain one.
    size_t at = 0;
    while (at < skipped.size()) {
        const size_t space = skipped.find(' ', at);
        if (skipped.compare(at, space == std::string::npos ? std::string::npos : space - at,
                            point) == 0)
            return true;
        if (space == std::string::npos) break;
        at = space + 1;
    }
    return false;
}

// When a step begun now is to end.
std::chrono::steady_clock::time_point deadline() {
    // A step time of zero or less means no time limit; the rows and pages of the budget then bound
    // the step alone.
    const std::chrono::milliseconds t = DamagedCarry::settings().stepTime;
    return t.count() > 0 ? std::chrono::steady_clock::now() + t
                         : std::chrono::steady_clock::time_point::max();
}

uint64_t newKey() {
    std::random_device random;
    uint64_t key = 0;
    // The key is stored as a signed 64-bit integer, so the top bit is masked off. Zero is drawn
    // again, as it is the value of a Progress that has no key yet.
    while (key == 0 || key > uint64_t(std::numeric_limits<int64_t>::max()))
        key = (uint64_t(random()) << 32 | random()) & uint64_t(std::numeric_limits<int64_t>::max());
    return key;
}

// Up to which id the rows of a table are carried ones (kept free for them when their carries
// began): 0 when none.
int64_t carriedUpTo(SqliteDb& db, const std::string& table) {
    Statement s = prepare(db.handle(), "SELECT upTo FROM carryRoom WHERE tableName = ?1");
    if (!s) return 0;
    sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    return sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}
platform::Status keepCarriedUpTo(SqliteDb& db, const std::string& table, int64_t id) {
    // The bound only rises: with 40 stored, keeping 25 leaves 40, and keeping 60 makes it 60.
    Statement s = prepare(db.handle(),
                          "INSERT INTO carryRoom (tableName, upTo) VALUES (?1, ?2) ON CONFLICT"
                          " (tableName) DO UPDATE SET upTo = max(upTo, excluded.upTo)");
    if (!s) return failureOf(db);
    sqlite3_bind_text(s.get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 2, id);
    return sqlite3_step(s.get()) == SQLITE_DONE ? platform::Status::OK() : failureOf(db);
}

// A carry's record in the store.
struct Progress {
    // The rowid in carryProgress, by which the rows of carryRange refer to their carry.
    int64_t carry = 0;
    // Also written in the note's record, so that a record left from a different carry can be told
    // apart.
    uint64_t key = 0;
    std::optional<std::string> cursor;  // none: the first step not made yet
    std::string ceilings;
    // Runs through the file, counted from 1 and limited by kPasses; read errors are what lead to
    // another one.
    unsigned pass = 1;
    int64_t readErrors = 0;
    // The points passed by, separated by spaces. They stay listed in later passes, so a point that
    // ended the app is not tried again there.
    std::string skipped;
};

std::optional<Progress> findProgress(SqliteDb& db, const SqliteFileImage::Identity& identity) {
    Statement find = prepare(db.handle(), kFindProgress);
    if (!find) return std::nullopt;
    bindIdentity(find.get(), identity);
    if (sqlite3_step(find.get()) != SQLITE_ROW) return std::nullopt;
    Progress p;
    p.carry = sqlite3_column_int64(find.get(), 0);
    p.key = uint64_t(sqlite3_column_int64(find.get(), 1));
    // A null column gives no value instead of an empty text, because a missing cursor has a
    // meaning of its own. The text is copied, as SQLite's pointer does not outlive the statement.
    auto text = [&](int c) -> std::optional<std::string> {
        const unsigned char* t = sqlite3_column_text(find.get(), c);
        if (!t) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(t));
    };
    p.cursor = text(2);
    p.ceilings = text(3).value_or("");
    p.pass = unsigned(std::max<int64_t>(1, sqlite3_column_int64(find.get(), 4)));
    p.readErrors = sqlite3_column_int64(find.get(), 5);
    p.skipped = text(6).value_or("");
    return p;
}

bool wasCarried(SqliteDb& db, const SqliteFileImage::Identity& identity) {
    Statement find = prepare(db.handle(), kFindCarried);
    if (!find) return false;
    bindIdentity(find.get(), identity);
    return sqlite3_step(find.get()) == SQLITE_ROW;
}

// Runs inside the caller's transaction, so the new record and the trimming of old ones take effect
// together with the end of the carry.
platform::Status recordCarried(SqliteDb& db, const SqliteFileImage::Identity& identity,
                               const std::string& name) {
    Statement record = prepare(db.handle(), kRecordCarried);
    if (!record) return failureOf(db);
    bindIdentity(record.get(), identity);
    sqlite3_bind_text(record.get(), 5, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (const int rc = sqlite3_step(record.get()); rc != SQLITE_DONE) return sqliteStatus(rc);
    return db.exec(kBoundRecords);
}

platform::Status forgetProgress(SqliteDb& db, int64_t carry) {
    // The ranges go as well as the carry, because SQLite may give its rowid to a later carry,
    // which would then take the leftover ranges for its own.
    for (const char* sql : {"DELETE FROM carryRange WHERE carry = ?1",
                            "DELETE FROM carryProgress WHERE rowid = ?1"}) {
        Statement s = prepare(db.handle(), sql);
        if (!s) return failureOf(db);
        sqlite3_bind_int64(s.get(), 1, carry);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return failureOf(db);
    }
    return platform::Status::OK();
}

}  // namespace

// One damaged file opened in this run. The cursor and ceilings here are the working forms of the
// texts in progress; save() writes them from here, and the texts in progress are not kept up to
// date.
struct DamagedCarry::Job {
    DamagedFiles::Entry entry;
    Progress progress;
    std::unique_ptr<SqliteSalvage> salvage;
    SalvageCursor cursor;
    std::vector<int64_t> ceilings;
    size_t failedSeen = 0;      // of the salvage's failed blocks, those counted in the record
    uint32_t carefulUntil = 0;  // leaf pages before this one are read one a step
    size_t rows = 0;            // carried in this run
};

DamagedCarry::Settings& DamagedCarry::settings() {
    // One object for the whole process, made at first use. The values are read at each step, so a
    // change through the reference counts from the next one.
    static Settings s;
    return s;
}

// damaged_ and note_ are built from the member file_, since the parameter has been moved from by
// then; file_ must therefore be initialised before them.
DamagedCarry::DamagedCarry(std::string file, size_t kept)
    : file_(std::move(file)), kept_(kept), damaged_(file_), note_(file_) {}

DamagedCarry::~DamagedCarry() {
    reset();
}

void DamagedCarry::reset() {
    // Drops only what is in memory. Committed progress stays in the store, and the next begin()
    // queues the files from it.
    current_.reset();
    queue_.clear();
}

std::optional<SalvageNote::Record> DamagedCarry::recordOf(const DamagedFiles::Entry& e) const {
    for (const SalvageNote::Record& r : records_)
        if (r.device == e.identity.device && r.inode == e.identity.inode) return r;
    return std::nullopt;
}

void DamagedCarry::note(const DamagedFiles::Entry& e,
                        const std::optional<SalvageNote::Record>& record, bool durable) {
    // The file's old record is left out and the new one, if there is one, goes to the end. An
    // unchanged list is written again only when durability is asked for, since the earlier write
    // may have been made without it.
    std::vector<SalvageNote::Record> next;
    for (const SalvageNote::Record& r : records_)
        if (r.device != e.identity.device || r.inode != e.identity.inode) next.push_back(r);
    if (record) next.push_back(*record);
    if (next == records_ && !durable) return;
    records_ = std::move(next);
    writeNote(durable);
}

void DamagedCarry::writeNote(bool durable) {
    if (platform::Status s = note_.write(records_, durable); s.isError()) {
        // The carry goes on without it: a fault in the file would then be met again.
        if (!noteFailed_)
            platform::log("message database: the note of the salvages cannot be written: " +
                          s.message() + "; the carry goes on without it");
        // Keeps the log to one line, however many later writes fail.
        noteFailed_ = true;
    }
}

platform::Result<int64_t> DamagedCarry::progressOf(SqliteDb& db, const DamagedFiles::Entry& e) {
    // An earlier start may have added the row and ended before its first step. The row is used
    // again with its key, so the note's record of that attempt still counts.
    if (auto p = findProgress(db, e.identity)) return p->carry;
    Statement add = prepare(db.handle(), kAddProgress);
    if (!add) return failureOf(db);
    bindIdentity(add.get(), e.identity);
    const std::string name = nameOf(e);
    sqlite3_bind_text(add.get(), 5, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(add.get(), 6, int64_t(newKey()));
    if (sqlite3_step(add.get()) != SQLITE_DONE) return failureOf(db);
    return sqlite3_last_insert_rowid(db.handle());
}

// Returns whether there are steps left to make. The sorting and clean-up come first, so that no
// damaged file is opened for salvage before the surplus ones are gone and those that kept ending
// the app are set aside.
bool DamagedCarry::begin(SqliteDb& db) {
    reset();
    std::vector<DamagedFiles::Entry> files = damaged_.list();
    if (files.empty()) return false;
    // The carry's own tables, in one transaction.
    {
        // If one of the tables cannot be made, the carry ends for this start before a damaged file
        // has been read or removed.
        platform::Status s = db.exec("BEGIN");
        if (s.isOk()) s = db.exec(MessageSchema::kCarriedFileTable);
        if (s.isOk()) s = db.exec(MessageSchema::kCarryTables);
        if (s.isOk()) s = db.exec("COMMIT");
        if (s.isError()) {
            db.exec("ROLLBACK").ignore();
            return false;
        }
    }
    // What is not a regular file, or is the live file under another name (a hard link), is
    // never ours to read, rename or remove.
    const std::optional<SqliteFileImage::Identity> live = SqliteFileImage::identityOf(file_);
    // A file waits only if it is marked to be carried and the store has no record of it. The order
    // of the list is kept in each vector, which the removal below relies on.
    std::vector<DamagedFiles::Entry> carried, aside, waiting;  // oldest first
    for (const DamagedFiles::Entry& e : files) {
        if (!e.regular || sameFile(e.identity, live)) {
            platform::log("message database: " + e.path + " left alone: " +
                          (e.regular ? "it is the database itself" : "not a regular file"));
            continue;
        }
        if (e.setAside)
            aside.push_back(e);
        else
            (e.toCarry && !wasCarried(db, e.identity) ? waiting : carried).push_back(e);
    }
    // The note's records of the files waiting whose carries the store holds (by their keys).
    std::vector<SalvageNote::Record> found = note_.records();
    // A record stays only if the store's carry of the same file has the same key; otherwise its
    // counts belong to a carry this store does not know.
    records_.clear();
    for (const SalvageNote::Record& r : found) {
        for (const DamagedFiles::Entry& e : waiting) {
            if (r.device != e.identity.device || r.inode != e.identity.inode) continue;
            const std::optional<Progress> p = findProgress(db, e.identity);
            if (p && p->key == r.key) records_.push_back(r);
        }
    }
    // At most kept_ of them: the oldest go, the carried ones first, then those set aside.
    while (carried.size() + aside.size() + waiting.size() > kept_) {
        // With kept_ at 3 and two files carried, one set aside and two waiting, the two carried
        // ones go and the loop stops with the others intact.
        std::vector<DamagedFiles::Entry>& from = !carried.empty() ? carried
                                                 : !aside.empty() ? aside
                                                                  : waiting;
        if (&from == &waiting)
            platform::log("message database: " + from.front().path +
                          " removed before its rows were kept");
        if (&from == &aside) platform::log("message database: " + from.front().path + " removed");
        damaged_.remove(from.front());
        // The entry leaves the list whatever became of the file, which is what makes the loop end.
        from.erase(from.begin());
    }
    // A carried file whose mark could not be taken off is tried again.
    for (const DamagedFiles::Entry& e : carried)
        if (e.toCarry) (void)damaged_.markCarried(e);
    // The carries' records of files no longer waiting go.
    {
        std::string keep;
        for (const DamagedFiles::Entry& e : waiting)
            if (auto p = findProgress(db, e.identity))
                keep += (keep.empty() ? "" : ", ") + std::to_string(p->carry);
        // With nothing to keep, the list is empty and SQLite takes NOT IN () as true for each row,
        // so both tables are emptied.
        const std::string sql = "DELETE FROM carryProgress WHERE rowid NOT IN (" + keep +
                                "); DELETE FROM carryRange WHERE carry NOT IN (SELECT rowid FROM"
                                " carryProgress)";
        (void)db.exec(sql.c_str());
    }
    // A file whose salvage kept ending the app as it was opened is set aside; one that cannot be
    // keeps its record, and waits.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        // waiting is walked from its end, so the newest file comes first in queue_.
        const DamagedFiles::Entry& e = *it;
        const std::optional<SalvageNote::Record> r = recordOf(e);
        if (r && r->opens >= kTries) {
            auto set = damaged_.setAside(e);
            if (set.isError()) {
                platform::log(
                    "message database: the salvage of " + e.path +
                    " ended the app as it was opened " + std::to_string(r->opens) +
                    " times; not carried, and it cannot be set aside: " + set.error().message());
                continue;
            }
            platform::log("message database: the salvage of " + e.path + " ended the app as it" +
                          " was opened " + std::to_string(r->opens) + " times; set aside as " +
                          set.value() + ", not to be carried again");
            if (auto p = findProgress(db, e.identity)) (void)forgetProgress(db, p->carry);
            note(e, std::nullopt, false);
            continue;
        }
        queue_.push_back(e);
    }
    if (records_ != found) writeNote(false);
    if (platform::QuitRequest::pending()) {
        queue_.clear();
        return false;
    }
    // The first step of each file whose carry has not begun, before the store takes a row: the
    // ids its rows need are kept free.
    for (const DamagedFiles::Entry& e :
         std::vector<DamagedFiles::Entry>(queue_.begin(), queue_.end())) {
        // The loop walks a copy because survey() takes entries out of queue_. A stored cursor
        // means that an earlier start already committed the first step and kept the ids free.
        const std::optional<Progress> p = findProgress(db, e.identity);
        if (p && p->cursor) continue;
        // One failed survey drops the whole queue, files already under way included; their stored
        // progress lets a later start go on.
        if (!survey(db, e)) {
            queue_.clear();
            break;
        }
    }
    return pending();
}

platform::Result<std::unique_ptr<DamagedCarry::Job>> DamagedCarry::openJob(
    SqliteDb& db, const DamagedFiles::Entry& e, Opened& how) {
    // The early returns below leave this answer standing: the file keeps its progress and is
    // looked at again at a later start.
    how = Opened::kLater;
    const std::optional<Progress> progress = findProgress(db, e.identity);
    if (!progress) return sqliteStatus(SQLITE_ERROR);
    // Noted before the file is read: a start that dies opening it is counted.
    const std::optional<SalvageNote::Record> before = recordOf(e);
    SalvageNote::Record opening{e.identity.device, e.identity.inode, progress->key, 1, 0,
                                kOpening,          nameOf(e)};
    // Only opens is raised. The point and tries of the earlier record are kept, so that a step's
    // count of deaths survives the reopening.
    if (before) {
        opening = *before;
        opening.opens += 1;
    }
    // A first attempt is noted without asking for durability; once a count shows an earlier
    // attempt, the write must be durable so that the count is not lost.
    note(e, opening, opening.opens > 1 || opening.tries > 1);
    // An open that fails with an error did not end the app, so the earlier record is put back and
    // the attempt is not counted.
    auto restore = [&] { note(e, before, false); };
    auto image = SqliteFileImage::open(e.path, settings().readerWrap);
    if (image.isError()) {
        restore();
        platform::log("message database: " + e.path +
                      " not read: " + platform::logSafe(image.error().message()));
        return image.error();
    }
    const SqliteFileImage::Identity& identity = image.value()->identity();
    if (!(identity == e.identity)) {  // changed meanwhile: looked at again at the next start
        restore();
        return sqliteStatus(SQLITE_BUSY);
    }
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    // Lets a quit request break off a long read, which then comes back as SQLITE_INTERRUPT.
    options.stop = [] { return platform::QuitRequest::pending(); };
    auto salvage = SqliteSalvage::open(image.value(), db, std::move(options));
    if (salvage.isError()) {
        restore();
        // The low byte is the primary result code: the extended SQLITE_IOERR_READ, 266, becomes
        // 10, SQLITE_IOERR.
        const int code = salvage.error().code() & 0xff;
        if (code == SQLITE_INTERRUPT) {
            how = Opened::kQuit;
        } else if (image.value()->failedBlocks() > 0 && progress->pass < kPasses) {
            // Blocks that failed may read at a later start, so the file is not given up while
            // passes are left. On the last pass the same failure counts as nothing readable.
            how = Opened::kReadError;
        } else {
            how = Opened::kNothing;
        }
        return salvage.error();
    }
    // Opened: a death from now on is one of a step (the record's next write says which).
    for (SalvageNote::Record& r : records_)
        if (r.device == e.identity.device && r.inode == e.identity.inode) r.opens = 0;
    auto job = std::make_unique<Job>();
    job->entry = e;
    job->progress = *progress;
    job->salvage = salvage.moveValue();
    how = Opened::kOpen;
    return job;
}

platform::Status DamagedCarry::save(SqliteDb& db, Job& job) {
    // The ranges of ids read that grew.
    Statement drop = prepare(db.handle(),
                             "DELETE FROM carryRange WHERE carry = ?1 AND tableIndex = ?2 AND"
                             " last >= ?3 AND first <= ?4");
    Statement add = prepare(db.handle(),
                            "INSERT INTO carryRange (carry, tableIndex, first, last)"
                            " VALUES (?1, ?2, ?3, ?4)");
    if (!drop || !add) return failureOf(db);
    // Takes only the ranges that grew since the last call, so a failed save must end the job: a
    // second call would not hand them out again.
    const auto grown = job.salvage->takeCovered();
    for (size_t t = 0; t < grown.size(); ++t) {
        for (const auto& [first, last] : grown[t]) {
            for (sqlite3_stmt* s : {drop.get(), add.get()}) {
                // A statement that has been stepped must be reset before SQLite accepts new
                // bindings.
                sqlite3_reset(s);
                sqlite3_bind_int64(s, 1, job.progress.carry);
                sqlite3_bind_int64(s, 2, int64_t(t));
                const bool dropping = s == drop.get();
                // Widened by one at both ends, so that ranges which merely touch are deleted too:
                // for 1 to 20 a stored 21 to 30 goes. The grown range must therefore already
                // include what it touches. The guards keep the sums from overflowing.
                sqlite3_bind_int64(s, 3, dropping && first > INT64_MIN ? first - 1 : first);
                sqlite3_bind_int64(s, 4, dropping && last < INT64_MAX ? last + 1 : last);
                if (sqlite3_step(s) != SQLITE_DONE) return failureOf(db);
            }
        }
    }
    const size_t failed = job.salvage->failedBlocks();
    // The salvage counts its failures from its opening on, so only the new ones are added: with 5
    // failed and 3 seen, the record grows by 2.
    job.progress.readErrors += int64_t(failed - job.failedSeen);
    job.failedSeen = failed;
    Statement update = prepare(db.handle(), kSaveProgress);
    if (!update) return failureOf(db);
    const std::string cursor = job.cursor.text();
    const std::string ceilings = ceilingsText(job.ceilings);
    sqlite3_bind_int64(update.get(), 1, job.progress.carry);
    sqlite3_bind_text(update.get(), 2, cursor.data(), int(cursor.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(update.get(), 3, ceilings.data(), int(ceilings.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(update.get(), 4, job.progress.pass);
    sqlite3_bind_int64(update.get(), 5, job.progress.readErrors);
    sqlite3_bind_text(update.get(), 6, job.progress.skipped.data(),
                      int(job.progress.skipped.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(update.get()) != SQLITE_DONE) return failureOf(db);
    return platform::Status::OK();
}

platform::Result<DamagedCarry::Ending> DamagedCarry::finish(SqliteDb& db, Job& job) {
    // On the last pass read errors no longer hold the file back, and it is recorded as carried
    // with what could be read.
    if (job.progress.readErrors > 0 && job.progress.pass < kPasses) {
        // Parts of it failed to read: it is read again at a later start, for what no run read.
        job.progress.pass += 1;
        job.progress.readErrors = 0;
        // The cursor returns to the start, but the covered ranges stay in the store, so the next
        // run can tell which ids were read.
        job.cursor = job.salvage->start();
        if (platform::Status s = save(db, job); s.isError()) return s;
        return Ending::kAgain;
    }
    if (platform::Status s = recordCarried(db, job.entry.identity, nameOf(job.entry)); s.isError())
        return s;
    // Shares the caller's transaction with the record above, so the store shows the file either in
    // progress or carried, with nothing in between.
    if (platform::Status s = forgetProgress(db, job.progress.carry); s.isError()) return s;
    return Ending::kCarried;
}

void DamagedCarry::ended(const Job& job, Ending ending) {
    // Called after the commit, so the note and the file's mark change only once the store holds
    // the outcome.
    note(job.entry, std::nullopt, false);
    const std::string& path = job.entry.path;
    if (ending == Ending::kAgain) {
        platform::log("message database: " + std::to_string(job.rows) + " rows of " + path +
                      " kept; parts of it failed to read: read again at the next start (run " +
                      std::to_string(job.progress.pass) + " of " + std::to_string(kPasses) + ")");
        return;
    }
    size_t total = 0, fromLeaves = 0;
    std::string tables;
    for (const SalvagedTable& t : job.salvage->carried()) {
        total += t.rows;
        fromLeaves += t.fromLeaves;
        tables += (tables.empty() ? "" : ", ") + t.name + " " + std::to_string(t.rows);
    }
    platform::log("message database: " + std::to_string(total) +
                  " rows of the damaged file kept in the new one (" + tables + "; " +
                  std::to_string(fromLeaves) + " read from its leaf pages)");
    // If the mark stays, the next begin() finds the file in carriedFile and tries the mark again
    // instead of carrying the rows twice.
    if (platform::Status marked = damaged_.markCarried(job.entry); marked.isError())
        platform::log("message database: " + path +
                      " carried, but its mark stays: " + marked.message());
}

void DamagedCarry::nothingReadable(SqliteDb& db, const DamagedFiles::Entry& e,
                                   const platform::Status& why) {
    platform::log("message database: no rows of the damaged file kept: " +
                  platform::logSafe(why.message()));
    const std::optional<Progress> p = findProgress(db, e.identity);
    // The file is recorded as carried although it gave no rows, so that later starts do not open
    // it again. If this fails, its progress is left as it was.
    platform::Status s = db.exec("BEGIN");
    if (s.isOk()) s = recordCarried(db, e.identity, nameOf(e));
    if (s.isOk() && p) s = forgetProgress(db, p->carry);
    if (s.isOk()) s = db.exec("COMMIT");
    if (s.isError()) {
        db.exec("ROLLBACK").ignore();
        return;
    }
    note(e, std::nullopt, false);
    (void)damaged_.markCarried(e);
}

bool DamagedCarry::readErrorsAtOpen(SqliteDb& db, const DamagedFiles::Entry& e) {
    // Nothing of it read as a database, but reads failed: it waits for a later start.
    const std::optional<Progress> p = findProgress(db, e.identity);
    if (!p) return false;
    // Only pass changes. Once it reaches kPasses, openJob() answers kNothing for the same failure,
    // which ends the retries.
    Statement s = prepare(db.handle(), "UPDATE carryProgress SET pass = pass + 1 WHERE rowid = ?1");
    if (!s) return false;
    sqlite3_bind_int64(s.get(), 1, p->carry);
    const bool ok = sqlite3_step(s.get()) == SQLITE_DONE;
    platform::log("message database: " + e.path + " failed to read; read again at the next start");
    return ok;
}

bool DamagedCarry::survey(SqliteDb& db, const DamagedFiles::Entry& e) {
    // False makes begin() drop the queue; true lets it go on to the next file, even when this one
    // could not be opened. The progress row is needed first, because openJob() takes the note's
    // key from it.
    if (auto p = progressOf(db, e); p.isError()) {
        platform::log("message database: the rows of " + e.path +
                      " not kept yet, tried again at the next start: " +
                      platform::logSafe(p.error().message()));
        return false;
    }
    Opened how;
    auto opened = openJob(db, e, how);
    if (opened.isError()) {
        // A file that could not be opened may still be in queue_ here. Its progress has no cursor,
        // or is gone, so openNext() passes over it.
        switch (how) {
            case Opened::kQuit:
                return false;
            case Opened::kNothing:
                nothingReadable(db, e, opened.error());
                return true;
            case Opened::kReadError:
                (void)readErrorsAtOpen(db, e);
                return true;
            case Opened::kOpen:
            case Opened::kLater:
                return true;
        }
        return true;
    }
    Job& job = *opened.value();
    SqliteSalvage& salvage = *job.salvage;
    const std::optional<SalvageNote::Record> before = recordOf(e);
    // The rollback takes back the rows, the room made and the progress together, so the first step
    // is made anew at a later start. An interrupt comes from a quit request and is not logged as a
    // failure.
    auto failed = [&](const platform::Status& s) {
        db.exec("ROLLBACK").ignore();
        note(e, before, false);
        if ((s.code() & 0xff) != SQLITE_INTERRUPT)
            platform::log(
                "message database: the rows of " + e.path +
                " not kept yet, tried again at the next start: " + platform::logSafe(s.message()));
        return false;
    };
    if (platform::Status s = db.exec("BEGIN"); s.isError()) return failed(s);
    job.ceilings = salvage.ceilings();
    // Up to where the store's rows are carried ones (of files whose carries began before): they
    // stay; the rows above, up to this file's ceilings, were stored meanwhile and make room.
    std::vector<int64_t> room;
    // With carried rows up to id 40 and a ceiling of 100 for this file, room holds 40, and
    // makeRoom() has the ids 41 to 100 to clear.
    for (const std::string& table : salvage.tables()) room.push_back(carriedUpTo(db, table));
    if (platform::Status s = salvage.makeRoom(job.ceilings, room); s.isError()) return failed(s);
    for (size_t i = salvage.plainTables(); i < salvage.tables().size(); ++i) {
        // A ceiling not above room lies within what carryRoom already holds. The plain tables come
        // first in tables() and are left out, as no ids are kept free for them.
        if (i >= job.ceilings.size() || job.ceilings[i] <= room[i]) continue;
        if (platform::Status s = keepCarriedUpTo(db, salvage.tables()[i], job.ceilings[i]);
            s.isError())
            return failed(s);
    }
    // The tables that cannot keep ids free for the file's rows are carried now, while the rows
    // the store holds of them are set aside (a bounded number of them: the rest in steps).
    job.cursor = salvage.start();
    // With rowsPerStep at 200, a call may take 4000 rows. The deadline is taken once, so all the
    // plain tables share the time of one step.
    const SalvageBudget plain{20 * settings().rowsPerStep, settings().pagesPerStep, deadline()};
    while (job.cursor.phase == SalvageCursor::Phase::kRows &&
           job.cursor.table < salvage.plainTables()) {
        const SalvageCursor at = job.cursor;
        auto next = salvage.step(at, plain);
        if (next.isError()) return failed(next.error());
        job.cursor = next.value();
        // A cursor still in the same table means that the budget ran out, and going on would make
        // this transaction grow without limit.
        if (job.cursor.table == at.table) break;  // the bound
    }
    // Comes before the commit, so that the rows set aside are back within the same transaction.
    if (platform::Status s = salvage.restoreHeld(); s.isError()) return failed(s);
    // A step's worth of the others too: a small file shows whole at once.
    if (job.cursor.phase == SalvageCursor::Phase::kRows) {
        // Takes a new deadline, since the plain tables may have used up theirs.
        auto next = salvage.step(job.cursor, SalvageBudget{settings().rowsPerStep, 1, deadline()});
        if (next.isError()) return failed(next.error());
        job.cursor = next.value();
    }
    for (const SalvagedTable& t : salvage.carried()) job.rows += t.rows;
    Ending ending = Ending::kNone;
    if (job.cursor.phase == SalvageCursor::Phase::kDone) {
        // finish() and save() both write before the commit, so the stored progress cannot differ
        // from the rows that were kept.
        auto done = finish(db, job);
        if (done.isError()) return failed(done.error());
        ending = done.value();
    } else if (platform::Status s = save(db, job); s.isError()) {
        return failed(s);
    }
    if (platform::Status s = db.exec("COMMIT"); s.isError()) return failed(s);
    // The opening is over and committed; step() notes its own point before it reads.
    note(e, std::nullopt, false);
    auto inQueue = [&](const DamagedFiles::Entry& q) { return q.path == e.path; };
    if (ending != Ending::kNone) {
        ended(job, ending);
        // Carried or to be read again at a later start, the file has no step left in this one.
        queue_.erase(std::remove_if(queue_.begin(), queue_.end(), inQueue), queue_.end());
    } else if (!current_ && !queue_.empty() && inQueue(queue_.front())) {
        // The first in line goes on with what it has open.
        current_ = opened.moveValue();
        // Taken out of the queue because current_ holds it now. A file further back is closed on
        // return, and openNext() reopens it from its stored cursor.
        queue_.pop_front();
    }
    return true;
}

bool DamagedCarry::openNext(SqliteDb& db) {
    while (!queue_.empty()) {
        // Copied and removed before it is opened, so a file that fails is not met again in this
        // run.
        const DamagedFiles::Entry e = queue_.front();
        queue_.pop_front();
        const std::optional<Progress> p = findProgress(db, e.identity);
        if (!p || !p->cursor) continue;  // its first step could not be made this run
        Opened how;
        auto opened = openJob(db, e, how);
        if (opened.isError()) {
            // Leaves the rest of the queue untouched; the caller clears it.
            if (how == Opened::kQuit) return false;
            if (how == Opened::kNothing) nothingReadable(db, e, opened.error());
            if (how == Opened::kReadError) (void)readErrorsAtOpen(db, e);
            continue;
        }
        std::unique_ptr<Job> job = opened.moveValue();
        const std::optional<SalvageCursor> cursor = SalvageCursor::parse(*p->cursor);
        // A text that cannot be parsed sends the salvage back to the start, where the ranges
        // loaded below still tell it what was read.
        job->cursor = cursor ? *cursor : job->salvage->start();
        // The ceilings saved at the first step are used again, because the ids were kept free up
        // to those.
        job->ceilings = ceilingsFrom(p->ceilings);
        job->salvage->setCeilings(job->ceilings);
        // What earlier runs read.
        Statement ranges =
            prepare(db.handle(), "SELECT tableIndex, first, last FROM carryRange WHERE carry = ?1");
        if (!ranges) return false;
        sqlite3_bind_int64(ranges.get(), 1, p->carry);
        // Hands the stored ranges to the salvage. The takeCovered() after the loop discards them
        // as news, so that the next save() writes only what this run adds.
        while (sqlite3_step(ranges.get()) == SQLITE_ROW)
            job->salvage->cover(size_t(sqlite3_column_int64(ranges.get(), 0)),
                                sqlite3_column_int64(ranges.get(), 1),
                                sqlite3_column_int64(ranges.get(), 2));
        (void)job->salvage->takeCovered();
        current_ = std::move(job);
        return true;
    }
    return false;
}

// A call makes at most one transaction and handles one point of one file. Ending the app between
// calls loses nothing, because the cursor was committed with the rows.
DamagedCarry::Stepped DamagedCarry::step(SqliteDb& db) {
    Stepped out;
    if (platform::QuitRequest::pending()) {
        reset();
        return out;
    }
    if (!current_ && !openNext(db)) {
        reset();
        return out;
    }
    Job& job = *current_;
    const Settings& set = settings();
    const std::optional<SalvageNote::Record> before = recordOf(job.entry);
    // A point passed by before, or where the app died kTries times: the rest of what it reads
    // is left (a table's rows to its leaf pages, a leaf page for good).
    const std::string point = job.cursor.text();
    // The note still naming this point means that the attempt it records did not get past it. When
    // the record says kTries, this one would be kTries + 1 and the point is passed by; at a new
    // point the count starts at 1.
    const unsigned tries = before && before->point == point ? before->tries + 1 : 1;
    const bool passedBefore = listed(job.progress.skipped, point);
    if (passedBefore || tries > kTries) {
        const SalvageCursor past = job.salvage->skip(job.cursor);
        if (!passedBefore) {
            platform::log("message database: the salvage of " + job.entry.path + " ended the app " +
                          std::to_string(tries - 1) + " times at " + point + "; passed by");
            // Saved in the same transaction as the cursor beyond it, so a later pass that comes to
            // this point skips it without another death.
            job.progress.skipped += (job.progress.skipped.empty() ? "" : " ") + point;
        }
        job.cursor = past;
        platform::Status s = db.exec("BEGIN");
        if (s.isOk()) s = save(db, job);
        if (s.isOk()) s = db.exec("COMMIT");
        if (s.isError()) {
            db.exec("ROLLBACK").ignore();
            out.failure = s;
            reset();
            return out;
        }
        // Nothing was read in this call; the next one goes on from the point after the skipped
        // one.
        out.more = true;
        return out;
    }
    // After the app died among leaf pages, they are read one a step until past those the step
    // read, so that the one it died in is found.
    if (tries > 1 && job.cursor.phase == SalvageCursor::Phase::kLeaves)
        job.carefulUntil =
            std::max<uint32_t>(job.carefulUntil, job.cursor.page + uint32_t(set.pagesPerStep));
    // After a death at page 40 with pagesPerStep at 64, carefulUntil is 104: the steps starting at
    // pages 40 to 103 take one page each, and then the full number again.
    SalvageBudget budget{set.rowsPerStep, set.pagesPerStep, deadline()};
    if (job.cursor.phase == SalvageCursor::Phase::kLeaves && job.cursor.page < job.carefulUntil)
        budget.pages = 1;
    // Written before the transaction begins, so that a death inside the step leaves its point
    // behind. It is made durable only from the second try on.
    note(job.entry,
         SalvageNote::Record{job.entry.identity.device, job.entry.identity.inode, job.progress.key,
                             0, tries, point, nameOf(job.entry)},
         tries > 1);
    // The salvage's counts add up since it was opened, so the rows of this step are the difference
    // between the sums before and after.
    const size_t rowsBefore = [&] {
        size_t n = 0;
        for (const SalvagedTable& t : job.salvage->carried()) n += t.rows;
        return n;
    }();
    // An error is not a death, so the earlier record is put back and the try is not counted. The
    // job is dropped afterwards, as the salvage may be ahead of what was rolled back; a later
    // start goes on from the committed cursor. An interrupt is not reported as a failure.
    auto failed = [&](const platform::Status& s) {
        db.exec("ROLLBACK").ignore();
        note(job.entry, before, false);
        if ((s.code() & 0xff) != SQLITE_INTERRUPT) {
            platform::log(
                "message database: the rows of " + job.entry.path +
                " not kept yet, tried again at the next start: " + platform::logSafe(s.message()));
            out.failure = s;
        }
        reset();
        return out;
    };
    if (platform::Status s = db.exec("BEGIN"); s.isError()) return failed(s);
    auto next = job.salvage->step(job.cursor, budget);
    if (next.isError()) return failed(next.error());
    const SalvageCursor was = job.cursor;
    job.cursor = next.value();
    Ending ending = Ending::kNone;
    if (job.cursor.phase == SalvageCursor::Phase::kDone) {
        auto done = finish(db, job);
        if (done.isError()) {
            job.cursor = was;
            return failed(done.error());
        }
        ending = done.value();
    } else if (platform::Status s = save(db, job); s.isError()) {
        job.cursor = was;
        return failed(s);
    }
    if (platform::Status s = db.exec("COMMIT"); s.isError()) {
        job.cursor = was;
        return failed(s);
    }
    size_t rowsAfter = 0;
    for (const SalvagedTable& t : job.salvage->carried()) rowsAfter += t.rows;
    out.rows = rowsAfter - rowsBefore;
    job.rows += out.rows;
    if (ending != Ending::kNone) {
        // Needs the job for its figures and so comes before current_ is cleared; after that the
        // reference job is no longer valid.
        ended(job, ending);
        current_.reset();
    }
    out.more = pending();
    return out;
}
