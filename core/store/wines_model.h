// The message database: one SQLite file, "userMessage.sqlite" in Documents,
// holding private, group and system messages (user_privateMessage) and the
// stored groups (groupInfo). The main link stores every received message
// here; the messages screens list, store and delete rows. Main thread only;
// the process-wide instance is created once, under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/GroupInfo.h"
#include "core/store/PrivateData.h"
#include "core/store/SqliteDb.h"

class wines_model {
  public:
    // The process-wide instance on Documents/userMessage.sqlite.
    static std::shared_ptr<wines_model> shareObject();
    // An instance on another file (tests and benchmarks).
    static std::shared_ptr<wines_model> createAtPath(const std::string& path);

    ~wines_model();
    wines_model(const wines_model&) = delete;
    wines_model& operator=(const wines_model&) = delete;

    // Stores one message row owned by selfId (no value while nobody is
    // logged in). True when stored.
    bool insertOnePrivateMessage(const PrivateData& record,
                                 const std::optional<std::string>& selfId);
    // One record per conversation of selfId, its newest row, newest
    // conversation first; roomId is set.
    std::vector<PrivateDataPtr> getTalkUser(const std::optional<std::string>& selfId);
    // Every row of one conversation of selfId, oldest first (roomId unset).
    std::vector<PrivateDataPtr> getPrivateOnePerson(const std::string& roomId,
                                                    const std::optional<std::string>& selfId);
    // Deletes the conversation's rows owned by selfId.
    void deletePrivateMessage(const std::string& roomId, const std::optional<std::string>& selfId);
    void deleteMsgWithRoomid(const std::string& roomId, const std::optional<std::string>& selfId);

    bool insertOneGroupInfo(const GroupInfo& info);
    // GroupId is always the argument; the rest comes from the group's last
    // stored row, when there is one.
    GroupInfoPtr fetchGroupInfo(int32_t groupId);
    void deleteAllGroup();

    // Sets "type" of the row record.rowId.
    void updatePrivateMessage(const PrivateData& record);
    // Rows whose sender is userId and owner selfId, oldest first.
    std::vector<PrivateDataPtr> getGroupWithId(const std::string& userId,
                                               const std::optional<std::string>& selfId);

    // Runs several writes as one transaction (a burst of stored messages costs
    // one commit instead of one per row). True when committed; on failure the
    // writes are rolled back.
    bool inTransaction(const std::function<bool()>& writes);

    const std::string& path() const { return path_; }

  private:
    explicit wines_model(std::string path);

    // Opens the file when it is not open yet; false when it cannot be.
    bool open();
    // Handles a failed statement: a damaged file is moved aside and a new
    // one started on the next operation.
    void failed(int rc, const char* what);
    void moveAside();
    // The prepared statement of one of the fixed statements, reset; nullptr
    // when the database cannot be opened.
    SqliteStatement* statement(const char* sql);
    // Runs a statement that returns no rows; false (logged) on failure.
    bool run(const char* sql, const std::function<void(SqliteStatement&)>& bind, const char* what);
    std::vector<PrivateDataPtr> readRows(SqliteStatement& stmt, bool withRoomId);

    std::string path_;
    SqliteDb m_database;
    std::map<const char*, SqliteStatement> statements_;  // by statement text
};
