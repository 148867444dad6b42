// SqliteFileImage: the bytes of a SQLite file as SQLite reads them, taken from a file that is not
// trusted (a damaged message database moved aside): the file, with each page that the write-ahead
// journal beside it ("<path>-wal") holds in a committed frame read from there, and as many pages
// as the journal's last commit says, never more than the two files hold. Read by SqliteLeafPages,
// and by SQLite through SqliteImageVfs, for the salvage of a damaged store (SqliteSalvage); the
// message database (wines_model) opens one for each damaged file it carries. One thread at a time.
//
// - The files are opened only when they are regular files and not links (a journal that is not is
//   left out), never blocking; nothing is written.
// - The journal's frames are taken as SQLite takes them (SqliteLeafPages::journalPages: their
//   salts and cumulative checksums, up to the last commit), so the frames of a transaction that
//   never committed are never read.
// - A journal that is not the file's own (another database's, placed beside it) is left out, the
//   file read alone, and the log says why: its frames hold pages of another size than those of a
//   file whose header its pages bear out; or it holds no copy of page 1 (which SQLite writes anew
//   with every commit that changes the file's size) and its last commit leaves the file another
//   size than the file's header says; or its schema (the table of tables with the journal's pages)
//   names none of the tables `ownTables` names while the file's own schema names one of them.
// - Bytes are read with pread into a cache of blocks of our own (at most kKeptBlocks blocks of
//   kBlockBytes, the blocks used least lately let go), never mapped: what another process does to
//   the files meanwhile (truncates them, writes another file over them) and a read error of the
//   storage only make some bytes unreadable, which a read reports.
// - A block whose read failed is remembered (a bit a block of the files' sizes) and never asked
//   of its file again; failedBlocks() tells how many. A storage that keeps failing is given up:
//   once kMaxFailedBlocks blocks of a file have failed, and no fewer than have read, nothing more
//   of it is asked (the rest of it reads as unreadable at once). The reads of a probe of the
//   file's layout (SqliteLayoutProbe), and those made at the open to decide on the journal, count
//   no failure towards that.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The bytes read are kept in blocks of this size, at most kKeptBlocks of them (4 MiB).
    static constexpr size_t kBlockBytes = 4096;
    static constexpr size_t kKeptBlocks = 1024;
    // A file of which this many blocks failed to read, and no fewer read, is read no further.
    static constexpr size_t kMaxFailedBlocks = 256;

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

    // The tables of the message database (MessageSchema::ownTables()): those a journal beside
    // one of its files must not hide.
    static std::vector<std::string> messageTables();

    // The file at `path` and its journal. Fails when the file is missing, is not a regular file
    // (a link, a folder, a FIFO, ...) or cannot be opened.
    [[nodiscard]] static platform::Result<std::shared_ptr<const SqliteFileImage>> open(
        const std::string& path, const ReaderWrap& wrap = {},
        const std::vector<std::string>& ownTables = messageTables());
    // The image of a file's and its journal's bytes (tests, fuzzing); its identity is all 0.
    static std::shared_ptr<const SqliteFileImage> fromBytes(
        std::string file, std::string journal,
        const std::vector<std::string>& ownTables = messageTables());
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
    // How many bytes were asked of the image so far, by read() and copy(): those its cache held
    // among them, and those that could not be read.
    uint64_t bytesAsked() const { return bytesAsked_; }
    // How many distinct blocks of the file or its journal failed to read so far.
    size_t failedBlocks() const { return file_.failedCount + journalFile_.failedCount; }

  private:
    // One of the two files: read through its reader, up to the size it had when it was opened.
    struct Part {
        std::unique_ptr<Reader> reader;
        uint64_t size = 0;
        // By block number: the blocks that read whole once, and those whose read failed.
        std::vector<bool> read, failed;
        size_t readCount = 0, failedCount = 0;
        size_t countedFailures = 0;  // of the failed: those of no probe
        bool givenUp = false;
        void setSize(uint64_t bytes);
    };
    // The bytes of one block of a part: fewer than the block holds when the file ends sooner.
    struct Block {
        std::string bytes;
    };
    SqliteFileImage();
    // The journal's frames and the image's size, from the two files.
    void lay(const std::vector<std::string>& ownTables);
    // Why the journal laid is not the file's own, or none.
    std::optional<std::string> foreignJournal(const std::vector<std::string>& ownTables) const;
    static platform::Result<Identity> openPart(const std::string& path, const ReaderWrap& wrap,
                                               bool journal, Part& out);
    // Copies `length` bytes at `offset` of a part into `out`; false when not all can be read.
    bool readPart(bool journal, uint64_t offset, char* out, size_t length) const;
    // The block, or null when it cannot be read.
    const Block* block(bool journal, uint64_t index) const;

    Identity identity_;
    mutable Part file_, journalFile_;
    SqliteLeafPages::JournalPages journal_;
    uint64_t size_ = 0;
    mutable platform::LruCache<Block> cache_;
    mutable uint64_t bytesAsked_ = 0;
};
