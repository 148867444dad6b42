#include "core/store/MessageSchema.h"

#include <cstdint>
#include <limits>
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

// The forms of the values the app writes (wines_model's insert statements, filled by the main
// link's received rows, the chat's own rows, the group notices and the group pages): a row of a
// damaged file (read through SQLite or from its leaf pages) is taken for one of ours only when it
// has them, and a table for one of ours only when it has each of these columns. Ids (of a peer, a
// conversation, the owner) are the decimal texts of integers, or empty, or NULL; a time is the
// decimal text of milliseconds; "isSend" is "1" or "0"; "isVoice" the text of the received
// "Pattern" (an integer: 1 text, 2 voice), or NULL; "type" and "ownerId" 32-bit integers; a stored
// group's "type" is 8 (from the group list) or 1 (a group just created).
ColumnForm anyText(const char* column) {
    ColumnForm f;
    f.column = column;
    f.null = true;
    f.anyText = true;
    return f;
}
ColumnForm idText(const char* column) {
    ColumnForm f;
    f.column = column;
    f.null = true;
    f.emptyText = true;
    f.decimalText = true;
    return f;
}
ColumnForm integerIn(const char* column, int64_t min, int64_t max, std::vector<int64_t> only = {}) {
    ColumnForm f;
    f.column = column;
    f.integer = true;
    f.min = min;
    f.max = max;
    f.integers = std::move(only);
    return f;
}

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

std::vector<OwnTable> MessageSchema::ownTables() {
    constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
    ColumnForm isSend;
    isSend.column = "isSend";
    isSend.texts = {"0", "1"};
    ColumnForm createTime;
    createTime.column = "createTime";
    createTime.decimalText = true;
    ColumnForm isVoice;
    isVoice.column = "isVoice";
    isVoice.null = true;
    isVoice.decimalText = true;
    OwnTable messages;
    messages.name = "user_privateMessage";
    messages.forms = {idText("userid"),
                      isSend,
                      createTime,
                      anyText("content"),
                      anyText("soundName"),
                      anyText("soundTime"),
                      anyText("userHeadUrl"),
                      anyText("userNickName"),
                      isVoice,
                      idText("selfId"),
                      anyText("sendstatus"),
                      idText("roomid"),
                      anyText("ownerName"),
                      anyText("ownerHeadUrl"),
                      integerIn("type", kInt32Min, kInt32Max),
                      integerIn("ownerId", kInt32Min, kInt32Max)};
    messages.maxRowId = kInt32Max;  // a record's row id is 32 bits
    // A received message delivered again while the carry waited (as wines_model::storeReceived
    // tells a message stored already).
    messages.sameWhen = "isSend";
    messages.sameWhenValue = "1";
    messages.sameColumns = {"selfId", "roomid", "createTime", "userid", "type", "content"};
    // A message changed later gets its type (a notice answered) or its room id (placed in its
    // conversation), never another time, owner, sender or text.
    messages.identity = {"selfId", "createTime", "userid", "content"};
    OwnTable groups;
    groups.name = "groupInfo";
    groups.forms = {integerIn("groupId", kInt32Min, kInt32Max),
                    integerIn("ownerId", kInt32Min, kInt32Max),
                    integerIn("type", 1, 8, {1, 8}),
                    anyText("groupIcon"),
                    anyText("groupNick"),
                    anyText("ownerNick"),
                    anyText("info")};
    groups.identity = {"groupId"};
    return {messages, groups};
}
