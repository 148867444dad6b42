#include "core/store/wines_model.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/store/DamagedFiles.h"
#include "core/store/MessageSchema.h"
#include "core/store/SalvageNote.h"
#include "core/store/SqliteRawStatement.h"
#include "core/store/SqliteSalvage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/QuitRequest.h"

namespace {

// Columns of a message row as the queries select them.
#define MESSAGE_COLUMNS                                                             \
    "id, type, ownerId, userid, content, isSend, soundName, createTime, soundTime," \
    " userHeadUrl, userNickName, isVoice, ownerName, ownerHeadUrl, roomid"

const char* const kInsertMessage =
    "INSERT INTO user_privateMessage (userid, isSend, createTime, content, soundName,"
    " soundTime, userHeadUrl, userNickName, isVoice, selfId, sendstatus, roomid, type,"
    " ownerId, ownerName, ownerHeadUrl) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// A received row like the one given, stored already.
const char* const kFindReceived =
    "SELECT 1 FROM user_privateMessage WHERE selfId IS ?1 AND roomid IS ?2 AND createTime IS ?3"
    " AND userid IS ?4 AND type = ?5 AND content IS ?6 AND isSend = '1' LIMIT 1";
// The newest row of each of the owner's conversations, newest first.
const char* const kTalkUsers =
    "SELECT " MESSAGE_COLUMNS
    " FROM user_privateMessage WHERE id IN"
    " (SELECT MAX(id) FROM user_privateMessage WHERE selfId IS ?1 GROUP BY roomid)"
    " ORDER BY id DESC";
const char* const kConversation = "SELECT " MESSAGE_COLUMNS
                                  " FROM user_privateMessage"
                                  " WHERE roomid = ?1 AND selfId IS ?2 ORDER BY id ASC";
const char* const kConversationAfter = "SELECT " MESSAGE_COLUMNS
                                       " FROM user_privateMessage"
                                       " WHERE roomid = ?1 AND selfId IS ?2 AND id > ?3"
                                       " ORDER BY id ASC";
const char* const kBySender = "SELECT " MESSAGE_COLUMNS
                              " FROM user_privateMessage"
                              " WHERE userid = ?1 AND selfId IS ?2 ORDER BY id ASC";
const char* const kDeleteConversation =
    "DELETE FROM user_privateMessage WHERE roomid = ?1 AND selfId IS ?2";
const char* const kUpdateType = "UPDATE user_privateMessage SET type = ?1 WHERE id = ?2";
// Private rows with a peer stored while the conversation had no room id yet.
const char* const kPlaceRows =
    "UPDATE user_privateMessage SET roomid = ?1 WHERE userid = ?2 AND selfId IS ?3"
    " AND type = 0 AND (roomid IS NULL OR roomid = '' OR roomid = '0')";
const char* const kInsertGroup =
    "INSERT INTO groupInfo (groupId, groupIcon, groupNick, ownerId, ownerNick, type, info)"
    " VALUES (?,?,?,?,?,?,?)";
const char* const kFetchGroup =
    "SELECT groupIcon, groupNick, ownerId, ownerNick, type, info FROM groupInfo"
    " WHERE groupId = ?1 ORDER BY rowid DESC LIMIT 1";
const char* const kDeleteGroups = "DELETE FROM groupInfo";

// Failures that may pass: another connection holds the file, the disk is full,
// the file cannot be opened now, or it was damaged (a new one is started).
bool mayPassLater(const platform::Status& status) {
    switch (status.code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL:
            return true;
        default:
            return sqliteFileDamaged(status);
    }
}

}  // namespace

namespace {
std::mutex sharedLock;
std::shared_ptr<wines_model> sharedInstance;
}  // namespace

std::shared_ptr<wines_model> wines_model::shareObject() {
    std::lock_guard<std::mutex> guard(sharedLock);
    auto& instance = sharedInstance;
    if (!instance) {
        std::string documents = platform::Paths::documents();
        instance.reset(new wines_model(documents + "/userMessage.sqlite", SqliteDb::kBusyWait));
    }
    return instance;
}

void wines_model::resetForTesting() {
    std::lock_guard<std::mutex> guard(sharedLock);
    sharedInstance.reset();
}

std::shared_ptr<wines_model> wines_model::createAtPath(const std::string& path,
                                                       std::chrono::milliseconds busyWait) {
    return std::shared_ptr<wines_model>(new wines_model(path, busyWait));
}

wines_model::wines_model(std::string path, std::chrono::milliseconds busyWait)
    : path_(std::move(path)), busyWait_(busyWait) {}

wines_model::~wines_model() {
    retry_.cancel();
    statements_.clear();
    m_database.close();
}

platform::Status wines_model::open() {
    if (damaged_ && !inTransaction_) giveUpFile();
    if (m_database.isOpen()) return platform::Status::OK();
    // Something other than a file in its place (a folder) is put aside as a damaged file is.
    std::error_code ec;
    const auto kind = std::filesystem::symlink_status(path_, ec).type();
    if (!ec && kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::symlink) {
        platform::log("message database: " + path_ + " is not a file");
        giveUpFile();
    }
    platform::Status status = openFile();
    if (sqliteFileDamaged(status)) {
        giveUpFile();
        status = openFile();
    }
    if (status.isOk() && lookForUncarried_) carryRows();
    return status;
}

platform::Status wines_model::openFile() {
    platform::Status status = m_database.open(path_, busyWait_);
    if (status.isOk())
        status = m_database.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    if (status.isOk()) status = MessageSchema::migrate(m_database);
    if (status.isError()) {
        platform::log("message database: cannot open " + path_ + ": " +
                      platform::logSafe(status.message()));
        m_database.close();
    }
    return status;
}

void wines_model::giveUpFile() {
    damaged_ = false;
    statements_.clear();
    m_database.close();
    auto moved = DamagedFiles(path_).moveAside();
    if (moved.isError()) {
        platform::log("message database: cannot move the damaged file aside: " +
                      moved.error().message());
        return;
    }
    platform::log("message database: damaged file kept as " + moved.value());
    lookForUncarried_ = true;
}

namespace {

// Failures of a carry that may pass by the next start: the disk full, the file busy, a quit.
bool carryMayPassLater(const platform::Status& status) {
    switch (status.code() & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// The files carried, one row each (at most this many kept): a file is carried once.
constexpr int kCarriedRecords = 100;
const char* const kRecordCarried =
    "INSERT INTO carriedFile (device, inode, size, modified, name) VALUES (?1, ?2, ?3, ?4, ?5)";
const char* const kBoundRecords =
    "DELETE FROM carriedFile WHERE rowid NOT IN"
    " (SELECT rowid FROM carriedFile ORDER BY rowid DESC LIMIT 100)";
static_assert(kCarriedRecords == 100, "the bound in kBoundRecords");
const char* const kFindCarried =
    "SELECT 1 FROM carriedFile WHERE device = ?1 AND inode = ?2 AND size = ?3 AND modified = ?4"
    " LIMIT 1";

void bindIdentity(sqlite3_stmt* s, const SqliteFileImage::Identity& id) {
    sqlite3_bind_int64(s, 1, int64_t(id.device));
    sqlite3_bind_int64(s, 2, int64_t(id.inode));
    sqlite3_bind_int64(s, 3, id.size);
    sqlite3_bind_int64(s, 4, id.modifiedNs);
}

bool sameFile(const SqliteFileImage::Identity& a,
              const std::optional<SqliteFileImage::Identity>& b) {
    return b && a.device == b->device && a.inode == b->inode;
}

// Sets aside the files waiting to be carried whose salvage never ended, as its note tells: the one
// it names (by its device and inode, else by its name), or every one when it names none (it
// cannot be read). They are taken out of `waiting`, set aside or not. Whether the note is gone:
// every such file could be set aside.
bool setAsideUnended(const SalvageNote& note, const DamagedFiles& damaged,
                     std::vector<DamagedFiles::Entry>& waiting) {
    const std::optional<SalvageNote::Left> left = note.left();
    if (!left) return true;
    auto byIdentity = [&](const DamagedFiles::Entry& e) {
        return e.identity.device == left->device && e.identity.inode == left->inode;
    };
    const bool found = std::any_of(waiting.begin(), waiting.end(), byIdentity);
    auto unended = [&](const DamagedFiles::Entry& e) {
        if (!left->readable) return true;
        return found ? byIdentity(e) : std::filesystem::path(e.path).filename() == left->name;
    };
    bool allAside = true;
    for (const DamagedFiles::Entry& e : waiting) {
        if (!unended(e)) continue;
        auto aside = damaged.setAside(e);
        allAside = allAside && aside.isOk();
        platform::log(
            "message database: the salvage of " + e.path + " never ended (the app ended in it): " +
            (aside.isOk() ? "set aside as " + aside.value() + ", not to be carried again"
                          : "not carried, and it cannot be set aside: " + aside.error().message()));
    }
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), unended), waiting.end());
    if (!allAside) return false;
    if (platform::Status s = note.end(); s.isError()) {
        platform::log("message database: the note of a salvage stays: " + s.message());
        return false;
    }
    return true;
}

}  // namespace

bool wines_model::wasCarried(const SqliteFileImage::Identity& identity) {
    sqlite_raw::Statement find = sqlite_raw::prepare(m_database.handle(), kFindCarried);
    if (!find) return false;
    bindIdentity(find.get(), identity);
    return sqlite3_step(find.get()) == SQLITE_ROW;
}

platform::Status wines_model::recordCarried(const SqliteFileImage::Identity& identity,
                                            const std::string& name) {
    sqlite_raw::Statement record = sqlite_raw::prepare(m_database.handle(), kRecordCarried);
    if (!record) return m_database.lastStatus();
    bindIdentity(record.get(), identity);
    sqlite3_bind_text(record.get(), 5, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (const int rc = sqlite3_step(record.get()); rc != SQLITE_DONE) return sqliteStatus(rc);
    return m_database.exec(kBoundRecords);
}

void wines_model::carryRows() {
    lookForUncarried_ = false;
    const DamagedFiles damaged(path_);
    std::vector<DamagedFiles::Entry> files = damaged.list();
    if (files.empty()) return;
    if (m_database.exec(MessageSchema::kCarriedFileTable).isError()) return;
    // What is not a regular file, or is the live file under another name (a hard link), is
    // never ours to read, rename or remove.
    const std::optional<SqliteFileImage::Identity> live = SqliteFileImage::identityOf(path_);
    std::vector<DamagedFiles::Entry> carried, waiting;  // oldest first
    for (const DamagedFiles::Entry& e : files) {
        if (!e.regular || sameFile(e.identity, live)) {
            platform::log("message database: " + e.path + " left alone: " +
                          (e.regular ? "it is the database itself" : "not a regular file"));
            continue;
        }
        (e.toCarry && !wasCarried(e.identity) ? waiting : carried).push_back(e);
    }
    // A salvage that never ended (the process died in it): its file is set aside, never to be
    // carried again; while that cannot be done, nothing is carried (a new note would hide it).
    const SalvageNote note(path_);
    const bool mayCarry = setAsideUnended(note, damaged, waiting);
    // At most kKeptDamaged of them: the oldest go, the carried ones first.
    while (carried.size() + waiting.size() > kKeptDamaged) {
        std::vector<DamagedFiles::Entry>& from = carried.empty() ? waiting : carried;
        if (&from == &waiting)
            platform::log("message database: " + from.front().path +
                          " removed before its rows were kept");
        damaged.remove(from.front());
        from.erase(from.begin());
    }
    // A carried file whose mark could not be taken off is tried again.
    for (const DamagedFiles::Entry& e : carried)
        if (e.toCarry) (void)damaged.markCarried(e);
    // Newest first: the rows of an older file then go before those stored after its damage.
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    options.stop = [] { return platform::QuitRequest::pending(); };
    auto ended = [&note] {
        if (platform::Status s = note.end(); s.isError())
            platform::log("message database: the note of a salvage stays: " + s.message());
    };
    for (auto it = waiting.rbegin(); mayCarry && it != waiting.rend(); ++it) {
        const DamagedFiles::Entry& d = *it;
        const std::string name = std::filesystem::path(d.path).filename().string();
        if (platform::Status noted = note.begin(d.identity, name); noted.isError()) {
            platform::log("message database: the rows of " + d.path +
                          " not kept yet, tried again at the next start: the salvage cannot be"
                          " noted: " +
                          noted.message());
            return;
        }
        auto image = SqliteFileImage::open(d.path);
        if (image.isError()) {
            ended();
            platform::log("message database: " + d.path +
                          " not read: " + platform::logSafe(image.error().message()));
            continue;
        }
        const SqliteFileImage::Identity& identity = image.value()->identity();
        if (sameFile(identity, live) || wasCarried(identity)) {  // changed meanwhile
            ended();
            continue;
        }
        options.beforeCommit = [&] { return recordCarried(identity, name); };
        auto rows = salvageRows(image.value(), m_database, options);
        ended();
        if (rows.isError() && carryMayPassLater(rows.error())) {
            // Still marked to be carried: the next start tries again.
            platform::log("message database: the rows of " + d.path +
                          " not kept yet, tried again at the next start: " +
                          platform::logSafe(rows.error().message()));
            return;
        }
        if (rows.isError()) {
            platform::log("message database: no rows of the damaged file kept: " +
                          platform::logSafe(rows.error().message()));
            (void)recordCarried(identity, name);
        } else {
            size_t total = 0, fromLeaves = 0;
            std::string tables;
            for (const SalvagedTable& t : rows.value()) {
                total += t.rows;
                fromLeaves += t.fromLeaves;
                tables += (tables.empty() ? "" : ", ") + t.name + " " + std::to_string(t.rows);
            }
            platform::log("message database: " + std::to_string(total) +
                          " rows of the damaged file kept in the new one (" + tables + "; " +
                          std::to_string(fromLeaves) + " read from its leaf pages)");
        }
        if (platform::Status marked = damaged.markCarried(d); marked.isError())
            platform::log("message database: " + d.path +
                          " carried, but its mark stays: " + marked.message());
    }
}

SqliteStatement* wines_model::statement(const char* sql) {
    if (open().isError()) return nullptr;
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        SqliteStatement prepared = m_database.prepare(sql);
        if (!prepared) {
            // The statements read the schema when they are prepared: it may be what is damaged.
            if (platform::Status why = m_database.lastStatus(); sqliteFileDamaged(why))
                failed(why, "preparing a statement");
            return nullptr;
        }
        found = statements_.emplace(sql, std::move(prepared)).first;
    }
    // Every use binds all its parameters, so bindings left by the last one do not matter.
    found->second.rewind();
    return &found->second;
}

void wines_model::failed(const platform::Status& status, const char* what) {
    // SQLite's words may quote the file (a damaged schema's names): escaped.
    platform::log(std::string("message database: ") + what +
                  " failed: " + platform::logSafe(status.message()));
    if (sqliteFileDamaged(status)) damaged_ = true;
}

template <class Operation>
platform::Status wines_model::retried(const char* what, const Operation& operation) {
    platform::Status status = operation();
    if (status.isOk()) return status;
    failed(status, what);
    if (!damaged_ || inTransaction_) return status;
    status = operation();
    if (status.isError()) failed(status, what);
    return status;
}

platform::Status wines_model::insertOnePrivateMessage(const PrivateData& r,
                                                      const std::optional<std::string>& selfId) {
    // Rows are stored in the order they came: the kept ones first.
    if (!inTransaction_) {
        platform::Status waiting = storeUnstored();
        if (waiting.isError()) {
            keep(r, selfId);
            return waiting;
        }
    }
    platform::Status status = retried("storing a message", [&] { return insertRow(r, selfId); });
    if (status.isError() && !inTransaction_ && mayPassLater(status)) keep(r, selfId);
    return status;
}

platform::Status wines_model::insertRow(const PrivateData& r,
                                        const std::optional<std::string>& selfId) {
    SqliteStatement* stmt = statement(kInsertMessage);
    if (!stmt) return sqliteStatus(SQLITE_CANTOPEN);
    SqliteStatement& s = *stmt;
    s.bindTextUntilReset(1, r.userid);
    s.bindTextUntilReset(2, r.issend);
    s.bindTextUntilReset(3, r.createTime);
    s.bindTextUntilReset(4, r.content);
    s.bindTextUntilReset(5, r.soundName);
    s.bindTextUntilReset(6, r.soundTime);
    s.bindTextUntilReset(7, r.userHeadUrl);
    s.bindTextUntilReset(8, r.userNickName);
    s.bindTextUntilReset(9, r.isvoice);
    s.bindTextUntilReset(10, selfId);
    s.bindTextUntilReset(11, r.isStatus);
    s.bindTextUntilReset(12, r.roomId);
    s.bindInt(13, r.type);
    s.bindInt(14, r.ownerId);
    s.bindTextUntilReset(15, r.ownerName);
    s.bindTextUntilReset(16, r.ownerHeadUrl);
    const auto step = s.step();
    // Ready for the next row, which binds every parameter again: its bindings are left to be
    // written over (the statement never runs with the texts bound here).
    s.rewind();
    return step.isOk() ? platform::Status::OK() : step.error();
}

platform::Result<bool> wines_model::findReceived(const PrivateData& r,
                                                 const std::optional<std::string>& selfId) {
    SqliteStatement* stmt = statement(kFindReceived);
    if (!stmt) return sqliteStatus(SQLITE_CANTOPEN);
    SqliteStatement& s = *stmt;
    s.bindTextUntilReset(1, selfId);
    s.bindTextUntilReset(2, r.roomId);
    s.bindTextUntilReset(3, r.createTime);
    s.bindTextUntilReset(4, r.userid);
    s.bindInt(5, r.type);
    s.bindTextUntilReset(6, r.content);
    const auto step = s.step();
    s.reset();
    if (step.isError()) return step.error();
    return step.value() == SqliteStatement::Step::kRow;
}

platform::Status wines_model::storeReceived(const std::vector<ReceivedRow>& rows,
                                            std::vector<bool>* added) {
    if (added) added->assign(rows.size(), false);
    if (rows.empty()) return platform::Status::OK();
    if (platform::Status waiting = storeUnstored(); waiting.isError()) return waiting;
    platform::Status failure;
    std::vector<bool> fresh(rows.size(), false);
    platform::Status committed = inTransaction([&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const ReceivedRow& row = rows[i];
            auto found = findReceived(row.record, row.selfId);
            if (found.isOk() && found.value()) continue;
            fresh[i] = true;
            failure = found.isOk() ? insertRow(row.record, row.selfId) : found.error();
            if (failure.isError()) {
                failed(failure, "storing received messages");
                return false;
            }
        }
        return true;
    });
    if (failure.isError()) return failure;
    if (committed.isOk() && added) *added = std::move(fresh);
    return committed;
}

platform::Status wines_model::storeUnstored() {
    if (unstored_.empty()) return platform::Status::OK();
    while (!unstored_.empty()) {
        const Unstored& kept = unstored_.front();
        platform::Status status = insertRow(kept.record, kept.selfId);
        if (status.isError()) {
            // A lock still held was said when the row was kept: not once more per try.
            if (!mayPassLater(status) || sqliteFileDamaged(status))
                failed(status, "storing a kept message");
            if (mayPassLater(status)) {
                scheduleRetry();
                return status;
            }
            platform::log("message database: a kept message is dropped");
        }
        unstored_.pop_front();
    }
    retry_.cancel();
    droppedUnstored_ = false;
    platform::log("message database: the kept messages are stored");
    return platform::Status::OK();
}

void wines_model::keep(const PrivateData& r, const std::optional<std::string>& selfId) {
    if (unstored_.empty()) platform::log("message database: messages are kept to be stored later");
    if (unstored_.size() >= kMaxUnstored) {
        if (!droppedUnstored_)
            platform::log("message database: too many kept messages; the oldest are dropped");
        droppedUnstored_ = true;
        unstored_.pop_front();
    }
    unstored_.push_back({r, selfId});
    scheduleRetry();
}

void wines_model::scheduleRetry() {
    if (retry_.isPending()) return;
    std::weak_ptr<wines_model> weakSelf = weak_from_this();
    retry_ = platform::RunLoop::main().schedule(kRetryInterval, [weakSelf] {
        if (auto self = weakSelf.lock()) self->storeUnstored().ignore();
    });
}

platform::Result<std::vector<PrivateDataPtr>> wines_model::readRows(SqliteStatement& stmt,
                                                                    bool withRoomId) {
    // Records are made in blocks of 32 rows, each row sharing its block's one allocation: a
    // conversation read is a few allocations, not one per row (a block stays under the size
    // the allocator hands out as pages of their own, which it would map and fault in anew on
    // each read).
    constexpr size_t kBlock = 32;
    std::shared_ptr<PrivateData[]> block;
    size_t used = kBlock;
    std::vector<PrivateDataPtr> rows;
    platform::Result<SqliteStatement::Step> step = SqliteStatement::Step::kDone;
    while ((step = stmt.step()).isOk() && step.value() == SqliteStatement::Step::kRow) {
        if (used == kBlock) {
            block = std::make_shared<PrivateData[]>(kBlock);
            used = 0;
            if (rows.empty()) rows.reserve(kBlock);
        }
        PrivateData& r = block[used++];
        r.rowId = static_cast<int32_t>(stmt.columnInt(0));
        r.type = static_cast<int32_t>(stmt.columnInt(1));
        r.ownerId = static_cast<int32_t>(stmt.columnInt(2));
        stmt.readText(3, r.userid);
        stmt.readText(4, r.content);
        stmt.readText(5, r.issend);
        stmt.readText(6, r.soundName);
        stmt.readText(7, r.createTime);
        stmt.readText(8, r.soundTime);
        stmt.readText(9, r.userHeadUrl);
        stmt.readText(10, r.userNickName);
        stmt.readText(11, r.isvoice);
        stmt.readText(12, r.ownerName);
        stmt.readText(13, r.ownerHeadUrl);
        if (withRoomId) stmt.readText(14, r.roomId);
        rows.emplace_back(block, &r);
    }
    if (step.isError()) return step.error();
    return rows;
}

template <class Bind>
std::vector<PrivateDataPtr> wines_model::query(const char* sql, const Bind& bind, bool withRoomId) {
    std::vector<PrivateDataPtr> rows;
    retried("reading messages", [&] {
        SqliteStatement* s = statement(sql);
        if (!s) return sqliteStatus(SQLITE_CANTOPEN);
        bind(*s);
        auto read = readRows(*s, withRoomId);
        s->reset();
        if (read.isError()) return read.error();
        rows = read.moveValue();
        return platform::Status::OK();
    }).ignore();
    return rows;
}

std::vector<PrivateDataPtr> wines_model::getTalkUser(const std::optional<std::string>& selfId) {
    return query(
        kTalkUsers, [&](SqliteStatement& s) { s.bindText(1, selfId); }, true);
}

std::vector<PrivateDataPtr> wines_model::getPrivateOnePerson(
    const std::string& roomId, const std::optional<std::string>& selfId) {
    return query(
        kConversation,
        [&](SqliteStatement& s) {
            s.bindText(1, roomId);
            s.bindText(2, selfId);
        },
        false);
}

std::vector<PrivateDataPtr> wines_model::getPrivateOnePersonAfter(
    const std::string& roomId, const std::optional<std::string>& selfId, int64_t afterRowId) {
    return query(
        kConversationAfter,
        [&](SqliteStatement& s) {
            s.bindText(1, roomId);
            s.bindText(2, selfId);
            s.bindInt(3, afterRowId);
        },
        false);
}

platform::Status wines_model::run(const char* sql,
                                  const std::function<void(SqliteStatement&)>& bind,
                                  const char* what) {
    return retried(what, [&] {
        SqliteStatement* s = statement(sql);
        if (!s) return sqliteStatus(SQLITE_CANTOPEN);
        bind(*s);
        const auto step = s->step();
        s->reset();
        return step.isOk() ? platform::Status::OK() : step.error();
    });
}

platform::Status wines_model::inTransaction(const std::function<bool()>& writes) {
    if (platform::Status opened = open(); opened.isError()) return opened;
    platform::Status status = m_database.exec("BEGIN");
    if (status.isError()) {
        failed(status, "starting a transaction");
        return status;
    }
    inTransaction_ = true;
    const bool ok = writes();
    inTransaction_ = false;
    if (ok) {
        status = m_database.exec("COMMIT");
        if (status.isOk()) return status;
        failed(status, "committing a transaction");
    } else {
        status = platform::Status::Error("the writes were rolled back");
    }
    if (m_database.isOpen()) m_database.exec("ROLLBACK").ignore();
    return status;
}

platform::Status wines_model::deletePrivateMessage(const std::string& roomId,
                                                   const std::optional<std::string>& selfId) {
    return run(
        kDeleteConversation,
        [&](SqliteStatement& s) {
            s.bindText(1, roomId);
            s.bindText(2, selfId);
        },
        "deleting a conversation");
}

platform::Status wines_model::deleteMsgWithRoomid(const std::string& roomId,
                                                  const std::optional<std::string>& selfId) {
    return deletePrivateMessage(roomId, selfId);
}

platform::Status wines_model::insertOneGroupInfo(const GroupInfo& g) {
    return run(
        kInsertGroup,
        [&](SqliteStatement& s) {
            s.bindInt(1, g.GroupId);
            s.bindText(2, g.GroupImage);
            s.bindText(3, g.GroupName);
            s.bindInt(4, g.FromId);
            s.bindText(5, g.Nick);
            s.bindInt(6, g.Type);
            s.bindText(7, g.Info);
        },
        "storing a group");
}

GroupInfoPtr wines_model::fetchGroupInfo(int32_t groupId) {
    auto info = std::make_shared<GroupInfo>();
    info->GroupId = groupId;
    retried("reading a group", [&] {
        SqliteStatement* s = statement(kFetchGroup);
        if (!s) return sqliteStatus(SQLITE_CANTOPEN);
        s->bindInt(1, groupId);
        const auto step = s->step();
        if (step.isOk() && step.value() == SqliteStatement::Step::kRow) {
            info->GroupImage = s->columnText(0);
            info->GroupName = s->columnText(1);
            info->FromId = static_cast<int32_t>(s->columnInt(2));
            info->Nick = s->columnText(3);
            info->Type = static_cast<int32_t>(s->columnInt(4));
            info->Info = s->columnText(5);
        }
        s->reset();
        return step.isOk() ? platform::Status::OK() : step.error();
    }).ignore();
    return info;
}

platform::Status wines_model::deleteAllGroup() {
    return run(
        kDeleteGroups, [](SqliteStatement&) {}, "deleting the groups");
}

platform::Status wines_model::updatePrivateMessage(const PrivateData& record) {
    return run(
        kUpdateType,
        [&](SqliteStatement& s) {
            s.bindInt(1, record.type);
            s.bindInt(2, record.rowId);
        },
        "updating a message");
}

platform::Status wines_model::setRoomIdOfUnplacedRows(const std::string& userId,
                                                      const std::string& roomId,
                                                      const std::optional<std::string>& selfId) {
    if (roomId.empty() || roomId == "0") return platform::Status::OK();
    // The kept rows first, so that they are placed too (those that must still wait are not).
    storeUnstored().ignore();
    return run(
        kPlaceRows,
        [&](SqliteStatement& s) {
            s.bindText(1, roomId);
            s.bindText(2, userId);
            s.bindText(3, selfId);
        },
        "placing rows in their conversation");
}

std::vector<PrivateDataPtr> wines_model::getGroupWithId(const std::string& userId,
                                                        const std::optional<std::string>& selfId) {
    return query(
        kBySender,
        [&](SqliteStatement& s) {
            s.bindText(1, userId);
            s.bindText(2, selfId);
        },
        false);
}
