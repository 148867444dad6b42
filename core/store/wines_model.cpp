/*
 * Stores private chat messages and group records in one SQLite file, which is opened at the first
 * operation and not at construction. Reads and single writes go through retried(), which fetches a
 * cached statement by way of open(). Damage found on the way only sets damaged_; the next open()
 * outside a transaction moves the file aside, starts a new one and has the old rows carried over
 * in steps on the main run loop. Single inserts that fail for a passing reason wait in unstored_
 * and go in ahead of later messages, so the stored order stays the order of arrival.
 */
#include "core/store/wines_model.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/store/DamagedFiles.h"
#include "core/store/MessageSchema.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"

namespace {

// Columns of a message row as the queries select them.
#define MESSAGE_COLUMNS                                                             \
    "id, type, ownerId, userid, content, isSend, soundName, createTime, soundTime," \
    " userHeadUrl, userNickName, isVoice, ownerName, ownerHeadUrl, roomid"

// The placeholders are positional and insertRow binds them by number: selfId is the tenth column
// here and index 10 there. A column put in the middle shifts the indexes of all that follow it.
const char* const kInsertMessage =
    "INSERT INTO user_privateMessage (userid, isSend, createTime, content, soundName,"
    " soundTime, userHeadUrl, userNickName, isVoice, selfId, sendstatus, roomid, type,"
    " ownerId, ownerName, ownerHeadUrl) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// A received row like the one given, stored already.
const char* const kFindReceived =
    "SELECT 1 FROM user_privateMessage WHERE selfId IS ?1 AND roomid IS ?2 AND createTime IS ?3"
    " AND userid IS ?4 AND type = ?5 AND content IS ?6 AND isSend = '1' LIMIT 1";
// The newest row of each of the owner's conversations, newest first. The conversations are
// found room by room on the (selfId, roomid, ...) indexes, a few steps each however many rows
// they hold (the rows without a room id are one conversation too).
const char* const kTalkUsers =
    "WITH RECURSIVE rooms(room) AS ("
    " SELECT (SELECT roomid FROM user_privateMessage WHERE selfId IS ?1 AND roomid IS NOT NULL"
    " ORDER BY roomid LIMIT 1)"
    " UNION ALL SELECT (SELECT roomid FROM user_privateMessage WHERE selfId IS ?1"
    " AND roomid > room ORDER BY roomid LIMIT 1) FROM rooms WHERE room IS NOT NULL)"
    " SELECT " MESSAGE_COLUMNS
    " FROM user_privateMessage WHERE id IN"
    " (SELECT (SELECT MAX(id) FROM user_privateMessage WHERE selfId IS ?1 AND roomid = room)"
    " FROM rooms WHERE room IS NOT NULL"
    " UNION ALL SELECT MAX(id) FROM user_privateMessage WHERE selfId IS ?1 AND roomid IS NULL)"
    " ORDER BY id DESC";
// IS lets a null selfId match rows stored without an owner, where = would match nothing. The room
// is compared with =, so rows whose roomid is NULL are not part of any result here.
const char* const kConversation = "SELECT " MESSAGE_COLUMNS
                                  " FROM user_privateMessage"
                                  " WHERE roomid = ?1 AND selfId IS ?2 ORDER BY id ASC";
// The bound is exclusive: with ?3 at 40, a row with id 40 is left out and one with id 41 is the
// first that can come.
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
// Should a groupId have several rows, the one with the highest rowid is read.
const char* const kFetchGroup =
    "SELECT groupIcon, groupNick, ownerId, ownerNick, type, info FROM groupInfo"
    " WHERE groupId = ?1 ORDER BY rowid DESC LIMIT 1";
const char* const kDeleteGroups = "DELETE FROM groupInfo";

// Failures that may pass: another connection holds the file, the disk is full,
// the file cannot be opened now, or it was damaged (a new one is started).
bool mayPassLater(const platform::Status& status) {
    // SQLite's extended codes carry the primary code in their low byte, so the mask lets one case
    // cover a family: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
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
// Guards only the shared pointer, not the state of the object behind it. The methods below take no
// lock, and the retry and carry callbacks run on the main run loop.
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

// Only the shared reference is dropped: an object someone else still holds lives on, while the
// next shareObject() makes another one.
void wines_model::resetForTesting() {
    std::lock_guard<std::mutex> guard(sharedLock);
    sharedInstance.reset();
}

std::shared_ptr<wines_model> wines_model::createAtPath(const std::string& path,
                                                       std::chrono::milliseconds busyWait) {
    // The object has to be owned by a shared_ptr, since scheduleCarry and scheduleRetry use
    // weak_from_this(). Without such an owner the weak pointer would be empty and the callbacks
    // would do nothing.
    return std::shared_ptr<wines_model>(new wines_model(path, busyWait));
}

// carry_ is built from path_ because the parameter has been moved from by then. Members are
// initialized in the order of their declaration, so path_ must be declared before carry_.
wines_model::wines_model(std::string path, std::chrono::milliseconds busyWait)
    : path_(std::move(path)), busyWait_(busyWait), carry_(path_, kKeptDamaged) {}

// The callbacks are cancelled first, then the statements of the carry and of the cache are let go,
// and the connection is closed last, because SQLite wants its statements finalized before that.
wines_model::~wines_model() {
    retry_.cancel();
    carryCall_.cancel();
    carry_.reset();
    statements_.clear();
    m_database.close();
}

// Runs ahead of every use of a statement and is cheap once the file is open. A damaged file is
// given up here and not where the damage was noticed, since the code that noticed it may still be
// using a statement of that connection.
platform::Status wines_model::open() {
    // Inside a transaction the file stays: closing it would take away the connection and the
    // statements that the running writes still use.
    if (damaged_ && !inTransaction_) giveUpFile();
    if (m_database.isOpen()) return platform::Status::OK();
    // Something other than a file in its place (a folder) is put aside as a damaged file is.
    std::error_code ec;
    // The link itself is looked at, not its target, so a symbolic link is left in place whatever
    // it points to. A missing file or a failed look goes on to openFile, which creates the file or
    // reports the error.
    const auto kind = std::filesystem::symlink_status(path_, ec).type();
    if (!ec && kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::symlink) {
        platform::log("message database: " + path_ + " is not a file");
        giveUpFile();
    }
    platform::Status status = openFile();
    // There is one more attempt and no loop. If the damaged file could not be moved away, the
    // second openFile meets it again and its error goes to the caller.
    if (sqliteFileDamaged(status)) {
        giveUpFile();
        status = openFile();
    }
    // The flag is cleared before the carry begins, so later calls of open() do not begin it again;
    // giveUpFile sets it once more when another file has been put aside.
    if (status.isOk() && lookForUncarried_) {
        lookForUncarried_ = false;
        if (carry_.begin(m_database)) scheduleCarry();
    }
    return status;
}

// Each step runs only if the one before it succeeded, so an open connection always has a migrated
// schema.
platform::Status wines_model::openFile() {
    platform::Status status = m_database.open(path_, busyWait_);
    // With a write-ahead log readers do not block the writer. At synchronous=NORMAL a power cut
    // may lose the last commits but does not corrupt the database.
    if (status.isOk())
        status = m_database.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    if (status.isOk()) status = MessageSchema::migrate(m_database);
    if (status.isError()) {
        platform::log("message database: cannot open " + path_ + ": " +
                      platform::logSafe(status.message()));
        // Closed again so that isOpen() stays false and the next open() starts from the beginning,
        // not with a half prepared store.
        m_database.close();
    }
    return status;
}

// Leaves the store closed, with the path free for a new file if the move succeeded. The flag is
// cleared even if the move fails; it is set again when the file next shows damage.
void wines_model::giveUpFile() {
    damaged_ = false;
    carry_.reset();  // its statements go before the file is closed
    statements_.clear();
    m_database.close();
    // The move comes after the close, or the connection would go on working on the file under its
    // new name.
    auto moved = DamagedFiles(path_).moveAside();
    if (moved.isError()) {
        platform::log("message database: cannot move the damaged file aside: " +
                      moved.error().message());
        return;
    }
    platform::log("message database: damaged file kept as " + moved.value());
    lookForUncarried_ = true;
}

void wines_model::scheduleCarry() {
    // At most one step is waiting at a time, however often this is called.
    if (carryCall_.isPending()) return;
    // The pending call must not keep the object alive, nor touch it once it is gone, hence the
    // weak pointer.
    std::weak_ptr<wines_model> weakSelf = weak_from_this();
    carryCall_ = platform::RunLoop::main().schedule(platform::Duration::zero(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->carryStep();
    });
}

// Does one step and then queues the next, so other work of the run loop gets its turn in between.
void wines_model::carryStep() {
    if (!carry_.pending()) return;
    // A damaged store is given up first (and the carry begun again on the new one).
    if (damaged_ && !inTransaction_) {
        // This open() resets the carry by way of giveUpFile and schedules a new one itself if
        // there is something to carry, so nothing of the old carry may be used after it.
        open().ignore();
        return;
    }
    if (!m_database.isOpen()) return;
    const DamagedCarry::Stepped stepped = carry_.step(m_database);
    if (stepped.failure.isError()) failed(stepped.failure, "carrying the rows of a damaged file");
    // Rows and failure are looked at separately: a step that carried some rows and then failed
    // still posts the notification.
    if (stepped.rows > 0)
        platform::NotificationCenter::defaultCenter().postNotificationName(kRowsCarried);
    if (stepped.more) scheduleCarry();
}

// Returns null if the file cannot be opened or the statement not prepared. The pointer is for use
// at once and must not be kept, since a later open() may give up the file and clear the cache.
SqliteStatement* wines_model::statement(const char* sql) {
    if (open().isError()) return nullptr;
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        SqliteStatement prepared = m_database.prepare(sql);
        // Callers see only the null and report SQLITE_CANTOPEN, so damage has to be noted here;
        // otherwise retried() would not make its second attempt.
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

// Besides logging, this is where damage gets remembered. The file itself is not touched until the
// next open().
void wines_model::failed(const platform::Status& status, const char* what) {
    // SQLite's words may quote the file (a damaged schema's names): escaped.
    platform::log(std::string("message database: ") + what +
                  " failed: " + platform::logSafe(status.message()));
    if (sqliteFileDamaged(status)) damaged_ = true;
}

// Runs the operation once, and a second time only if the first run showed damage: that run's call
// of statement() then opens a new file. A busy file, for example, is reported after one run. The
// operation must therefore fetch its statement and bind its values anew each time it is called.
template <class Operation>
platform::Status wines_model::retried(const char* what, const Operation& operation) {
    platform::Status status = operation();
    if (status.isOk()) return status;
    failed(status, what);
    // No second run inside a transaction, whose earlier writes would not be in a new file.
    if (!damaged_ || inTransaction_) return status;
    status = operation();
    if (status.isError()) failed(status, what);
    return status;
}

// An error does not always mean that the row is lost: after a failure that may pass, it waits in
// unstored_ and is tried again later.
platform::Status wines_model::insertOnePrivateMessage(const PrivateData& r,
                                                      const std::optional<std::string>& selfId) {
    // Rows are stored in the order they came: the kept ones first.
    if (!inTransaction_) {
        // If an older row still has to wait, the new one is not tried but queued behind it. With A
        // kept and the file still locked, B joins as A, B and the error returned is the one A met.
        platform::Status waiting = storeUnstored();
        if (waiting.isError()) {
            keep(r, selfId);
            return waiting;
        }
    }
    platform::Status status = retried("storing a message", [&] { return insertRow(r, selfId); });
    // Other failures, such as a violated constraint, would only repeat, so the row is not kept.
    // Nor is it inside a transaction, where a kept row could be stored later although its batch
    // was rolled back.
    if (status.isError() && !inTransaction_ && mayPassLater(status)) keep(r, selfId);
    return status;
}

platform::Status wines_model::insertRow(const PrivateData& r,
                                        const std::optional<std::string>& selfId) {
    SqliteStatement* stmt = statement(kInsertMessage);
    // mayPassLater accepts this code, so a message whose statement could not be had is kept and
    // not dropped.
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

// Tells an error apart from "not there", so that a failed lookup is not taken for a new row. The
// comparisons with IS make two nulls count as equal.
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

// Stores all the new rows or none. Unlike single messages, the rows of a failed batch are not kept
// for a retry, so the caller has to pass them again. The entries of added are true only for rows
// that were inserted and committed.
platform::Status wines_model::storeReceived(const std::vector<ReceivedRow>& rows,
                                            std::vector<bool>* added) {
    if (added) added->assign(rows.size(), false);
    if (rows.empty()) return platform::Status::OK();
    // The kept rows go first for the order, and also so that findReceived can see them: a received
    // message still waiting would otherwise be stored twice.
    if (platform::Status waiting = storeUnstored(); waiting.isError()) return waiting;
    platform::Status failure;
    std::vector<bool> fresh(rows.size(), false);
    platform::Status committed = inTransaction([&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            const ReceivedRow& row = rows[i];
            // The lookup runs in the same transaction as the inserts and sees the rows just
            // written. For the list A, A, with issend "1" and A not yet stored, fresh becomes
            // true, false.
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
    // Comes before committed, which after a rollback holds only a general message and not the
    // cause.
    if (failure.isError()) return failure;
    // Handed over only after the commit; on any failure added keeps the false values set at the
    // start.
    if (committed.isOk() && added) *added = std::move(fresh);
    return committed;
}

// Works from the front and stops at the first row that must still wait, so no row overtakes an
// older one. OK means that the queue is empty.
platform::Status wines_model::storeUnstored() {
    if (unstored_.empty()) return platform::Status::OK();
    while (!unstored_.empty()) {
        const Unstored& kept = unstored_.front();
        // Called without retried(): damage counts as a passing failure, so the row stays at the
        // front and the next try, through open(), writes it to a new file.
        platform::Status status = insertRow(kept.record, kept.selfId);
        if (status.isError()) {
            // A lock still held was said when the row was kept: not once more per try.
            if (!mayPassLater(status) || sqliteFileDamaged(status))
                failed(status, "storing a kept message");
            if (mayPassLater(status)) {
                scheduleRetry();
                return status;
            }
            // A row that can never be stored must not hold up those behind it, so it is removed
            // and the loop goes on.
            platform::log("message database: a kept message is dropped");
        }
        unstored_.pop_front();
    }
    retry_.cancel();
    // The next overflow is a new one and gets its own line in the log.
    droppedUnstored_ = false;
    platform::log("message database: the kept messages are stored");
    return platform::Status::OK();
}

void wines_model::keep(const PrivateData& r, const std::optional<std::string>& selfId) {
    if (unstored_.empty()) platform::log("message database: messages are kept to be stored later");
    // The queue is bounded: at kMaxUnstored rows the oldest makes room for the new one. This is
    // logged once until the queue has been emptied.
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
    // A retry already waiting keeps its time, so a stream of new messages cannot push it back
    // again and again.
    if (retry_.isPending()) return;
    std::weak_ptr<wines_model> weakSelf = weak_from_this();
    retry_ = platform::RunLoop::main().schedule(kRetryInterval, [weakSelf] {
        // If rows must still wait, storeUnstored schedules the next try itself.
        if (auto self = weakSelf.lock()) self->storeUnstored().ignore();
    });
}

// The column numbers follow the order of MESSAGE_COLUMNS and have to change with it. Rows read
// before an error are not returned, only the error is.
platform::Result<std::vector<PrivateDataPtr>> wines_model::readRows(SqliteStatement& stmt,
                                                                    bool withRoomId) {
    // Records are made in blocks of 32 rows, each row sharing its block's one allocation: a
    // conversation read is a few allocations, not one per row (a block stays under the size
    // the allocator hands out as pages of their own, which it would map and fault in anew on
    // each read).
    constexpr size_t kBlock = 32;
    std::shared_ptr<PrivateData[]> block;
    // Starts as full so that the first row makes the first block and an empty result allocates
    // none. With 40 rows, rows 1 and 33 each make a block, and 24 records of the second stay
    // unused.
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
        // The column is selected in any case but copied only on request; otherwise roomId keeps
        // its initial value.
        if (withRoomId) stmt.readText(14, r.roomId);
        // The pointer leads to one record but shares ownership of the whole block, so a single row
        // still held keeps all 32 records alive.
        rows.emplace_back(block, &r);
    }
    if (step.isError()) return step.error();
    return rows;
}

// A failed read is logged and gives an empty list, which callers cannot tell from a conversation
// without rows. Messages waiting in unstored_ are not included.
template <class Bind>
std::vector<PrivateDataPtr> wines_model::query(const char* sql, const Bind& bind, bool withRoomId) {
    std::vector<PrivateDataPtr> rows;
    retried("reading messages", [&] {
        SqliteStatement* s = statement(sql);
        if (!s) return sqliteStatus(SQLITE_CANTOPEN);
        bind(*s);
        auto read = readRows(*s, withRoomId);
        // A SELECT that is not reset stays active and can hold its read transaction open, so this
        // is done before the error is looked at.
        s->reset();
        if (read.isError()) return read.error();
        rows = read.moveValue();
        return platform::Status::OK();
    }).ignore();
    return rows;
}

// Gives one row for each conversation, so here the room id is read too: it tells the caller which
// conversation a row stands for.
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

// For statements that return no rows. OK means that the statement ran, even if no row matched it.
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

// Commits if writes returns true and rolls back if it returns false. Calls cannot be nested, as
// SQLite refuses a BEGIN inside a transaction.
platform::Status wines_model::inTransaction(const std::function<bool()>& writes) {
    if (platform::Status opened = open(); opened.isError()) return opened;
    platform::Status status = m_database.exec("BEGIN");
    if (status.isError()) {
        failed(status, "starting a transaction");
        return status;
    }
    // While this is set, open() does not give up the file, retried() does not repeat, and
    // insertOnePrivateMessage neither stores kept rows nor keeps new ones.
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
    // A COMMIT that met a lock leaves the transaction open, and the next BEGIN would fail without
    // this. After some errors, such as a full disk, SQLite may have rolled back already; the
    // ROLLBACK then fails, which does not matter.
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

// Never returns null: if the group is unknown or the read fails, only GroupId is filled in.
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
        // Comes after the columns have been read, since their values are valid only until the
        // statement is reset.
        s->reset();
        return step.isOk() ? platform::Status::OK() : step.error();
    }).ignore();
    return info;
}

platform::Status wines_model::deleteAllGroup() {
    return run(
        kDeleteGroups, [](SqliteStatement&) {}, "deleting the groups");
}

// Writes only the type; other changes in the record are not saved. The row is found by rowId, so
// the record should be one read from this store.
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
    // An empty id and "0" both stand for "no room yet", so there is nothing to place. With a real
    // id such as "5", private rows of this peer holding NULL, '' or '0' get "5", while those
    // already in room "3" stay there.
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

// Selects by the userid column, so the result may span several rooms, and the records do not say
// which, as the room id is not read.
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
