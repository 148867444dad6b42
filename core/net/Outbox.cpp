#include "core/net/Outbox.h"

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
#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".packet";
constexpr size_t kSequenceDigits = 20;

uint32_t u32At(const platform::Bytes& p, size_t at) {
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 |
           uint32_t(p[at + 3]);
}

bool isMessageName(const std::string& name) {
    return name.size() > kSequenceDigits + kSuffix.size() && name.ends_with(kSuffix) &&
           name[kSequenceDigits] == '-' && name.find_first_not_of("0123456789") == kSequenceDigits;
}

// A regular file of at most `limit` bytes, read whole: no symlink is followed, and opening a
// FIFO or a device does not block.
platform::Result<platform::Bytes> readRegularFile(const std::string& path, size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) return platform::Status::Error("a symbolic link");
        return platform::Status::Error(errno, std::strerror(errno));
    }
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

}  // namespace

Outbox::Outbox(std::string folder) : folder_(std::move(folder)) {}

std::string Outbox::pathOf(const std::string& name) const {
    return folder_ + "/" + name;
}

std::optional<std::string> Outbox::senderOf(const platform::Bytes& p) {
    // The client data packet of Utils (magic, command 1, both lengths n + 8), type 10013 or
    // 10041, whose body starts with the sender's short string.
    const size_t header = Utils::kClientHeaderLength;
    if (p.size() < header + 2 || !std::equal(p.begin(), p.begin() + 4, Utils::kPacketMagic) ||
        p[4] != Utils::kCommandData || u32At(p, 9) != p.size() - 15 ||
        u32At(p, 15) != p.size() - 15)
        return std::nullopt;
    const int type = p[19] << 8 | p[20];
    if (type != 10013 && type != 10041) return std::nullopt;
    const auto body = std::span<const uint8_t>(p).subspan(header);
    auto sender = Utils::byteToShortString(body, 0);
    if (!sender) return std::nullopt;
    return std::string(sender->begin(), sender->end());
}

void Outbox::setAside(const std::string& name, const std::string& why) {
    const std::string path = pathOf(name);
    std::error_code ec;
    if (aside_ < kMaxAside && platform::Files::createDirectories(asideFolder())) {
        fs::rename(path, asideFolder() + "/" + name, ec);
        if (!ec) {
            ++aside_;
            platform::log("outbox: " + name + " is " + why + "; moved aside");
            return;
        }
    }
    // Not moved: removed (a symlink itself, never what it points to).
    fs::remove_all(path, ec);
    platform::log("outbox: " + name + " is " + why + "; removed" +
                  (ec ? " (failed: " + ec.message() + ")" : ""));
}

std::optional<platform::Bytes> Outbox::readMessage(const std::string& name) {
    auto bytes = readRegularFile(pathOf(name), kMaxFileBytes);
    if (bytes.isError()) {
        if (bytes.error().code() == ENOENT) return std::nullopt;
        setAside(name, bytes.error().message());
        return std::nullopt;
    }
    if (!senderOf(bytes.value())) {
        setAside(name, "no typed message");
        return std::nullopt;
    }
    return bytes.moveValue();
}

void Outbox::read() {
    read_ = true;
    entries_.clear();
    std::error_code ec;
    aside_ =
        size_t(std::distance(fs::directory_iterator(asideFolder(), ec), fs::directory_iterator()));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (isMessageName(name)) {
            names.push_back(name);
            continue;
        }
        // A temporary file of a write that did not finish (the app killed): that message was
        // never kept. Another process's write under way has its own id in the name.
        const auto at = name.rfind(".tmp-");
        if (at == std::string::npos) {
            setAside(name, "not an outbox file");
            continue;
        }
        const pid_t writer = pid_t(std::strtol(name.c_str() + at + 5, nullptr, 10));
        const bool othersWrite =
            writer > 0 && writer != ::getpid() && (::kill(writer, 0) == 0 || errno == EPERM);
        if (othersWrite) continue;
        std::error_code removed;
        if (entry.symlink_status(removed).type() == fs::file_type::regular) {
            fs::remove(entry.path(), removed);
            platform::log("outbox: removed the rest of a write that did not finish: " + name);
        } else {
            setAside(name, "not an outbox file");
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto bytes = readMessage(name);
        if (!bytes) continue;
        next_ = std::max<uint64_t>(next_, std::strtoull(name.c_str(), nullptr, 10) + 1);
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
    if (!platform::Files::createDirectories(folder_))
        return platform::Status::Error("the outbox folder cannot be made");
    char name[64];
    std::snprintf(name, sizeof name, "%020" PRIu64 "-%d.packet", next_, int(::getpid()));
    // On the disk before the new name: a crash leaves the whole message or none.
    platform::Status written = platform::Files::writeAtomically(
        pathOf(name), std::string_view(reinterpret_cast<const char*>(packet.data()), packet.size()),
        0600, platform::Files::Sync::kFile);
    if (written.isError()) return written;
    ++next_;
    entries_.push_back({name, *sender, ++numbers_, false});
    return entries_.back().number;
}

std::vector<Outbox::Message> Outbox::handOut(const std::string& identity) {
    if (!read_) read();
    std::vector<Message> out;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->handedOut || it->sender != identity) {
            ++it;
            continue;
        }
        // Read again: the file may have changed since it was indexed.
        auto bytes = readMessage(it->name);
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

void Outbox::written(uint64_t number) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [number](const Entry& e) { return e.number == number; });
    if (it == entries_.end()) return;
    if (::unlink(pathOf(it->name).c_str()) != 0 && errno != ENOENT)
        platform::logf("outbox: a sent message's file cannot be removed (%s)",
                       std::strerror(errno));
    entries_.erase(it);
}

void Outbox::giveBack() {
    for (Entry& e : entries_) e.handedOut = false;
}
