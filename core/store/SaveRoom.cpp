#include "core/store/SaveRoom.h"

#include <unistd.h>

#include <filesystem>

#include "core/store/PlistFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr size_t kMaxIdLength = 32;

std::string documentsFile(const std::string& name) {
    return platform::Paths::join(platform::Paths::documents(), name);
}

// The file of an identity, or "" (logged) when the identity cannot name one.
std::string identityFile(const std::string& identity, const char* suffix) {
    if (!SaveRoom::isPlainId(identity)) {
        platform::log(std::string("refusing a file name for an identity that is not a plain id (") +
                      suffix + ")");
        return std::string();
    }
    return documentsFile(identity + suffix);
}

platform::List readList(const std::string& path) {
    if (path.empty()) return nullptr;
    return PlistFile::read(path).asList();
}

bool writeValue(const std::string& path, const platform::Value& value) {
    if (path.empty()) return false;
    return PlistFile::write(path, value);
}

// The unread counts of one file, kept between the turn's changes and its write.
struct UnreadCounts {
    std::string path;       // the file they belong to
    platform::Dict counts;  // nullptr: no file (or an unreadable one)
    bool dirty = false;
    platform::RunLoop* loop = nullptr;  // the loop the write is scheduled on
    platform::ScheduledCall write;
};

UnreadCounts& unread() {
    static UnreadCounts u;
    return u;
}

void writeUnread() {
    UnreadCounts& u = unread();
    u.write.cancel();
    if (!u.dirty) return;
    u.dirty = false;
    if (u.counts) (void)writeValue(u.path, u.counts);
}

// The counts of `path`, read from the file when the kept ones are another file's.
UnreadCounts& unreadOf(const std::string& path) {
    UnreadCounts& u = unread();
    if (u.path != path) {
        writeUnread();
        u.path = path;
        u.counts = PlistFile::read(path).asDict();
        u.dirty = false;
    }
    return u;
}

bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool SaveRoom::isPlainId(const std::string& identity) {
    if (identity.empty() || identity.size() > kMaxIdLength) return false;
    for (char c : identity) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string SaveRoom::getPath() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    std::string identity = defaults.stringForKey("UserId");
    if (identity.empty()) identity = defaults.stringForKey("TempUserId");
    return identityFile(identity, "StoreUpRooms.plist");
}

platform::List SaveRoom::readRooms() {
    return readList(getPath());
}

bool SaveRoom::saveAllRoom(const platform::List& rooms) {
    if (!rooms) return false;
    return writeValue(getPath(), rooms);
}

bool SaveRoom::saveRoomID(const platform::Value& /*roomId*/, const platform::Dict& row) {
    std::string path = getPath();
    if (path.empty() || !row) return false;
    platform::List rooms = readList(path);
    if (!rooms) rooms = platform::Array::make();
    rooms->addObject(row);
    return writeValue(path, rooms);
}

void SaveRoom::deleteRoomID(const platform::Value& roomId) {
    std::string path = getPath();
    platform::List rooms = readList(path);
    if (!rooms) return;
    const int64_t id = roomId.integerValue();
    auto& items = rooms->items();
    for (size_t i = 0; i < items.size();) {
        if (items[i]["LiveId"].integerValue() == id) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    writeValue(path, rooms);
}

bool SaveRoom::isSaveRoomID(const platform::Value& roomId) {
    platform::List rooms = readRooms();
    if (!rooms) return false;
    const int64_t id = roomId.integerValue();
    for (const auto& row : *rooms) {
        if (row["LiveId"].integerValue() == id) return true;
    }
    return false;
}

void SaveRoom::deleteAll() {
    std::string path = getPath();
    if (!path.empty()) PlistFile::remove(path);
}

bool SaveRoom::saveAllKind(const platform::List& kinds) {
    if (!kinds) return false;
    return writeValue(documentsFile("StoreKinds.plist"), kinds);
}

platform::List SaveRoom::getKindNames() {
    return readList(documentsFile("StoreKinds.plist"));
}

bool SaveRoom::saveNewAllKind(const platform::List& kinds, const std::string& filename) {
    if (!kinds) return false;
    if (!plainFileName(filename)) {
        platform::log("refusing a category file name that is not a plain name");
        return false;
    }
    return writeValue(documentsFile(filename), kinds);
}

platform::List SaveRoom::getNewKindNames(const std::string& filename) {
    if (!plainFileName(filename)) return nullptr;
    return readList(documentsFile(filename));
}

std::string SaveRoom::getPathUnread() {
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.hasKey("UserId")) return documentsFile("(null)UnReadMsg.plist");
    return identityFile(defaults.stringForKey("UserId"), "UnReadMsg.plist");
}

bool SaveRoom::saveUnreadMsg(const platform::Dict& counts) {
    const std::string path = getPathUnread();
    if (!counts || path.empty()) return false;
    UnreadCounts& u = unreadOf(path);
    u.counts = counts->mutableCopy();
    u.dirty = true;
    platform::RunLoop& loop = platform::RunLoop::main();
    if (!u.write.isPending() || u.loop != &loop) {
        u.loop = &loop;
        u.write = loop.schedule(platform::Duration::zero(), writeUnread);
    }
    return true;
}

platform::Dict SaveRoom::readUnreadMsg() {
    const std::string path = getPathUnread();
    if (path.empty()) return nullptr;
    const UnreadCounts& u = unreadOf(path);
    return u.counts ? u.counts->mutableCopy() : nullptr;
}

void SaveRoom::deleteUnread() {
    const std::string path = getPathUnread();
    if (path.empty()) return;
    UnreadCounts& u = unreadOf(path);
    u.counts = nullptr;
    u.dirty = false;
    u.write.cancel();
    PlistFile::remove(path);
}

void SaveRoom::flushUnread() {
    writeUnread();
}

void SaveRoom::removeStaleTemporaryFiles() {
    namespace fs = std::filesystem;
    const std::string own = ".tmp-" + std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(platform::Paths::documents(), ec)) {
        const std::string name = entry.path().filename().string();
        const auto at = name.rfind(".tmp-");
        if (at == std::string::npos || at + 5 == name.size() || name.substr(at) == own) continue;
        if (name.find_first_not_of("0123456789", at + 5) != std::string::npos) continue;
        std::error_code removed;
        if (fs::remove(entry.path(), removed))
            platform::log("removed a temporary file an earlier run left: " + name);
    }
}
