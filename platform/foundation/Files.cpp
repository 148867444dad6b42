/*
 * Reads, replaces, flushes and removes whole files through POSIX calls, reporting failures as a
 * Status, a false or a null pointer. An atomic write goes in a fixed order: create a new temporary
 * file, write, flush, rename, then flush the folder. Once the temporary file has been created, a
 * failed write, flush or rename removes it and leaves the target as it was.
 */
#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// Reads errno, so it has to be called before close or unlink can change it.
std::string errnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the names in the folder of path durable (a rename into it).
void flushFolderOf(const std::string& path) {
    int dfd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace

Result<Bytes> Files::readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Code 2 lets a caller tell a missing file from other failures, which carry -1.
    if (fd < 0) return Status::Error(errno == ENOENT ? 2 : -1, errnoText("cannot open", path));
    Bytes out;
    struct stat st {};
    // The size only saves reallocations; the loop reads to the end whatever it says, so a file
    // that grows or reports size 0 is still read.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    unsigned char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Status s = Status::Error(errnoText("cannot read", path));
            ::close(fd);
            return s;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

Status Files::writeAtomically(const std::string& path, std::string_view bytes, unsigned mode,
                              Sync sync) {
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    // The temporary file is always a new one, never opened through what is found at its name
    // (a file left by an earlier process of this id, or a link, a FIFO, a second name of another
    // file planted there): that name is removed (a link itself, not what it names) and the file
    // made again, exclusively.
    int fd = -1;
    // Two attempts: the first may meet an existing name and remove it, the second creates the
    // file. Any other error, or a failed unlink, ends the loop with errno set for the message.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
        if (fd < 0 && (errno != EEXIST || ::unlink(tmp.c_str()) != 0)) break;
    }
    if (fd < 0) return Status::Error(errnoText("cannot create", tmp));
    // The process's umask may have taken bits off the mode: set it.
    ::fchmod(fd, static_cast<mode_t>(mode));
    size_t off = 0;
    // write may take fewer bytes than asked, so it goes on from off until all are written.
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            Status s = Status::Error(errnoText("cannot write", tmp));
            ::close(fd);
            ::unlink(tmp.c_str());
            return s;
        }
        off += static_cast<size_t>(n);
    }
    // Must precede the rename, or a crash could leave the new name on a file whose bytes never
    // reached the disk.
    if (sync != Sync::kNone && ::fsync(fd) != 0) {
        Status s = Status::Error(errnoText("cannot flush", tmp));
        ::close(fd);
        ::unlink(tmp.c_str());
        return s;
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Status s = Status::Error(errnoText("cannot rename to", path));
        ::unlink(tmp.c_str());
        return s;
    }
    if (sync == Sync::kFileAndName) flushFolderOf(path);
    return Status::OK();
}

Status Files::writeAtomically(const std::string& path, const Bytes& bytes, unsigned mode,
                              Sync sync) {
    return writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode,
        sync);
}

Status Files::flush(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::Error(errnoText("cannot open", path));
    // fsync covers the file's data, not just what this descriptor wrote, so a read-only opening is
    // enough.
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) return Status::Error(errnoText("cannot flush", path));
    flushFolderOf(path);
    return Status::OK();
}

bool Files::exists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a missing file counts as not there.
    return ::stat(path.c_str(), &st) == 0;
}

bool Files::removeAll(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // Judged by what remains, so a path that was already missing gives true.
    return !exists(path);
}

std::FILE* Files::openForWriting(const std::string& path, bool append) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    // Opened by descriptor first because fopen has no way to ask for mode 0600. On success the
    // FILE owns the descriptor, and fclose closes it.
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) ::close(fd);
    return f;
}

bool Files::createDirectories(const std::string& path) {
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return !path.empty();
    std::filesystem::path p(path);
    // Creates parents first, going up until a folder exists: for "/a/b/c" with only "/a" there,
    // "/a/b" is made before "/a/b/c".
    if (p.has_parent_path() && p.parent_path() != p) createDirectories(p.parent_path().string());
    ::mkdir(path.c_str(), 0700);
    // The final check decides, not mkdir's result, so a folder that someone else made in the
    // meantime counts as success.
    return std::filesystem::is_directory(path, ec);
}

}  // namespace platform
