// DamagedFiles: the damaged files of a database kept beside it, named after it: "<file>.damaged"
// (the first), then "<file>.damaged.N" for N = 1, 2, ... (as many digits as it takes), each
// followed by ".carry" while its rows wait to be carried into the live file, or by ".failed" when
// it was set aside (its salvage kept ending the app before it got anywhere); their journal files
// ("-wal", "-shm") go with them. What else lies there under such names (a link, a folder, a
// FIFO, a name this program never gives) is listed for what it is and is never opened, renamed
// or removed here. No name is ever taken twice: a file is moved only onto a name that is free.
// A file moved aside takes the number after the highest taken, so that the numbers tell the
// files' age (after the highest whose next number gives names the folder allows; when none is
// left, the lowest free number): a name beside the file never keeps it from being moved aside,
// nor a file from being set aside (when the name of its own number is taken, it takes the lowest
// free number). Used by the carry of the message database's damaged files (DamagedCarry). Main
// thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/store/SqliteFileImage.h"
#include "platform/foundation/Result.h"

class DamagedFiles {
  public:
    struct Entry {
        std::string path;
        std::string number;                  // decimal, "0" for "<file>.damaged"
        bool toCarry = false;                // named "....carry"
        bool setAside = false;               // named "....failed"
        bool regular = false;                // a regular file, not a link
        SqliteFileImage::Identity identity;  // of a regular file
    };

    explicit DamagedFiles(std::string file) : file_(std::move(file)) {}

    // Every entry named as a damaged file of ours (set aside ones among them), oldest (the lowest
    // number) first.
    std::vector<Entry> list() const;
    // Moves the file (and its journal files) aside as the newest damaged file, marked to be
    // carried: its new path, or the failure (the folder cannot be written). A journal file that
    // cannot go with it is removed, so that the file started in its place never reads it.
    [[nodiscard]] platform::Result<std::string> moveAside() const;
    // Marks a file whose rows were carried: its name loses ".carry".
    [[nodiscard]] platform::Status markCarried(const Entry& entry) const;
    // Sets a file waiting to be carried aside for good (its salvage keeps ending the app): it is
    // named "<file>.damaged[.N].failed", of its own number when every name of that number but its
    // own is free, else of the lowest free number; its journal files go with it. Its new path,
    // or the failure (the file then keeps its name).
    [[nodiscard]] platform::Result<std::string> setAside(const Entry& entry) const;
    // Removes a regular file of ours (carried, waiting or set aside) and its journal files (those
    // that are regular files).
    void remove(const Entry& entry) const;

    // Whether number a is lower than number b (both decimal, without leading zeros).
    static bool lower(const std::string& a, const std::string& b);

  private:
    std::string nameOf(const std::string& number, bool toCarry) const;
    // Whether no name of the number (nor a journal of one) is taken but `except`'s; 0, EEXIST, or
    // why it cannot be told.
    int numberFree(const std::string& number, const std::string& except) const;

    std::string file_;
};
