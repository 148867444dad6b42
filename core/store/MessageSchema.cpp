#include "core/store/MessageSchema.h"

#include <string>

#include "platform/foundation/Log.h"

namespace {

// One step: the statements that bring a file of the version before `to` up to `to`.
struct Step {
    int to;
    const char* sql;
};

// 0 -> 1: the tables, made when missing (a new file), and the two indexes. The first,
// (selfId, roomid, id), serves every conversation statement: an owner's conversations and
// their newest rows, one conversation in storing order, and deleting a conversation. The
// second, (selfId, roomid, createTime), finds a received message stored already. A file of
// version 0 made by this program may have either, both or none of them.
const Step kSteps[] = {
    {1,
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
     " groupIcon TEXT, groupNick TEXT, ownerNick TEXT, info TEXT);"},
};

static_assert(sizeof kSteps / sizeof kSteps[0] == MessageSchema::kVersion,
              "one step for each version after 0");

}  // namespace

platform::Status MessageSchema::migrate(SqliteDb& db) {
    auto version = db.userVersion();
    if (version.isError()) return version.error();
    const int from = version.value();
    if (from > kVersion)
        platform::log("message database: schema version " + std::to_string(from) +
                      " is newer than this program's; used as it is");
    for (const Step& step : kSteps) {
        if (step.to <= from) continue;
        platform::Status status = db.exec("BEGIN");
        if (status.isOk()) status = db.exec(step.sql);
        if (status.isOk()) status = db.setUserVersion(step.to);
        if (status.isOk()) status = db.exec("COMMIT");
        if (status.isError()) {
            db.exec("ROLLBACK").ignore();
            return status;
        }
    }
    return platform::Status::OK();
}
