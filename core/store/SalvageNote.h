// SalvageNote: the note, beside the message database in the data folder ("<file>.salvaging"),
// of the salvages of its damaged files that are under way: for each, the file (its device, inode
// and name), the key of the carry's record in the store, the point the salvage is reading at, and
// how many times a salvage began reading there. The carry of damaged files (DamagedCarry) writes
// a file's record before each step of its salvage and takes it away when the salvage ends (a quit
// among the ends), so a start that finds a record at the point its carry's record in the store
// has got to knows how often the process died there (a crash, a signal, the power gone), and
// passes that point by after a few times; a fault in a damaged file never ends every start.
// What is found at the note's name is taken for no more than that: it is read only when it is a
// regular file, through no link, at most kMaxBytes of it, and a note that does not read as one
// of ours whole (junk, a FIFO, a folder) is no note; the file a record names is only looked for
// among the damaged files there are (DamagedFiles), never opened by a name it holds, and a record
// whose key the store does not hold is none of the store's. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

class SalvageNote {
  public:
    // A note is never longer, nor holds more records.
    static constexpr size_t kMaxBytes = 4096;
    static constexpr size_t kMaxRecords = 16;

    // The salvage of one damaged file, under way.
    struct Record {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t key = 0;    // the key of the file's carry in the store
        unsigned opens = 0;  // how many times the salvage began to open the file (no step yet)
        unsigned tries = 0;  // how many times a step of the salvage began at `point`
        std::string point;   // one word: letters, digits, '.', '-' and ':'
        std::string name;    // the damaged file's name in the folder
        bool operator==(const Record&) const = default;
    };

    // The note of the database file `file`.
    explicit SalvageNote(const std::string& file) : path_(file + ".salvaging") {}

    // The records the note holds: none when nothing is at its name or what is there does not
    // read as a note of ours whole.
    std::vector<Record> records() const;
    // Writes the note to hold `records` (none: the note is removed), in place of what was there;
    // `durable`: on the disk when it returns OK (the note and its folder flushed). A folder at
    // its name is never replaced or removed (a failure).
    [[nodiscard]] platform::Status write(const std::vector<Record>& records, bool durable) const;

    // Whether a record's words can be written (and so read back as they are).
    static bool writable(const Record& record);

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
