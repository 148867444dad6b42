// SqliteFileImage: the bytes of a SQLite file as SQLite reads them, taken from a file that is not
// trusted (a damaged message database moved aside): the file, with each page that the write-ahead
// journal beside it ("<path>-wal") holds in a committed frame read from there, and as many pages
// as the journal's last commit says, never more than the two files hold. The files are opened only
// when they are regular files and not links (a journal that is not is left out), never blocking;
// nothing is written. Their bytes are read with pread into a small cache of blocks of our own
// (kCacheBytes, the blocks used least lately let go), never mapped: what another process does to
// the files meanwhile (truncates them, writes another file over them) and a read error of the
// storage only make some bytes unreadable, which a read reports. Read by SqliteLeafPages, and by
// SQLite through SqliteImageVfs, for the salvage of a damaged store (SqliteSalvage). One thread
// at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/store/SqliteLeafPages.h"
#include "platform/foundation/Result.h"
#include "platform/render/LruCache.h"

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
    // The bytes read are kept in blocks of this size, at most kCacheBytes of them.
    static constexpr size_t kBlockBytes = 4096;
    static constexpr size_t kCacheBytes = size_t(4) << 20;
    // After this many failed reads of one of the files (a storage that keeps failing), nothing
    // more of it is read: the rest of it reads as unreadable at once.
    static constexpr unsigned kMaxFailedReads = 256;

    // Reads the bytes of one of the files.
    class Reader {
      public:
        virtual ~Reader() = default;
        // Reads at most `length` bytes at `offset` into `out`: how many were read (fewer, or 0,
        // where the file ends), or -1 when the read failed (errno says why).
        virtual ssize_t readAt(uint64_t offset, char* out, size_t length) = 0;
    };
    // The reader of the file (journal: false) or of its journal (true), given the plain one
    // (pread on the file opened): tests make some reads fail.
    using ReaderWrap =
        std::function<std::unique_ptr<Reader>(std::unique_ptr<Reader> plain, bool journal)>;

    // The file at `path` and its journal. Fails when the file is missing, is not a regular file
    // (a link, a folder, a FIFO, ...) or cannot be opened.
    [[nodiscard]] static platform::Result<std::shared_ptr<const SqliteFileImage>> open(
        const std::string& path, const ReaderWrap& wrap = {});
    // The image of a file's and its journal's bytes (tests, fuzzing); its identity is all 0.
    static std::shared_ptr<const SqliteFileImage> fromBytes(std::string file, std::string journal);
    // The identity of the file that opening `path` reaches (a link is followed, as SQLite
    // follows it when it opens the path), or none.
    static std::optional<Identity> identityOf(const std::string& path);

    ~SqliteFileImage();
    SqliteFileImage(const SqliteFileImage&) = delete;
    SqliteFileImage& operator=(const SqliteFileImage&) = delete;

    const Identity& identity() const { return identity_; }
    // The image's size in bytes.
    uint64_t size() const { return size_; }
    // Whether pages come from a journal.
    bool hasJournal() const { return !journal_.empty(); }

    // Fills `out` with the `length` bytes at `offset`; false when they are not all in the image
    // or some of them cannot be read.
    bool read(uint64_t offset, size_t length, std::string& out) const;
    // Copies the bytes at `offset` into `out`, at most `length`: how many the image has there
    // (a page that neither file holds reads as zeros); none when some of them cannot be read
    // (a read failed, or the file ends before the size it had when it was opened).
    std::optional<size_t> copy(uint64_t offset, char* out, size_t length) const;
    // The image as SqliteLeafPages reads it (holding the image).
    SqliteLeafPages::Source source() const;
    // How many bytes were asked of it so far, by read() and copy().
    uint64_t bytesRead() const { return bytesRead_; }
    // How many distinct blocks of the file or its journal failed to read so far.
    size_t failedBlocks() const { return size_t(file_.failedReads) + journalFile_.failedReads; }

  private:
    // One of the two files: read through its reader, up to the size it had when it was opened.
    struct Part {
        std::unique_ptr<Reader> reader;
        uint64_t size = 0;
        unsigned failedReads = 0;
    };
    // The bytes of one block of a part: fewer than the block holds when the rest cannot be read.
    struct Block {
        std::string bytes;
    };
    SqliteFileImage();
    void lay();  // the journal's frames and the image's size, from the two files
    static platform::Result<Identity> openPart(const std::string& path, const ReaderWrap& wrap,
                                               bool journal, Part& out);
    // Copies `length` bytes at `offset` of a part into `out`; false when not all can be read.
    bool readPart(bool journal, uint64_t offset, char* out, size_t length) const;
    const Block& block(bool journal, uint64_t index) const;

    Identity identity_;
    mutable Part file_, journalFile_;
    SqliteLeafPages::JournalPages journal_;
    uint64_t size_ = 0;
    mutable platform::LruCache<Block> cache_;
    mutable uint64_t bytesRead_ = 0;
};
