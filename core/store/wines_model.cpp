#include "core/store/wines_model.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {

// The schema, created when the tables are missing (a new installation has an
// empty file). One index, (selfId, roomid, id), serves every conversation
// statement: an owner's conversations and their newest rows, one
// conversation in storing order, and deleting a conversation. The second,
// (selfId, roomid, createTime), finds a received message stored already.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS user_privateMessage ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, userid TEXT, isSend TEXT, createTime TEXT,"
    " content TEXT, soundName TEXT, soundTime TEXT, userHeadUrl TEXT, userNickName TEXT,"
    " isVoice TEXT, selfId TEXT, sendstatus TEXT, roomid TEXT, ownerName TEXT,"
    " ownerHeadUrl TEXT, type INTEGER, ownerId INTEGER);"
    "CREATE INDEX IF NOT EXISTS user_privateMessage_owner"
    " ON user_privateMessage(selfId, roomid, id);"
    "CREATE INDEX IF NOT EXISTS user_privateMessage_time"
    " ON user_privateMessage(selfId, roomid, createTime);"
    "CREATE TABLE IF NOT EXISTS groupInfo (groupId INTEGER, ownerId INTEGER, type INTEGER,"
    " groupIcon TEXT, groupNick TEXT, ownerNick TEXT, info TEXT);";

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
bool mayPassLater(int rc) {
    switch (rc & 0xff) {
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
            return sqliteFileDamaged(rc);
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

bool wines_model::open() {
    if (m_database.isOpen()) return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int rc = m_database.open(path_, busyWait_);
        if (rc == SQLITE_OK) {
            rc = m_database.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
            if (rc == SQLITE_OK) rc = m_database.exec(kSchema);
            if (rc == SQLITE_OK) return true;
        }
        platform::log("message database: cannot open " + path_ + ": " + sqlite3_errstr(rc));
        m_database.close();
        if (!sqliteFileDamaged(rc)) return false;
        moveAside();
    }
    return false;
}

SqliteStatement* wines_model::statement(const char* sql) {
    if (!open()) return nullptr;
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        SqliteStatement prepared = m_database.prepare(sql);
        if (!prepared) return nullptr;
        found = statements_.emplace(sql, std::move(prepared)).first;
    }
    found->second.reset();
    return &found->second;
}

void wines_model::moveAside() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = path_ + ".damaged";
    for (int n = 1; fs::exists(target, ec); ++n) target = path_ + ".damaged." + std::to_string(n);
    fs::rename(path_, target, ec);
    if (ec) {
        platform::log("message database: cannot move the damaged file aside: " + ec.message());
        return;
    }
    for (const char* side : {"-wal", "-shm"}) {
        if (fs::exists(path_ + side, ec)) fs::rename(path_ + side, target + side, ec);
    }
    platform::log("message database: damaged file kept as " + target);
}

void wines_model::failed(int rc, const char* what) {
    platform::log(std::string("message database: ") + what + " failed: " + sqlite3_errstr(rc));
    if (sqliteFileDamaged(rc)) {
        statements_.clear();
        m_database.close();
        moveAside();
    }
}

bool wines_model::insertOnePrivateMessage(const PrivateData& r,
                                          const std::optional<std::string>& selfId) {
    // Rows are stored in the order they came: the kept ones first.
    if (!inTransaction_ && !storeUnstored()) {
        keep(r, selfId);
        return false;
    }
    const int rc = insertRow(r, selfId);
    if (rc == SQLITE_DONE) return true;
    failed(rc, "storing a message");
    if (!inTransaction_ && mayPassLater(rc)) keep(r, selfId);
    return false;
}

int wines_model::insertRow(const PrivateData& r, const std::optional<std::string>& selfId) {
    SqliteStatement* stmt = statement(kInsertMessage);
    if (!stmt) return SQLITE_CANTOPEN;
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
    const int rc = s.step();
    s.reset();
    return rc;
}

int wines_model::findReceived(const PrivateData& r, const std::optional<std::string>& selfId) {
    SqliteStatement* stmt = statement(kFindReceived);
    if (!stmt) return SQLITE_CANTOPEN;
    SqliteStatement& s = *stmt;
    s.bindTextUntilReset(1, selfId);
    s.bindTextUntilReset(2, r.roomId);
    s.bindTextUntilReset(3, r.createTime);
    s.bindTextUntilReset(4, r.userid);
    s.bindInt(5, r.type);
    s.bindTextUntilReset(6, r.content);
    const int rc = s.step();
    s.reset();
    return rc;
}

bool wines_model::storeReceived(const std::vector<ReceivedRow>& rows) {
    if (rows.empty()) return true;
    if (!storeUnstored()) return false;
    return inTransaction([&] {
        for (const ReceivedRow& row : rows) {
            int rc = findReceived(row.record, row.selfId);
            if (rc == SQLITE_ROW) continue;
            if (rc == SQLITE_DONE) rc = insertRow(row.record, row.selfId);
            if (rc != SQLITE_DONE) {
                failed(rc, "storing received messages");
                return false;
            }
        }
        return true;
    });
}

bool wines_model::storeUnstored() {
    if (unstored_.empty()) return true;
    while (!unstored_.empty()) {
        const Unstored& kept = unstored_.front();
        const int rc = insertRow(kept.record, kept.selfId);
        if (rc != SQLITE_DONE) {
            // A lock still held was said when the row was kept: not once more per try.
            if (!mayPassLater(rc) || sqliteFileDamaged(rc)) failed(rc, "storing a kept message");
            if (mayPassLater(rc)) {
                scheduleRetry();
                return false;
            }
            platform::log("message database: a kept message is dropped");
        }
        unstored_.pop_front();
    }
    retry_.cancel();
    droppedUnstored_ = false;
    platform::log("message database: the kept messages are stored");
    return true;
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
        if (auto self = weakSelf.lock()) (void)self->storeUnstored();
    });
}

std::vector<PrivateDataPtr> wines_model::readRows(SqliteStatement& stmt, bool withRoomId) {
    std::vector<PrivateDataPtr> rows;
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        auto r = std::make_shared<PrivateData>();
        r->rowId = static_cast<int32_t>(stmt.columnInt(0));
        r->type = static_cast<int32_t>(stmt.columnInt(1));
        r->ownerId = static_cast<int32_t>(stmt.columnInt(2));
        r->userid = stmt.columnText(3);
        r->content = stmt.columnText(4);
        r->issend = stmt.columnText(5);
        r->soundName = stmt.columnText(6);
        r->createTime = stmt.columnText(7);
        r->soundTime = stmt.columnText(8);
        r->userHeadUrl = stmt.columnText(9);
        r->userNickName = stmt.columnText(10);
        r->isvoice = stmt.columnText(11);
        r->ownerName = stmt.columnText(12);
        r->ownerHeadUrl = stmt.columnText(13);
        if (withRoomId) r->roomId = stmt.columnText(14);
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) {
        failed(rc, "reading messages");
        return {};
    }
    return rows;
}

std::vector<PrivateDataPtr> wines_model::getTalkUser(const std::optional<std::string>& selfId) {
    SqliteStatement* s = statement(kTalkUsers);
    if (!s) return {};
    s->bindText(1, selfId);
    auto rows = readRows(*s, true);
    s->reset();
    return rows;
}

std::vector<PrivateDataPtr> wines_model::getPrivateOnePerson(
    const std::string& roomId, const std::optional<std::string>& selfId) {
    SqliteStatement* s = statement(kConversation);
    if (!s) return {};
    s->bindText(1, roomId);
    s->bindText(2, selfId);
    auto rows = readRows(*s, false);
    s->reset();
    return rows;
}

bool wines_model::run(const char* sql, const std::function<void(SqliteStatement&)>& bind,
                      const char* what) {
    SqliteStatement* s = statement(sql);
    if (!s) return false;
    bind(*s);
    int rc = s->step();
    s->reset();
    if (rc != SQLITE_DONE) {
        failed(rc, what);
        return false;
    }
    return true;
}

bool wines_model::inTransaction(const std::function<bool()>& writes) {
    if (!open()) return false;
    int rc = m_database.exec("BEGIN");
    if (rc != SQLITE_OK) {
        failed(rc, "starting a transaction");
        return false;
    }
    inTransaction_ = true;
    bool ok = writes();
    inTransaction_ = false;
    if (ok) {
        rc = m_database.exec("COMMIT");
        if (rc == SQLITE_OK) return true;
        failed(rc, "committing a transaction");
    }
    if (m_database.isOpen()) (void)m_database.exec("ROLLBACK");
    return false;
}

void wines_model::deletePrivateMessage(const std::string& roomId,
                                       const std::optional<std::string>& selfId) {
    run(
        kDeleteConversation,
        [&](SqliteStatement& s) {
            s.bindText(1, roomId);
            s.bindText(2, selfId);
        },
        "deleting a conversation");
}

void wines_model::deleteMsgWithRoomid(const std::string& roomId,
                                      const std::optional<std::string>& selfId) {
    deletePrivateMessage(roomId, selfId);
}

bool wines_model::insertOneGroupInfo(const GroupInfo& g) {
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
    SqliteStatement* s = statement(kFetchGroup);
    if (!s) return info;
    s->bindInt(1, groupId);
    int rc = s->step();
    if (rc == SQLITE_ROW) {
        info->GroupImage = s->columnText(0);
        info->GroupName = s->columnText(1);
        info->FromId = static_cast<int32_t>(s->columnInt(2));
        info->Nick = s->columnText(3);
        info->Type = static_cast<int32_t>(s->columnInt(4));
        info->Info = s->columnText(5);
    }
    s->reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failed(rc, "reading a group");
    return info;
}

void wines_model::deleteAllGroup() {
    run(
        kDeleteGroups, [](SqliteStatement&) {}, "deleting the groups");
}

void wines_model::updatePrivateMessage(const PrivateData& record) {
    run(
        kUpdateType,
        [&](SqliteStatement& s) {
            s.bindInt(1, record.type);
            s.bindInt(2, record.rowId);
        },
        "updating a message");
}

void wines_model::setRoomIdOfUnplacedRows(const std::string& userId, const std::string& roomId,
                                          const std::optional<std::string>& selfId) {
    if (roomId.empty() || roomId == "0") return;
    storeUnstored();
    run(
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
    SqliteStatement* s = statement(kBySender);
    if (!s) return {};
    s->bindText(1, userId);
    s->bindText(2, selfId);
    auto rows = readRows(*s, false);
    s->reset();
    return rows;
}
