#include "core/store/PlistFile.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace {

platform::Value withoutNulls(const platform::Value& v) {
    if (v.isDict()) {
        auto out = platform::Dictionary::make();
        for (const auto& [key, item] : *v.asDict()) {
            if (!item.isNil()) out->setObject(withoutNulls(item), key);
        }
        return out;
    }
    if (v.isList()) {
        auto out = platform::Array::make();
        for (const auto& item : *v.asList()) {
            out->addObject(item.isNil() ? platform::Value("") : withoutNulls(item));
        }
        return out;
    }
    return v;
}

}  // namespace

void PlistFile::moveAside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string target = path + ".damaged";
    for (int n = 1; fs::exists(target, ec); ++n) target = path + ".damaged." + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
        platform::log("cannot move damaged file " + path + " aside: " + ec.message());
    } else {
        platform::log("damaged file kept as " + target);
    }
}

platform::Value PlistFile::read(const std::string& path) {
    if (!platform::Files::exists(path)) return platform::Value();
    auto parsed = platform::PropertyList::readFile(path);
    if (parsed.isError()) {
        platform::log("property list " + path + " is damaged: " + parsed.error().message());
        moveAside(path);
        return platform::Value();
    }
    return parsed.moveValue();
}

bool PlistFile::write(const std::string& path, const platform::Value& value) {
    if (platform::Files::exists(path) && platform::PropertyList::readFile(path).isError()) {
        platform::log("property list " + path + " is damaged");
        moveAside(path);
    }
    platform::Status status = platform::PropertyList::writeFile(withoutNulls(value), path);
    if (status.isError()) {
        platform::log("cannot write " + path + ": " + status.message());
        return false;
    }
    return true;
}

void PlistFile::remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
