// PictureFile: a picture file opened for reading, checked on what was opened. The name is
// opened once, never following a link at it and never waiting on its open (a FIFO or a device
// at the name is no picture); the descriptor is kept only when it is a regular file of at most
// the bound it was opened with. What is read then comes from that very file, whatever the name
// comes to stand for later; its identity lets a caller tell that a name opened again is still
// the file it looked at before. Used by Image to read picture files and by the image picker
// to list and pick the album's pictures. Any thread; one object on one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class PictureFile {
  public:
    // Which file it is: its device and inode.
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // Opens `path`; not open (isOpen false) when there is nothing to read there, it is a link,
    // no regular file, or larger than maxBytes.
    PictureFile(const std::string& path, int64_t maxBytes);
    // A file not open.
    PictureFile() = default;
    ~PictureFile();
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    Identity identity() const { return identity_; }
    // Its size when it was opened (it may change while it is read).
    int64_t size() const { return size_; }
    // Reads up to n bytes from `offset` into `into`; fewer at the end, 0 at the end or on an
    // error (the bytes end there). The file's own position is not used: the same file can be
    // read again from its start.
    size_t readAt(int64_t offset, uint8_t* into, size_t n) const;

  private:
    void close();
    int fd_ = -1;
    Identity identity_;
    int64_t size_ = 0;
};

}  // namespace platform
