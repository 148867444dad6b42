#include "core/store/SqliteFileImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

SqliteFileImage::Identity identityFrom(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

platform::Status errnoStatus(const std::string& what) {
    return platform::Status::Error(what + ": " + std::strerror(errno));
}

}  // namespace

SqliteFileImage::~SqliteFileImage() {
    for (Mapping* m : {&file_, &journalFile_})
        if (m->mapped) ::munmap(const_cast<char*>(m->data), m->size);
}

platform::Result<SqliteFileImage::Identity> SqliteFileImage::map(const std::string& path,
                                                                 Mapping& out) {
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
    const size_t size =
        size_t(std::min<uint64_t>(uint64_t(std::max<off_t>(opened.st_size, 0)), kMaxBytes));
    if (size > 0) {
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            const platform::Status failed = errnoStatus(path);
            ::close(fd);
            return failed;
        }
        out.data = static_cast<const char*>(data);
        out.size = size;
        out.mapped = true;
    }
    ::close(fd);
    return identityFrom(opened);
}

platform::Result<std::shared_ptr<const SqliteFileImage>> SqliteFileImage::open(
    const std::string& path) {
    std::shared_ptr<SqliteFileImage> image(new SqliteFileImage());
    auto identity = map(path, image->file_);
    if (identity.isError()) return identity.error();
    image->identity_ = identity.value();
    // A journal that cannot be read is left out: the file alone is what SQLite would read.
    (void)map(path + "-wal", image->journalFile_);
    image->lay();
    return std::shared_ptr<const SqliteFileImage>(std::move(image));
}

std::shared_ptr<const SqliteFileImage> SqliteFileImage::fromBytes(std::string file,
                                                                  std::string journal) {
    std::shared_ptr<SqliteFileImage> image(new SqliteFileImage());
    for (auto [m, bytes] : {std::pair{&image->file_, &file}, {&image->journalFile_, &journal}}) {
        m->owned = std::move(*bytes);
        if (m->owned.size() > kMaxBytes) m->owned.resize(kMaxBytes);
        m->data = m->owned.data();
        m->size = m->owned.size();
    }
    image->lay();
    return image;
}

std::optional<SqliteFileImage::Identity> SqliteFileImage::identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityFrom(st);
}

void SqliteFileImage::lay() {
    size_ = file_.size;
    if (journalFile_.size == 0) return;
    const Mapping& j = journalFile_;
    journal_ = SqliteLeafPages::journalPages(
        j.size, [&j](uint64_t offset, size_t length, std::string& out) {
            if (offset > j.size || length > j.size - offset) return false;
            out.assign(j.data + offset, length);
            return true;
        });
    if (journal_.offsets.empty()) {
        journal_ = {};
        return;
    }
    // As many pages as the last commit says, but no more than the two files hold: a commit that
    // claims more pages than there are is the damage speaking.
    const uint64_t pageSize = journal_.pageSize;
    const uint64_t held =
        std::max<uint64_t>(file_.size / pageSize, journal_.offsets.rbegin()->first);
    size_ = std::min<uint64_t>(journal_.pageCount, held) * pageSize;
}

namespace {

// The pieces the image's bytes [offset, offset + length) are made of, in order: fn(at, bytes, n)
// for n bytes at `at` of the range, from `bytes` (null: a page neither file holds).
template <class Fn>
void forPieces(uint64_t offset, size_t length, const char* file, size_t fileSize,
               const char* journal, const SqliteLeafPages::JournalPages& frames, const Fn& fn) {
    const uint64_t pageSize = frames.pageSize;
    size_t done = 0;
    while (done < length) {
        const uint64_t at = offset + done;
        size_t n = length - done;
        const char* from = nullptr;
        if (pageSize) {
            const uint64_t inPage = at % pageSize;
            n = size_t(std::min<uint64_t>(n, pageSize - inPage));
            const auto found = frames.offsets.find(uint32_t(at / pageSize + 1));
            if (found != frames.offsets.end()) from = journal + found->second + inPage;
        }
        if (!from && at < fileSize) {
            n = size_t(std::min<uint64_t>(n, fileSize - at));
            from = file + at;
        }
        fn(done, from, n);
        done += n;
    }
}

}  // namespace

bool SqliteFileImage::read(uint64_t offset, size_t length, std::string& out) const {
    if (offset > size_ || length > size_ - offset) return false;
    bytesRead_ += length;
    out.resize(length);
    bool whole = true;
    forPieces(offset, length, file_.data, file_.size, journalFile_.data, journal_,
              [&](size_t at, const char* from, size_t n) {
                  if (from) {
                      std::memcpy(out.data() + at, from, n);
                  } else {
                      whole = false;
                  }
              });
    return whole;
}

size_t SqliteFileImage::copy(uint64_t offset, char* out, size_t length) const {
    if (offset >= size_) return 0;
    length = size_t(std::min<uint64_t>(length, size_ - offset));
    bytesRead_ += length;
    forPieces(offset, length, file_.data, file_.size, journalFile_.data, journal_,
              [&](size_t at, const char* from, size_t n) {
                  if (from) {
                      std::memcpy(out + at, from, n);
                  } else {
                      std::memset(out + at, 0, n);
                  }
              });
    return length;
}

const char* SqliteFileImage::contiguous(uint64_t offset, size_t length) const {
    if (length == 0 || offset > size_ || length > size_ - offset) return nullptr;
    const char* whole = nullptr;
    forPieces(offset, length, file_.data, file_.size, journalFile_.data, journal_,
              [&](size_t at, const char* from, size_t n) {
                  if (at == 0 && n == length) whole = from;
              });
    if (whole) bytesRead_ += length;
    return whole;
}

SqliteLeafPages::Source SqliteFileImage::source() const {
    std::shared_ptr<const SqliteFileImage> self = shared_from_this();
    return [self](uint64_t offset, size_t length, std::string& out) {
        return self->read(offset, length, out);
    };
}
