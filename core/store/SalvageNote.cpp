#include "core/store/SalvageNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/foundation/Files.h"

// The note, lines of text:
//
//   "salvaging 2\n"
//   then one line a record:
//   <device> " " <inode> " " <key> " " <opens> " " <tries> " " <point> " " <name> "\n"
//
// numbers in decimal, point one word of [A-Za-z0-9.:-], name the damaged file's name in the
// folder (no '/', no line break, not empty). A note of any other form is none of ours.

namespace {

constexpr std::string_view kFirstLine = "salvaging 2\n";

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
template <class Number>
bool takeNumber(std::string_view& text, Number& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ' ')
        return false;
    text.remove_prefix(size_t(end - text.data()) + 1);
    return true;
}

bool isPoint(std::string_view p) {
    if (p.empty() || p.size() > 200) return false;
    for (char c : p) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
        if (!ok) return false;
    }
    return true;
}

bool isName(std::string_view n) {
    return !n.empty() && n.find_first_of(std::string_view("/\n\0", 3)) == std::string_view::npos;
}

// The records of a note's text; false when it is not a note of ours whole.
bool parse(std::string_view text, std::vector<SalvageNote::Record>& out) {
    if (text.substr(0, kFirstLine.size()) != kFirstLine || text.back() != '\n') return false;
    text.remove_prefix(kFirstLine.size());
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        SalvageNote::Record r;
        if (!takeNumber(line, r.device) || !takeNumber(line, r.inode) || !takeNumber(line, r.key) ||
            !takeNumber(line, r.opens) || !takeNumber(line, r.tries))
            return false;
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return false;
        r.point = std::string(line.substr(0, space));
        r.name = std::string(line.substr(space + 1));
        if (!isPoint(r.point) || !isName(r.name) || out.size() >= SalvageNote::kMaxRecords)
            return false;
        out.push_back(std::move(r));
    }
    return true;
}

}  // namespace

bool SalvageNote::writable(const Record& r) {
    return isPoint(r.point) && isName(r.name);
}

std::vector<SalvageNote::Record> SalvageNote::records() const {
    struct stat named {};
    if (::lstat(path_.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return {};
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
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
    std::vector<Record> out;
    if (text.empty() || !parse(text, out)) return {};
    return out;
}

platform::Status SalvageNote::write(const std::vector<Record>& records, bool durable) const {
    struct stat st {};
    const bool present = ::lstat(path_.c_str(), &st) == 0;
    if (present && S_ISDIR(st.st_mode)) return platform::Status::Error(path_ + " is a folder");
    if (records.empty()) {
        if (!present) return platform::Status::OK();
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return errnoStatus(path_);
        if (durable) flushFolderOf(path_);
        return platform::Status::OK();
    }
    if (records.size() > kMaxRecords) return platform::Status::Error("too many records to note");
    std::string text(kFirstLine);
    for (const Record& r : records) {
        if (!writable(r)) return platform::Status::Error("a record that cannot be noted");
        text += std::to_string(r.device) + " " + std::to_string(r.inode) + " " +
                std::to_string(r.key) + " " + std::to_string(r.opens) + " " +
                std::to_string(r.tries) + " " + r.point + " " + r.name + "\n";
    }
    if (text.size() > kMaxBytes) return platform::Status::Error("a note too long to write");
    return platform::Files::writeAtomically(
        path_, text, 0600,
        durable ? platform::Files::Sync::kFileAndName : platform::Files::Sync::kNone);
}
