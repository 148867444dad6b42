// SqliteImageVfs: lets SQLite read a damaged file's image (SqliteFileImage) without opening the
// file again by its name: a read-only SQLite VFS of its own name over the image's bytes, on which
// a connection sees one file and nothing beside it (no journal). SQLite reads every page into a
// small cache of its own (the file is never mapped); a page that cannot be read is a read error.
// Every read is counted: past a budget of bytes, or once `stop` answers true, every read fails,
// so SQLite's work on a file that sends it round in circles stays bounded by the file's size.
// SqliteSalvage reads a damaged file's tables through it. The thread that uses the connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/store/SqliteFileImage.h"
#include "platform/foundation/Result.h"

class SqliteImageVfs {
  public:
    // A VFS over `image` through which at most `byteBudget` bytes are read.
    SqliteImageVfs(std::shared_ptr<const SqliteFileImage> image, uint64_t byteBudget,
                   std::function<bool()> stop);
    // The connections opened on it must be closed before.
    ~SqliteImageVfs();
    SqliteImageVfs(const SqliteImageVfs&) = delete;
    SqliteImageVfs& operator=(const SqliteImageVfs&) = delete;

    // The file's first 100 bytes as SQLite is to read them (a new header for a file whose own
    // is damaged).
    void setHeader(std::string header);
    // A read-only connection on the image, made for reading a file not trusted: no triggers,
    // no views, nothing from its schema run that is not known to be harmless, each page's cells
    // checked as it is read.
    [[nodiscard]] platform::Status open(sqlite3** db);

    // Whether the reads allowed have been made, or `stop` answered true.
    bool spent() const;
    bool stopped() const;
    // How many bytes of the budget SQLite's reads took so far (all of it once one was refused).
    uint64_t budgetTaken() const;

    struct State;

  private:
    std::unique_ptr<State> state_;
};
