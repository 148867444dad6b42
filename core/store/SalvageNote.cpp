#include "core/store/SalvageNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/foundation/Files.h"

// The note, one line of text:
//
//   "salvaging " <device> " " <inode> " " <name> "\n"
//
// device and inode in decimal, name the damaged file's name in the folder (no '/', no line break).

namespace {

constexpr std::string_view kOpening = "salvaging ";

platform::Status errnoStatus(const std::string& what) {
    return platform::Status::Error(what + ": " + std::strerror(errno));
}

// Makes the names in the folder of `path` durable.
void flushFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Takes a decimal number and the space after it off the front of `text`.
bool takeNumber(std::string_view& text, uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ' ')
        return false;
    text.remove_prefix(size_t(end - text.data()) + 1);
    return true;
}

// The note's words, or not readable.
SalvageNote::Left parse(std::string_view text) {
    SalvageNote::Left left;
    if (text.substr(0, kOpening.size()) != kOpening || text.empty() || text.back() != '\n')
        return left;
    text.remove_prefix(kOpening.size());
    text.remove_suffix(1);
    if (!takeNumber(text, left.device) || !takeNumber(text, left.inode)) return left;
    if (text.empty() || text.find_first_of(std::string_view("/\n\0", 3)) != std::string_view::npos)
        return left;
    left.name = std::string(text);
    left.readable = true;
    return left;
}

}  // namespace

std::optional<SalvageNote::Left> SalvageNote::left() const {
    struct stat named {};
    if (::lstat(path_.c_str(), &named) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return Left{};  // something is there that cannot even be looked at
    }
    // Anything else at its name (a link, a folder, a FIFO) says no more than that a salvage
    // did not end.
    if (!S_ISREG(named.st_mode)) return Left{};
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Left{};
    struct stat opened {};
    std::string text;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev) {
        // One byte more than a note may have: a longer file is no note of ours.
        char buffer[kMaxBytes + 1];
        size_t got = 0;
        for (;;) {
            const ssize_t n = ::pread(fd, buffer + got, sizeof buffer - got, off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
            if (got == sizeof buffer) break;
        }
        if (got <= kMaxBytes) text.assign(buffer, got);
    }
    ::close(fd);
    return parse(text);
}

platform::Status SalvageNote::begin(const SqliteFileImage::Identity& file,
                                    const std::string& name) const {
    if (name.empty() || name.find_first_of(std::string_view("/\n\0", 3)) != std::string::npos)
        return platform::Status::Error("no file name to note: " + name);
    const std::string text = std::string(kOpening) + std::to_string(file.device) + " " +
                             std::to_string(file.inode) + " " + name + "\n";
    if (text.size() > kMaxBytes) return platform::Status::Error("a name too long to note");
    return platform::Files::writeAtomically(path_, text, 0600, platform::Files::Sync::kFileAndName);
}

platform::Status SalvageNote::end() const {
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0)
        return errno == ENOENT ? platform::Status::OK() : errnoStatus(path_);
    if (S_ISDIR(st.st_mode)) return platform::Status::Error(path_ + " is a folder");
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return errnoStatus(path_);
    flushFolderOf(path_);
    return platform::Status::OK();
}
