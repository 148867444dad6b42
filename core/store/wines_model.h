// The message database: one SQLite file, "userMessage.sqlite" in Documents,
// holding private, group and system messages (user_privateMessage) and the
// stored groups (groupInfo). The main link stores every received message
// here; the messages screens list, store and delete rows. A row that cannot be
// stored for a while (another connection holds the file) is kept in memory and
// stored later. The file's schema is brought up to date when it is opened
// (MessageSchema). A write answers with a Status (a failure is logged here already); a read that
// fails is logged and gives its empty result, which the screens show as such. Main thread only;
// the process-wide instance is created once, under a lock.
//
// A damaged file (or a folder in its place) is moved aside (DamagedFiles) and a new one started;
// the operation that found the damage runs once more on it. The rows of the damaged files that
// can still be read are carried into the open file by DamagedCarry: its first step when the file
// is opened, the rest in steps at turns of the main run loop while the store is in use (each
// step posts kRowsCarried when it carried rows, so a list that shows them can read them again).
// A carry cut short (a quit, a kill) goes on when the file is next opened, in a later run.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/DamagedCarry.h"
#include "core/store/GroupInfo.h"
#include "core/store/PrivateData.h"
#include "core/store/SqliteDb.h"
#include "core/store/SqliteFileImage.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"

class wines_model : public std::enable_shared_from_this<wines_model> {
  public:
    // Rows kept for a later store, at most; beyond, the oldest is dropped.
    static constexpr size_t kMaxUnstored = 10000;
    // While rows are kept, they are tried again this often on the main run loop.
    static constexpr std::chrono::seconds kRetryInterval{5};
    // Damaged files kept beside the database, at most; beyond, the oldest are removed.
    static constexpr size_t kKeptDamaged = 3;
    // Posted (no object) on the main thread after a step of the carry of a damaged file's rows
    // carried rows into the store.
    static constexpr const char* kRowsCarried = "MessageStoreRowsCarried";

    // The process-wide instance on Documents/userMessage.sqlite.
    static std::shared_ptr<wines_model> shareObject();
    // Tests: forgets the process-wide instance; the next shareObject() opens the file of the
    // Documents folder of that time.
    static void resetForTesting();
    // An instance on another file (tests and benchmarks).
    static std::shared_ptr<wines_model> createAtPath(
        const std::string& path, std::chrono::milliseconds busyWait = SqliteDb::kBusyWait);

    ~wines_model();
    wines_model(const wines_model&) = delete;
    wines_model& operator=(const wines_model&) = delete;

    // Stores one message row owned by selfId (no value while nobody is
    // logged in), after the rows kept earlier. OK when stored now; a row
    // that cannot be stored now for a reason that may pass (a lock, a full
    // disk) is kept and stored by a later call or by the retry timer, except
    // inside inTransaction(), whose writes are rolled back together.
    platform::Status insertOnePrivateMessage(const PrivateData& record,
                                             const std::optional<std::string>& selfId);
    // One record per conversation of selfId, its newest row, newest
    // conversation first; roomId is set.
    std::vector<PrivateDataPtr> getTalkUser(const std::optional<std::string>& selfId);
    // Every row of one conversation of selfId, oldest first (roomId unset).
    std::vector<PrivateDataPtr> getPrivateOnePerson(const std::string& roomId,
                                                    const std::optional<std::string>& selfId);
    // The rows of that conversation stored after the row afterRowId, oldest first (roomId
    // unset): what a chat that shows the rows up to afterRowId has not shown yet.
    std::vector<PrivateDataPtr> getPrivateOnePersonAfter(const std::string& roomId,
                                                         const std::optional<std::string>& selfId,
                                                         int64_t afterRowId);
    // Deletes the conversation's rows owned by selfId.
    platform::Status deletePrivateMessage(const std::string& roomId,
                                          const std::optional<std::string>& selfId);
    platform::Status deleteMsgWithRoomid(const std::string& roomId,
                                         const std::optional<std::string>& selfId);

    platform::Status insertOneGroupInfo(const GroupInfo& info);
    // GroupId is always the argument; the rest comes from the group's last
    // stored row, when there is one.
    GroupInfoPtr fetchGroupInfo(int32_t groupId);
    platform::Status deleteAllGroup();

    // Sets "type" of the row record.rowId.
    platform::Status updatePrivateMessage(const PrivateData& record);
    // Gives roomId to selfId's private rows with the peer userId that were stored before the
    // conversation's room id was known (none, "" or "0").
    platform::Status setRoomIdOfUnplacedRows(const std::string& userId, const std::string& roomId,
                                             const std::optional<std::string>& selfId);
    // Rows whose sender is userId and owner selfId, oldest first.
    std::vector<PrivateDataPtr> getGroupWithId(const std::string& userId,
                                               const std::optional<std::string>& selfId);

    // One received message row and its owner.
    struct ReceivedRow {
        PrivateData record;
        std::optional<std::string> selfId;
    };
    // Stores a burst of received rows in one transaction, after the rows kept earlier. A row
    // already stored (same owner, conversation, sender, time, type and content: a message
    // delivered again because its acknowledgement was lost) is left out. OK when committed;
    // on a failure nothing was stored and the caller tries again later. When committed,
    // `added` (if given) tells for each row whether it was stored now (false: stored already).
    platform::Status storeReceived(const std::vector<ReceivedRow>& rows,
                                   std::vector<bool>* added = nullptr);

    // Runs several writes as one transaction (a burst of stored messages costs
    // one commit instead of one per row); `writes` answers whether to commit.
    // OK when committed; otherwise the writes are rolled back.
    platform::Status inTransaction(const std::function<bool()>& writes);

    const std::string& path() const { return path_; }
    // Rows kept for a later store.
    size_t unstoredCount() const { return unstored_.size(); }
    // Whether rows of damaged files are still being carried into the store (in steps at turns
    // of the main run loop).
    bool carrying() const { return carry_.pending(); }

  private:
    wines_model(std::string path, std::chrono::milliseconds busyWait);

    struct Unstored {
        PrivateData record;
        std::optional<std::string> selfId;
    };
    platform::Status insertRow(const PrivateData& record, const std::optional<std::string>& selfId);
    // Whether a received row like this one is stored already.
    platform::Result<bool> findReceived(const PrivateData& record,
                                        const std::optional<std::string>& selfId);
    // Stores the kept rows, oldest first; the failure when one must still wait.
    platform::Status storeUnstored();
    void keep(const PrivateData& record, const std::optional<std::string>& selfId);
    void scheduleRetry();

    // Opens the file when it is not open yet and brings its schema up to date. The one place
    // where a damaged file is given up (outside a transaction): the prepared statements are
    // dropped, the file is moved aside and a new one is started; the carry of the damaged files'
    // rows begins (DamagedCarry).
    platform::Status open();
    // Opens the file at path_ and brings its schema up to date; closed again on a failure.
    platform::Status openFile();
    // Drops the statements, closes the file and moves it aside, to be carried from.
    void giveUpFile();
    // The next step of the carry, at the next turn of the main run loop.
    void scheduleCarry();
    void carryStep();
    // Handles a failed statement: the failure is logged; a damaged file is given up by the next
    // operation (open()), never while a statement of it is in use.
    void failed(const platform::Status& status, const char* what);
    // Runs an operation; when it failed because the file is damaged (outside a transaction), runs
    // it once more on the new file started in its place.
    template <class Operation>
    platform::Status retried(const char* what, const Operation& operation);
    // The prepared statement of one of the fixed statements, ready to run;
    // nullptr when the database cannot be opened. The caller binds every
    // parameter. It stays valid until the next call of statement() or open().
    SqliteStatement* statement(const char* sql);
    // Runs a statement that returns no rows; a failure is logged.
    platform::Status run(const char* sql, const std::function<void(SqliteStatement&)>& bind,
                         const char* what);
    // Runs a statement that returns message rows; a failure is logged and gives no rows.
    template <class Bind>
    std::vector<PrivateDataPtr> query(const char* sql, const Bind& bind, bool withRoomId);
    platform::Result<std::vector<PrivateDataPtr>> readRows(SqliteStatement& stmt, bool withRoomId);

    std::string path_;
    std::chrono::milliseconds busyWait_;
    SqliteDb m_database;
    std::map<const char*, SqliteStatement> statements_;  // by statement text
    bool inTransaction_ = false;
    bool damaged_ = false;  // a statement found the file damaged: the next open() starts over
    // Damaged files moved aside may wait for their rows to be carried (at the first open of
    // this instance, and after a file was moved aside).
    bool lookForUncarried_ = true;
    std::deque<Unstored> unstored_;  // oldest first
    bool droppedUnstored_ = false;   // since the kept rows were last all stored
    platform::ScheduledCall retry_;
    DamagedCarry carry_;  // its statements go before the file is closed
    platform::ScheduledCall carryCall_;
};
