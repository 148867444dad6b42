#include "core/store/SqliteFileImage.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/store/MessageSchema.h"
#include "core/store/SqlitePageFormat.h"
#include "platform/foundation/Log.h"

namespace {

SqliteFileImage::Identity identityFrom(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

platform::Status errnoStatus(const std::string& what) {
    return platform::Status::Error(what + ": " + std::strerror(errno));
}

// pread on a file of ours to read (closed with the reader).
class FileReader : public SqliteFileImage::Reader {
  public:
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() override { ::close(fd_); }
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        for (;;) {
            const ssize_t n = ::pread(fd_, out, length, off_t(offset));
            if (n >= 0 || errno != EINTR) return n;
        }
    }

  private:
    int fd_;
};

// The bytes of a file given whole.
class BytesReader : public SqliteFileImage::Reader {
  public:
    explicit BytesReader(std::string bytes) : bytes_(std::move(bytes)) {}
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        if (offset >= bytes_.size()) return 0;
        const size_t n = size_t(std::min<uint64_t>(length, bytes_.size() - offset));
        std::memcpy(out, bytes_.data() + offset, n);
        return ssize_t(n);
    }

  private:
    std::string bytes_;
};

// The cache's key of a block: which file, and the block's number in it.
struct BlockKey {
    char bytes[9];
    BlockKey(bool journal, uint64_t index) {
        bytes[0] = journal ? 'j' : 'f';
        std::memcpy(bytes + 1, &index, sizeof index);
    }
    std::string_view view() const { return {bytes, sizeof bytes}; }
};

// The names of the tables that the schema of `pages` lists (the rows of the table of tables, the
// B-tree rooted at page 1: type, name, table name, root page, statement), as far as it reads.
std::vector<std::string> schemaTables(const SqliteLeafPages& pages) {
    std::vector<bool> tree;
    pages.markTree(1, tree);
    std::vector<std::string> names;
    for (uint32_t n = 1; n < tree.size(); ++n) {
        if (!tree[n]) continue;
        for (const SqliteLeafRow& row : pages.rowsOf(n)) {
            if (row.values.size() < 2) continue;
            const SqliteValue& type = row.values[0];
            const SqliteValue& name = row.values[1];
            if (type.kind == SqliteValue::Kind::Text && type.bytes == "table" &&
                name.kind == SqliteValue::Kind::Text)
                names.push_back(name.bytes);
        }
    }
    return names;
}

bool namesAny(const std::vector<std::string>& names, const std::vector<std::string>& tables) {
    for (const std::string& n : names)
        for (const std::string& t : tables)
            if (strcasecmp(n.c_str(), t.c_str()) == 0) return true;
    return false;
}

}  // namespace

void SqliteFileImage::Part::setSize(uint64_t bytes) {
    size = bytes;
    const size_t blocks = size_t((bytes + kBlockBytes - 1) / kBlockBytes);
    read.assign(blocks, false);
    failed.assign(blocks, false);
}

std::vector<std::string> SqliteFileImage::messageTables() {
    std::vector<std::string> names;
    for (const OwnTable& t : MessageSchema::ownTables()) names.push_back(t.name);
    return names;
}

SqliteFileImage::SqliteFileImage() : cache_(kKeptBlocks) {}

SqliteFileImage::~SqliteFileImage() = default;

platform::Result<SqliteFileImage::Identity> SqliteFileImage::openPart(const std::string& path,
                                                                      const ReaderWrap& wrap,
                                                                      bool journal, Part& out) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) return errnoStatus(path);
    // Neither a link (which may name the live store, or anything) nor what may block an open
    // or a read (a FIFO, a device).
    if (!S_ISREG(named.st_mode)) return platform::Status::Error(path + " is not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errnoStatus(path);
    struct stat opened {};
    const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (!same) {
        ::close(fd);
        return platform::Status::Error(path + " changed while it was opened");
    }
    out.setSize(std::min<uint64_t>(uint64_t(std::max<off_t>(opened.st_size, 0)), kMaxBytes));
    out.reader = std::make_unique<FileReader>(fd);
    if (wrap) out.reader = wrap(std::move(out.reader), journal);
    return identityFrom(opened);
}

platform::Result<std::shared_ptr<const SqliteFileImage>> SqliteFileImage::open(
    const std::string& path, const ReaderWrap& wrap, const std::vector<std::string>& ownTables) {
    std::shared_ptr<SqliteFileImage> image(new SqliteFileImage());
    auto identity = openPart(path, wrap, false, image->file_);
    if (identity.isError()) return identity.error();
    image->identity_ = identity.value();
    // A journal that cannot be read is left out: the file alone is what SQLite would read.
    if (openPart(path + "-wal", wrap, true, image->journalFile_).isError())
        image->journalFile_ = {};
    image->lay(ownTables);
    return std::shared_ptr<const SqliteFileImage>(std::move(image));
}

std::shared_ptr<const SqliteFileImage> SqliteFileImage::fromBytes(
    std::string file, std::string journal, const std::vector<std::string>& ownTables) {
    std::shared_ptr<SqliteFileImage> image(new SqliteFileImage());
    for (auto [part, bytes] : {std::pair{&image->file_, &file}, {&image->journalFile_, &journal}}) {
        if (bytes->size() > kMaxBytes) bytes->resize(kMaxBytes);
        part->setSize(bytes->size());
        part->reader = std::make_unique<BytesReader>(std::move(*bytes));
    }
    image->lay(ownTables);
    return image;
}

std::optional<SqliteFileImage::Identity> SqliteFileImage::identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityFrom(st);
}

const SqliteFileImage::Block* SqliteFileImage::block(bool journal, uint64_t index) const {
    const BlockKey key(journal, index);
    if (const Block* kept = cache_.find(key.view())) return kept;
    Part& part = journal ? journalFile_ : file_;
    if (part.givenUp || part.failed[index]) return nullptr;
    const uint64_t start = index * kBlockBytes;
    const size_t want = size_t(std::min<uint64_t>(kBlockBytes, part.size - start));
    Block b;
    b.bytes.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = part.reader->readAt(start + got, b.bytes.data() + got, want - got);
        if (n < 0) {
            // The block is not asked again. A storage that fails more than it reads is left.
            part.failed[index] = true;
            ++part.failedCount;
            if (!SqliteLayoutProbe::underWay()) ++part.countedFailures;
            if (part.countedFailures >= kMaxFailedBlocks && part.countedFailures >= part.readCount)
                part.givenUp = true;
            return nullptr;
        }
        if (n == 0) break;  // the file is shorter now than it was
        got += std::min(size_t(n), want - got);
    }
    b.bytes.resize(got);
    if (got == want && !part.read[index]) {
        part.read[index] = true;
        ++part.readCount;
    }
    return &cache_.insert(std::string(key.view()), std::move(b), want);
}

bool SqliteFileImage::readPart(bool journal, uint64_t offset, char* out, size_t length) const {
    const Part& part = journal ? journalFile_ : file_;
    if (!part.reader || offset > part.size || length > part.size - offset) return false;
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        const Block* b = block(journal, at / kBlockBytes);
        const size_t inBlock = size_t(at % kBlockBytes);
        const size_t n = std::min(length - done, kBlockBytes - inBlock);
        if (!b || inBlock + n > b->bytes.size()) return false;
        std::memcpy(out + done, b->bytes.data() + inBlock, n);
        done += n;
    }
    return true;
}

void SqliteFileImage::lay(const std::vector<std::string>& ownTables) {
    size_ = file_.size;
    if (journalFile_.size == 0) return;
    // What is read here is read once, before the file's rows are: it counts no failure.
    const SqliteLayoutProbe probe;
    journal_ = SqliteLeafPages::journalPages(
        journalFile_.size, [this](uint64_t offset, size_t length, std::string& out) {
            out.resize(length);
            return readPart(true, offset, out.data(), length);
        });
    if (journal_.empty()) {
        journal_ = {};
        return;
    }
    // As many pages as the last commit says, but no more than the two files hold: up to the
    // file's last page or the journal's highest, and no more than the two files' bytes make. A
    // commit that claims more pages than there are, or a frame of a page far past the ends of
    // both, is the damage speaking.
    const uint64_t pageSize = journal_.pageSize;
    const uint64_t held =
        std::min(std::max<uint64_t>(file_.size / pageSize, journal_.frames.back().page),
                 (file_.size + journalFile_.size) / pageSize);
    size_ = std::min<uint64_t>(journal_.pageCount, held) * pageSize;
    if (const std::optional<std::string> why = foreignJournal(ownTables)) {
        platform::log("message database: the journal beside a damaged file is not its own (" +
                      *why + "): the file is read without it");
        journal_ = {};
        size_ = file_.size;
    }
}

std::optional<std::string> SqliteFileImage::foreignJournal(
    const std::vector<std::string>& ownTables) const {
    const SqliteByteSource alone = [this](uint64_t offset, size_t length, std::string& out) {
        out.resize(length);
        return readPart(false, offset, out.data(), length);
    };
    const std::optional<SqliteFileLayout> layout = SqliteFileLayout::of(file_.size, alone);
    // A journal's frames hold pages of its file's size, which cannot change while it has one.
    if (layout && layout->fromHeader && layout->pageSize != journal_.pageSize)
        return "its pages are of " + std::to_string(journal_.pageSize) + " bytes, the file's of " +
               std::to_string(layout->pageSize);
    // SQLite writes page 1 anew with every commit that changes the file's size in pages (its
    // header says the size): a journal that holds no copy of page 1 leaves the file the size the
    // file's header says.
    std::string header;
    if (!journal_.offsetOf(1) && read(0, 100, header) &&
        std::memcmp(header.data(), "SQLite format 3", 16) == 0) {
        const uint32_t said = sqlite_page::be32(header, 28);
        if (said != 0 && sqlite_page::be32(header, 24) == sqlite_page::be32(header, 92) &&
            said != journal_.pageCount)
            return "it leaves " + std::to_string(journal_.pageCount) +
                   " pages without writing page 1, whose header says " + std::to_string(said);
    }
    if (!layout || ownTables.empty()) return std::nullopt;
    if (!namesAny(schemaTables(SqliteLeafPages(*layout, alone)), ownTables)) return std::nullopt;
    const std::optional<SqliteLeafPages> joined =
        SqliteLeafPages::read(size_, [this](uint64_t offset, size_t length, std::string& out) {
            return read(offset, length, out);
        });
    if (joined && namesAny(schemaTables(*joined), ownTables)) return std::nullopt;
    return "with its pages, the file's schema names none of the tables it names without them";
}

std::optional<size_t> SqliteFileImage::copy(uint64_t offset, char* out, size_t length) const {
    if (offset >= size_) return size_t{0};
    length = size_t(std::min<uint64_t>(length, size_ - offset));
    bytesAsked_ += length;
    // Piece by piece: each page from the journal's frame of it, else from the file, else (a
    // page neither file holds) zeros.
    const uint64_t pageSize = journal_.pageSize;
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        size_t n = length - done;
        bool read = false, whole = true;
        if (pageSize) {
            const uint64_t inPage = at % pageSize;
            n = size_t(std::min<uint64_t>(n, pageSize - inPage));
            if (const auto frame = journal_.offsetOf(uint32_t(at / pageSize + 1))) {
                read = true;
                whole = readPart(true, *frame + inPage, out + done, n);
            }
        }
        if (!read && at < file_.size) {
            n = size_t(std::min<uint64_t>(n, file_.size - at));
            read = true;
            whole = readPart(false, at, out + done, n);
        }
        if (!whole) return std::nullopt;
        if (!read) std::memset(out + done, 0, n);
        done += n;
    }
    return length;
}

bool SqliteFileImage::read(uint64_t offset, size_t length, std::string& out) const {
    if (offset > size_ || length > size_ - offset) return false;
    out.resize(length);
    const std::optional<size_t> got = copy(offset, out.data(), length);
    if (!got || *got != length) return false;
    // A page neither file holds is not in the image's bytes.
    const uint64_t pageSize = journal_.pageSize;
    if (!pageSize || offset + length <= file_.size) return true;
    for (uint64_t page = std::max(offset, file_.size) / pageSize; page * pageSize < offset + length;
         ++page)
        if (!journal_.offsetOf(uint32_t(page + 1))) return false;
    return true;
}

SqliteLeafPages::Source SqliteFileImage::source() const {
    std::shared_ptr<const SqliteFileImage> self = shared_from_this();
    return [self](uint64_t offset, size_t length, std::string& out) {
        return self->read(offset, length, out);
    };
}
