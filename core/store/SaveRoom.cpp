#include "core/store/SaveRoom.h"

#include "core/store/PlistFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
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
    if (!counts) return false;
    return writeValue(getPathUnread(), counts);
}

platform::Dict SaveRoom::readUnreadMsg() {
    std::string path = getPathUnread();
    if (path.empty()) return nullptr;
    return PlistFile::read(path).asDict();
}

void SaveRoom::deleteUnread() {
    std::string path = getPathUnread();
    if (!path.empty()) PlistFile::remove(path);
}
