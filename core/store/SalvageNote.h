// SalvageNote: the note, beside the message database in the data folder ("<file>.salvaging"),
// that the salvage of one of its damaged files has begun and not ended. The message database
// (wines_model) writes it, durably, before it reads a damaged file, and removes it when the
// salvage has ended, however it ended (a quit among the ends); so a start that finds it knows that
// the process died in a salvage (a signal, the power gone) and does not try that file again, and
// a fault in a damaged file never ends two starts. What is found at the note's name is taken for
// no more than that: it is read only when it is a regular file, through no link, at most kMaxBytes
// of it; the file it names is only looked for among the damaged files there are (DamagedFiles),
// never opened by a name it holds. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/store/SqliteFileImage.h"
#include "platform/foundation/Result.h"

class SalvageNote {
  public:
    // A note is never longer.
    static constexpr size_t kMaxBytes = 4096;

    // The note of the database file `file`.
    explicit SalvageNote(const std::string& file) : path_(file + ".salvaging") {}

    // What a salvage that never ended left at the note's name: the device, inode and name of the
    // file it was of, when the note says them (readable).
    struct Left {
        bool readable = false;
        uint64_t device = 0;
        uint64_t inode = 0;
        std::string name;
    };
    // None when nothing is at the note's name: no salvage was left unended.
    std::optional<Left> left() const;
    // Notes that the salvage of the damaged file (its identity, its name in the folder) begins:
    // written in place of the note before, and on the disk (the note and its folder flushed)
    // when it returns OK.
    [[nodiscard]] platform::Status begin(const SqliteFileImage::Identity& file,
                                         const std::string& name) const;
    // The salvage ended (or its note was acted on): the note is removed, and the removal flushed.
    // A folder at its name is never removed.
    [[nodiscard]] platform::Status end() const;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
