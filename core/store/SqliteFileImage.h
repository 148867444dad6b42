// SqliteFileImage: the bytes of a SQLite file as SQLite reads them, taken from a file that is not
// trusted (a damaged message database moved aside): the file, with each page that the write-ahead
// journal beside it ("<path>-wal") holds in a committed frame read from there, and as many pages
// as the journal's last commit says, never more than the two files hold. The files are opened only
// when they are regular files and not links (a journal that is not is left out), never blocking,
// and mapped read-only; nothing is written. Read by SqliteLeafPages, and by SQLite through
// SqliteImageVfs, for the salvage of a damaged store (SqliteSalvage). One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/store/SqliteLeafPages.h"
#include "platform/foundation/Result.h"

class SqliteFileImage : public std::enable_shared_from_this<SqliteFileImage> {
  public:
    // Which file it is: its device and inode, its size and when it was last written.
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const Identity&) const = default;
    };
    // A file (or journal) is read up to this size: the rest of a larger one is left.
    static constexpr uint64_t kMaxBytes = uint64_t(1) << 30;

    // The file at `path` and its journal. Fails when the file is missing, is not a regular file
    // (a link, a folder, a FIFO, ...) or cannot be read.
    [[nodiscard]] static platform::Result<std::shared_ptr<const SqliteFileImage>> open(
        const std::string& path);
    // The image of a file's and its journal's bytes (tests, fuzzing); its identity is all 0.
    static std::shared_ptr<const SqliteFileImage> fromBytes(std::string file, std::string journal);
    // The identity of the file at `path` itself (not of what a link names), or none.
    static std::optional<Identity> identityOf(const std::string& path);

    ~SqliteFileImage();
    SqliteFileImage(const SqliteFileImage&) = delete;
    SqliteFileImage& operator=(const SqliteFileImage&) = delete;

    const Identity& identity() const { return identity_; }
    // The image's size in bytes.
    uint64_t size() const { return size_; }
    // Whether pages come from a journal.
    bool hasJournal() const { return !journal_.offsets.empty(); }

    // Fills `out` with the `length` bytes at `offset`; false when they are not all in the image.
    bool read(uint64_t offset, size_t length, std::string& out) const;
    // Copies the bytes at `offset` into `out`, at most `length`: how many the image has there
    // (a page that neither file holds reads as zeros).
    size_t copy(uint64_t offset, char* out, size_t length) const;
    // The `length` bytes at `offset` where they lie in one piece in a file (a page of the file,
    // or one of a journal frame), else null.
    const char* contiguous(uint64_t offset, size_t length) const;
    // The image as SqliteLeafPages reads it (holding the image).
    SqliteLeafPages::Source source() const;
    // How many bytes were read of it so far, by read(), copy() and contiguous().
    uint64_t bytesRead() const { return bytesRead_; }

  private:
    struct Mapping {
        const char* data = nullptr;
        size_t size = 0;
        bool mapped = false;  // else data points into `owned`
        std::string owned;
    };
    SqliteFileImage() = default;
    void lay();  // the journal's frames and the image's size, from the two files
    static platform::Result<Identity> map(const std::string& path, Mapping& out);

    Identity identity_;
    Mapping file_, journalFile_;
    SqliteLeafPages::JournalPages journal_;
    uint64_t size_ = 0;
    mutable uint64_t bytesRead_ = 0;
};
