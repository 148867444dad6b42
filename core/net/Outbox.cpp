#include "core/net/Outbox.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"

namespace {

constexpr std::string_view kSuffix = ".packet";
constexpr size_t kSequenceDigits = 20;

uint32_t u32At(const platform::Bytes& p, size_t at) {
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 |
           uint32_t(p[at + 3]);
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

void Outbox::read() {
    namespace fs = std::filesystem;
    names_.clear();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name.size() > kSequenceDigits + kSuffix.size() &&
                          name.ends_with(kSuffix) && name[kSequenceDigits] == '-' &&
                          name.find_first_not_of("0123456789") == kSequenceDigits;
        if (!ours) {
            // A temporary file of a write that did not finish (the app killed): that message
            // was never kept. Another process's write under way has its own id in the name.
            const auto at = name.rfind(".tmp-");
            const pid_t writer = at == std::string::npos
                                     ? 0
                                     : pid_t(std::strtol(name.c_str() + at + 5, nullptr, 10));
            const bool othersWrite =
                writer > 0 && writer != ::getpid() && (::kill(writer, 0) == 0 || errno == EPERM);
            if (!othersWrite) {
                std::error_code removed;
                fs::remove(entry.path(), removed);
                platform::log("outbox: removed a file that holds no message: " + name);
            }
            continue;
        }
        names_.push_back(name);
        next_ = std::max<uint64_t>(next_, std::strtoull(name.c_str(), nullptr, 10) + 1);
    }
    std::sort(names_.begin(), names_.end());
    read_ = true;
}

size_t Outbox::count() {
    if (!read_) read();
    return names_.size();
}

platform::Status Outbox::add(const platform::Bytes& packet) {
    if (!read_) read();
    if (names_.size() >= kMaxMessages) return platform::Status::Error("too many messages wait");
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
    names_.emplace_back(name);
    return platform::Status::OK();
}

std::vector<platform::Bytes> Outbox::take(const std::string& identity) {
    // Read again: another instance may have added or taken messages meanwhile.
    read();
    std::vector<platform::Bytes> taken;
    std::vector<std::string> kept;
    for (const std::string& name : names_) {
        const std::string path = pathOf(name);
        auto bytes = platform::Files::readFile(path);
        if (bytes.isError()) continue;  // taken by another instance
        const auto sender = senderOf(bytes.value());
        if (!sender) {
            platform::log("outbox: removed a file that holds no message: " + name);
            ::unlink(path.c_str());
            continue;
        }
        if (*sender != identity) {
            kept.push_back(name);
            continue;
        }
        // Removed first: whoever removes it sends it, once.
        if (::unlink(path.c_str()) != 0) {
            if (errno != ENOENT) {
                platform::logf("outbox: a kept message cannot be taken (%s); it waits",
                               std::strerror(errno));
                kept.push_back(name);
            }
            continue;
        }
        taken.push_back(std::move(bytes.value()));
    }
    names_ = std::move(kept);
    return taken;
}
