#include "platform/render/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

PictureFile::PictureFile(const std::string& path, int64_t maxBytes) {
    // Without following a link at the name and without waiting for a FIFO's writer or a
    // device: the checks below are made on the descriptor, so on the file that is read.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        int64_t(st.st_size) > maxBytes) {
        close();
        return;
    }
    identity_ = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    size_ = int64_t(st.st_size);
}

PictureFile::~PictureFile() {
    close();
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), size_(other.size_) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
        size_ = other.size_;
    }
    return *this;
}

void PictureFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

size_t PictureFile::readAt(int64_t offset, uint8_t* into, size_t n) const {
    if (fd_ < 0 || offset < 0) return 0;
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, into + got, n - got, off_t(offset + int64_t(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

}  // namespace platform
