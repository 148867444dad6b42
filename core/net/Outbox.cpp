/*
 * Keeps each message packet as one file and mirrors the files in entries_, an in-memory index
 * sorted oldest first. The folder is opened and listed by read() on the first call that needs it,
 * and later file operations go through the descriptor it leaves in fd_. A packet enters through
 * add(), which writes the file before the index entry; handOut() rereads the file and marks the
 * entry, and then either delivered() drops both or giveBack() clears the mark. Entries that do not
 * belong here go through setAside() and moveAside() into a second folder beside the first.
 */
#include "core/net/Outbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace {

constexpr std::string_view kSuffix = ".packet";
constexpr std::string_view kTemporary = ".tmp-";
// Twenty digits hold the largest uint64_t, 18446744073709551615, so with zero padding the text
// order of names equals their numeric order. The width must match the %020 format in add(), or
// read() would no longer recognise the files.
constexpr size_t kSequenceDigits = 20;
// Names tried in the aside folder for one entry ("name", "name.1", ...).
constexpr int kAsideNames = 100;

// Reads big-endian: the bytes 00 00 01 02 give 258. There is no bounds check, so the caller must
// know that p holds at least at + 4 bytes.
uint32_t u32At(const platform::Bytes& p, size_t at) {
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 |
           uint32_t(p[at + 3]);
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<20 digits>-<digits>.packet"
bool isMessageName(std::string_view name) {
    // The length test must come first, since it keeps name[20] in range. With 20 digits, the dash
    // and the 7 characters of the suffix, a name needs at least 29 characters, which leaves one or
    // more for the process id.
    if (name.size() <= kSequenceDigits + 1 + kSuffix.size() || !name.ends_with(kSuffix) ||
        name[kSequenceDigits] != '-')
        return false;
    return allDigits(name.substr(0, kSequenceDigits)) &&
           allDigits(name.substr(kSequenceDigits + 1,
                                 name.size() - kSequenceDigits - 1 - kSuffix.size()));
}

// The writer's process id of a temporary file of ours ("<message name>.tmp-<pid>"), or 0.
pid_t temporaryWriter(std::string_view name) {
    // For "00000000000000000007-12.packet.tmp-345" the part before the marker passes as a message
    // name and the result is 345.
    const size_t at = name.rfind(kTemporary);
    if (at == std::string_view::npos || !isMessageName(name.substr(0, at))) return 0;
    const std::string_view pid = name.substr(at + kTemporary.size());
    // Nine digits reach 999999999 at most, which fits a 32-bit pid_t, so the conversion below
    // cannot overflow.
    if (!allDigits(pid) || pid.size() > 9) return 0;
    return pid_t(std::strtol(std::string(pid).c_str(), nullptr, 10));
}

std::string quoted(std::string_view name) {
    return platform::logSafe(name);
}

// The names in an open folder (not "." and ".."), read through a copy of its descriptor.
std::vector<std::string> namesIn(int fd) {
    std::vector<std::string> names;
    // closedir() also closes the descriptor given to fdopendir(), so a copy is handed over and fd
    // stays open for the caller. The copy shares its read position with fd, which is why the
    // listing is rewound before it starts. On failure the result is an empty list, the same as for
    // an empty folder.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Renames without replacing what is there; false with errno set when it cannot.
bool renameNoReplace(int from, const std::string& name, int to, const std::string& as) {
    if (::renameat2(from, name.c_str(), to, as.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean that the flag is not supported. Any other, EEXIST among them, is
    // the real answer and goes to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: look first (one process uses the folder).
    struct stat st {};
    if (::fstatat(to, as.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Sets the error the flagged rename would have given, so moveAside() and add() can react
        // to a taken name in the same way on both paths.
        errno = EEXIST;
        return false;
    }
    return ::renameat(from, name.c_str(), to, as.c_str()) == 0;
}

// A regular file of at most `limit` bytes in the open folder, read whole: no symlink is
// followed, and opening a FIFO or a device does not block.
platform::Result<platform::Bytes> readRegularFile(int folder, const std::string& name,
                                                  size_t limit) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) return platform::Status::Error("a symbolic link");
        return platform::Status::Error(errno, std::strerror(errno));
    }
    // Type and size are taken from the open descriptor, not from the name, so they describe the
    // very file that is read below even if the name is changed meanwhile. The size is checked
    // before the buffer is allocated.
    struct stat st {};
    platform::Result<platform::Bytes> result = platform::Status::Error("cannot be read");
    if (::fstat(fd, &st) != 0) {
        result = platform::Status::Error(errno, std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = platform::Status::Error("not a regular file");
    } else if (st.st_size < 0 || uint64_t(st.st_size) > limit) {
        result = platform::Status::Error("larger than a packet may be");
    } else {
        platform::Bytes bytes(size_t(st.st_size));
        size_t got = 0;
        // A read may return fewer bytes than asked, so it repeats until the buffer is full. An end
        // of file or an error stops it early, and the buffer is then cut to the bytes that
        // arrived; senderOf() later checks the lengths inside the packet.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        bytes.resize(got);
        result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

// Writes `bytes` under `name` in the open folder: to a temporary file first, on the disk before
// the new name, so that a crash leaves the whole message or none.
platform::Status writeAtomically(int folder, const std::string& name,
                                 const platform::Bytes& bytes) {
    // temporaryWriter() parses this name, so the two must change together. The process id lets a
    // later read() tell an abandoned write from one still under way.
    const std::string tmp = name + std::string(kTemporary) + std::to_string(::getpid());
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder, tmp.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        // A leftover of this process id's earlier run: ours.
        ::unlinkat(folder, tmp.c_str(), 0);
        fd = ::openat(folder, tmp.c_str(), flags, 0600);
    }
    if (fd < 0) return platform::Status::Error(errno, std::strerror(errno));
    // The error is passed by value: errno is read at the call, before close() and unlinkat() can
    // change it.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlinkat(folder, tmp.c_str(), 0);
        return platform::Status::Error(error, std::strerror(error));
    };
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes sets no errno, so EIO stands in for it and the loop cannot spin
        // without progress.
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        off += size_t(n);
    }
    if (::fsync(fd) != 0) return fail(errno);
    ::close(fd);
    // An existing message under this name is kept, and EEXIST reaches add(), which then tries the
    // next sequence number.
    if (!renameNoReplace(folder, tmp, folder, name)) {
        const int error = errno;
        ::unlinkat(folder, tmp.c_str(), 0);
        return platform::Status::Error(error, std::strerror(error));
    }
    return platform::Status::OK();
}

}  // namespace

Outbox::Outbox(std::string folder) : folder_(std::move(folder)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    const auto slash = folder_.rfind('/');
    // "/data/outbox" splits into "/data" and "outbox", "/outbox" into "/" and "outbox", and a bare
    // "outbox" gets "." as its parent. Trailing slashes are gone by now; otherwise the name would
    // come out empty.
    parent_ = slash == std::string::npos ? "." : slash == 0 ? "/" : folder_.substr(0, slash);
    name_ = slash == std::string::npos ? folder_ : folder_.substr(slash + 1);
}

Outbox::~Outbox() {
    for (int fd : {fd_, asideFd_, parentFd_})
        if (fd >= 0) ::close(fd);
}

std::optional<std::string> Outbox::senderOf(const platform::Bytes& p) {
    // The client data packet of Utils (magic, command 1, both lengths n + 8), type 10013 or
    // 10041, whose body starts with the sender's short string.
    const size_t header = Utils::kClientHeaderLength;
    // The size test guards the fixed offsets read after it. Both length fields must equal the
    // packet size less 15, so a 33-byte packet has to carry 18 at offsets 9 and 15; a truncated or
    // padded file fails here.
    if (p.size() < header + 2 || !std::equal(p.begin(), p.begin() + 4, Utils::kPacketMagic) ||
        p[4] != Utils::kCommandData || u32At(p, 9) != p.size() - 15 ||
        u32At(p, 15) != p.size() - 15)
        return std::nullopt;
    // The type is big-endian: 0x27 0x1D is 10013 and 0x27 0x39 is 10041.
    const int type = p[19] << 8 | p[20];
    if (type != 10013 && type != 10041) return std::nullopt;
    const auto body = std::span<const uint8_t>(p).subspan(header);
    auto sender = Utils::byteToShortString(body, 0);
    if (!sender) return std::nullopt;
    return std::string(sender->begin(), sender->end());
}

int Outbox::asideFd() {
    if (asideTried_ || parentFd_ < 0) return asideFd_;
    // Set before the attempt, so a failure is remembered too: later calls return -1 without trying
    // or logging again.
    asideTried_ = true;
    const std::string name = name_ + "-aside";
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd_, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && ::mkdirat(parentFd_, name.c_str(), 0700) == 0)
        fd = ::openat(parentFd_, name.c_str(), flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        platform::log("outbox: " + quoted(name) +
                      " is not a folder of ours; what is not ours stays where it is");
        return -1;
    }
    asideFd_ = fd;
    // Entries left by earlier runs count towards kMaxAside, so the limit holds across restarts.
    aside_ = namesIn(fd).size();
    return asideFd_;
}

bool Outbox::moveAside(int from, const std::string& name) {
    const int aside = asideFd();
    if (aside < 0 || aside_ >= kMaxAside) return false;
    for (int i = 0; i < kAsideNames; ++i) {
        // An entry "notes.txt" is tried as "notes.txt", then "notes.txt.1" and so on up to
        // "notes.txt.99", so nothing set aside earlier is overwritten.
        const std::string as = i == 0 ? name : name + "." + std::to_string(i);
        if (renameNoReplace(from, name, aside, as)) {
            ++aside_;
            return true;
        }
        // Only a taken name is worth another try; other errors would not go away with a different
        // name.
        if (errno != EEXIST && errno != ENOTEMPTY) return false;
    }
    return false;
}

int Outbox::openFolder() {
    if (!platform::Files::createDirectories(parent_)) return -1;
    parentFd_ = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd_ < 0) return -1;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // The first pass may have to create the folder or clear its place, and the second opens the
    // result. Even a folder just made goes through the same no-follow open and owner check before
    // its descriptor is returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::openat(parentFd_, name_.c_str(), flags);
        // Saved at once because the calls below change errno. A value of 0 further down means that
        // the open worked but the owner check did not.
        const int error = fd < 0 ? errno : 0;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) return fd;
        if (fd >= 0) ::close(fd);
        if (error == ENOENT) {
            if (::mkdirat(parentFd_, name_.c_str(), 0700) != 0 && errno != EEXIST) break;
            continue;
        }
        if (error != 0 && error != ELOOP && error != ENOTDIR) {
            errno = error;
            break;
        }
        // A link (never followed), something that is no folder, or another owner's folder:
        // that entry is set aside as it is, and a folder of our own takes its place.
        const std::string why = error == ELOOP     ? "a symbolic link"
                                : error == ENOTDIR ? "not a folder"
                                                   : "a folder of another owner";
        if (!moveAside(parentFd_, name_)) {
            platform::log("outbox: " + quoted(folder_) + " is " + why +
                          " and cannot be set aside; nothing is kept there");
            return -1;
        }
        platform::log("outbox: " + quoted(folder_) + " is " + why +
                      "; moved aside, a new folder made");
        if (::mkdirat(parentFd_, name_.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    platform::logf("outbox: %s cannot be opened (%s)", quoted(folder_).c_str(),
                   std::strerror(errno));
    return -1;
}

bool Outbox::writable() const {
    // Adding and removing names needs both write and search permission on the folder. AT_EACCESS
    // tests the effective user, the one the kernel applies to the real operations.
    return fd_ >= 0 && ::faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool Outbox::canKeep() {
    // Until read() has run, fd_ is -1 and the folder would look unwritable.
    if (!read_) read();
    return writable();
}

void Outbox::setAside(const std::string& name, const std::string& why) {
    if (moveAside(fd_, name)) {
        platform::log("outbox: " + quoted(name) + " is " + why + "; moved aside");
        return;
    }
    // Not ours: never removed.
    platform::log("outbox: " + quoted(name) + " is " + why + "; left where it is (" +
                  (asideFd_ < 0 ? std::string("no aside folder") : "the aside folder is full") +
                  ")");
}

std::optional<platform::Bytes> Outbox::readMessage(const std::string& name) {
    auto bytes = readRegularFile(fd_, name, kMaxFileBytes);
    if (bytes.isError()) {
        // The file vanished after it was listed or indexed, so there is nothing to move or to log.
        if (bytes.error().code() == ENOENT) return std::nullopt;
        setAside(name, bytes.error().message());
        return std::nullopt;
    }
    if (bytes.value().empty()) {
        // A message that went and whose file could not be removed then.
        if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT)
            platform::logf("outbox: %s went before; it cannot be removed (%s)",
                           quoted(name).c_str(), std::strerror(errno));
        return std::nullopt;
    }
    if (!senderOf(bytes.value())) {
        setAside(name, "no typed message");
        return std::nullopt;
    }
    return bytes.moveValue();
}

void Outbox::read() {
    // Set even if the folder cannot be opened: there is no second attempt in this object, fd_
    // stays -1 and add() reports an error.
    read_ = true;
    entries_.clear();
    fd_ = openFolder();
    if (fd_ < 0) return;
    std::vector<std::string> names;
    for (const std::string& name : namesIn(fd_)) {
        if (isMessageName(name)) {
            // A new message is named after every name there, read or not.
            next_ = std::max<uint64_t>(next_, std::strtoull(name.c_str(), nullptr, 10) + 1);
            names.push_back(name);
            continue;
        }
        // A temporary file of a write that did not finish (the app killed): that message was
        // never kept. Another process's write under way has its own id in the name.
        const pid_t writer = temporaryWriter(name);
        if (writer == 0) {
            setAside(name, "not an outbox file");
            continue;
        }
        // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it
        // does, under another user. A file with our own id is a leftover of an earlier process
        // that had the same id, since nothing is being written while read() runs.
        const bool othersWrite = writer != ::getpid() && (::kill(writer, 0) == 0 || errno == EPERM);
        if (othersWrite) continue;
        struct stat st {};
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            if (::unlinkat(fd_, name.c_str(), 0) == 0)
                platform::log("outbox: removed the rest of a write that did not finish: " +
                              quoted(name));
        } else {
            setAside(name, "not an outbox file");
        }
    }
    // readdir() gives no useful order; sorting the fixed-width names puts the lowest sequence, the
    // oldest message, first.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto bytes = readMessage(name);
        if (!bytes) continue;
        // senderOf() can be dereferenced unchecked because readMessage() returns only packets it
        // accepts.
        entries_.push_back({name, *senderOf(*bytes), ++numbers_, false});
    }
}

size_t Outbox::count(const std::string& identity) {
    if (!read_) read();
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [&](const Entry& e) { return e.sender == identity; }));
}

size_t Outbox::total() {
    if (!read_) read();
    return entries_.size();
}

size_t Outbox::handedOut() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(),
                                [](const Entry& e) { return e.handedOut; }));
}

platform::Result<uint64_t> Outbox::add(const platform::Bytes& packet) {
    if (!read_) read();
    const auto sender = senderOf(packet);
    if (!sender) return platform::Status::Error("not a typed message");
    if (count(*sender) >= kMaxMessages) return platform::Status::Error("too many messages wait");
    if (packet.size() > kMaxFileBytes) return platform::Status::Error("too large");
    if (fd_ < 0) return platform::Status::Error("the outbox folder cannot be used");
    // A taken name moves on to the next number at most ten times, so there are up to eleven writes
    // before EEXIST is returned.
    for (int attempt = 0;; ++attempt) {
        char name[64];
        // With next_ at 7 and process id 345 the name is "00000000000000000007-345.packet".
        std::snprintf(name, sizeof name, "%020" PRIu64 "-%d.packet", next_, int(::getpid()));
        platform::Status written = writeAtomically(fd_, name, packet);
        if (written.isError() && written.code() == EEXIST && attempt < 10) {
            ++next_;  // a name put there behind its back
            continue;
        }
        if (written.isError()) return written;
        ++next_;
        // next_ is above every name found in the folder, so appending keeps entries_ oldest first.
        // The number returned is counted separately from the sequence in the name: it starts at 1
        // in each object and is the key for delivered().
        entries_.push_back({name, *sender, ++numbers_, false});
        return entries_.back().number;
    }
}

std::vector<Outbox::Message> Outbox::handOut(const std::string& identity, size_t limit) {
    if (!read_) read();
    std::vector<Message> out;
    if (limit == 0 || entries_.empty()) return out;
    if (!writable()) {
        // A message that went could not be removed, and would go again at the next start.
        if (!saidReadOnly_)
            platform::logf("outbox: %s cannot be written; its %zu messages wait until it can",
                           quoted(folder_).c_str(), entries_.size());
        saidReadOnly_ = true;
        return out;
    }
    saidReadOnly_ = false;
    // The iterator advances in the body, because erase() already returns the following entry.
    // Skipped entries do not count towards the limit.
    for (auto it = entries_.begin(); it != entries_.end() && out.size() < limit;) {
        if (it->handedOut || it->sender != identity) {
            ++it;
            continue;
        }
        // Read again: the file may have changed since it was indexed.
        auto bytes = readMessage(it->name);
        // A missing result means readMessage() has already dealt with the file: it was gone, empty
        // or refused. In both cases the entry leaves the index, even if the file itself could not
        // be moved.
        if (!bytes || senderOf(*bytes) != identity) {
            if (bytes) setAside(it->name, "a message of another sender now");
            it = entries_.erase(it);
            continue;
        }
        it->handedOut = true;
        out.push_back({it->number, std::move(*bytes)});
        ++it;
    }
    return out;
}

void Outbox::delivered(uint64_t number) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [number](const Entry& e) { return e.number == number; });
    // An unknown number, or one already delivered, is ignored.
    if (it == entries_.end()) return;
    // Copied because erasing the entry destroys its string, and the name is still needed for the
    // file.
    const std::string name = it->name;
    // Not handed out again in this process, whatever happens to its file.
    entries_.erase(it);
    if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return;
    const int error = errno;
    // Emptied, it is a message that went: the next start does not send it again.
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // Truncation needs write permission on the file, not on the folder, so it can work where
    // removal failed. It waits until the descriptor is known to be a regular file, and fsync()
    // puts the new length on disk so that a crash does not bring the message back.
    const bool emptied = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
    const int emptyError = errno;
    if (fd >= 0) ::close(fd);
    if (emptied) {
        platform::logf(
            "outbox: the file of a message that went cannot be removed (%s); emptied, "
            "it does not go again",
            std::strerror(error));
        return;
    }
    platform::logf(
        "outbox: the file of a message that went can be neither removed (%s) nor "
        "emptied (%s): %s may go again at a later start",
        std::strerror(error), std::strerror(emptyError), quoted(name).c_str());
}

void Outbox::giveBack() {
    // Only the marks change; the next handOut() reads the files again and returns these messages
    // in their old order under the same numbers.
    for (Entry& e : entries_) e.handedOut = false;
}
