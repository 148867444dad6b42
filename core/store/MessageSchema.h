// MessageSchema: the versions of the message database's schema, kept in the file as
// PRAGMA user_version, and the steps that bring a file from one version to the next.
// wines_model brings the file up to date each time it opens it. Version 0 is a file of the
// layout used before versions were counted (the tables as the statements use them, with or
// without their indexes) or a new, empty file; a file of a version newer than this program
// knows is used as it is. A later change of the schema adds a step. Main thread.
#pragma once

#include "core/store/SqliteDb.h"
#include "platform/foundation/Result.h"

class MessageSchema {
  public:
    // The version this program writes.
    static constexpr int kVersion = 1;

    // Runs, each in a transaction of its own, the steps from the file's version to kVersion.
    [[nodiscard]] static platform::Status migrate(SqliteDb& db);
};
