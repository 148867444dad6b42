/*
 * Loads and stores property lists under a size cap that is tested at three points: the file's size
 * before parsing, an estimate before the list is built, and the real byte count before the disk is
 * touched. Reading and writing both hand an unreadable file to moveAside(), which frees the path.
 * One walk over the value gives write() both the estimate and whether a null-free copy is needed.
 */
#include "core/store/PlistFile.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

namespace {

// About how many bytes the value takes as an XML property list (tags included), and
// whether it holds a null anywhere. Stops counting once past `limit`.
struct Estimate {
    size_t bytes = 200;  // the document's head and tail
    bool hasNull = false;
};

void estimate(const platform::Value& v, Estimate& e, size_t limit) {
    // Stopping early can leave hasNull false although a null follows; that does no harm, since
    // write() refuses such a value before it looks at hasNull.
    if (e.bytes > limit) return;
    switch (v.type()) {
        case platform::Value::Type::None:
        case platform::Value::Type::Null:
            e.hasNull = true;
            e.bytes += 18;
            break;
        case platform::Value::Type::String:
            e.bytes += 18 + v.string().size();
            break;
        case platform::Value::Type::Data:
            // Base64 turns 3 bytes into 4 characters: 300 bytes count as 14 + 400 = 414.
            // Multiplying first matters, as 4 / 3 alone is 1 in integers.
            e.bytes += 14 + v.data().size() * 4 / 3;
            break;
        case platform::Value::Type::Dict:
            e.bytes += 16;
            for (const auto& [key, item] : *v.asDict()) {
                e.bytes += 12 + key.size();
                estimate(item, e, limit);
            }
            break;
        case platform::Value::Type::List:
            e.bytes += 16;
            for (const auto& item : *v.asList()) estimate(item, e, limit);
            break;
        default:  // numbers, booleans, objects
            e.bytes += 24;
            break;
    }
}

// Builds new containers and leaves the caller's value unchanged. An array keeps its length so that
// later items keep their index: {"a": null, "b": [null, 5]} becomes {"b": ["", 5]}.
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
    // Looks for a free name so that earlier damaged copies are kept: with ".damaged" and
    // ".damaged.1" taken, the file becomes ".damaged.2".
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
    std::error_code ec;
    // file_size() returns the largest possible number on failure, so without the test of ec a file
    // whose size can't be read would be moved aside as too large. Such a file goes on to the
    // parser instead.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > kMaxFileBytes) {
        platform::log("property list " + path + " is larger than a stored file may be");
        moveAside(path);
        return platform::Value();
    }
    auto parsed = platform::PropertyList::readFile(path);
    if (parsed.isError()) {
        platform::log("property list " + path + " is damaged: " + parsed.error().message());
        moveAside(path);
        return platform::Value();
    }
    return parsed.moveValue();
}

bool PlistFile::write(const std::string& path, const platform::Value& value) {
    Estimate size;
    estimate(value, size, kMaxFileBytes);
    if (size.bytes > kMaxFileBytes) {
        platform::log("not writing " + path + ": larger than a stored file may be");
        return false;
    }
    // Comes after the estimate, so a value refused there leaves the existing file where it is. A
    // readable file also stays, to be replaced by the atomic write.
    if (platform::Files::exists(path) && platform::PropertyList::readFile(path).isError()) {
        platform::log("property list " + path + " is damaged");
        moveAside(path);
    }
    auto bytes = platform::PropertyList::write(size.hasNull ? withoutNulls(value) : value);
    // The estimate can be too low, as "&" counts as 1 byte but takes 5 as "&amp;" in XML, so the
    // finished bytes are measured again.
    platform::Status status = bytes.isError() ? bytes.error()
                              : bytes.value().size() > kMaxFileBytes
                                  ? platform::Status::Error("larger than a stored file may be")
                                  : platform::Files::writeAtomically(path, bytes.value(), 0600,
                                                                     platform::Files::Sync::kFile);
    if (status.isError()) {
        platform::log("cannot write " + path + ": " + status.message());
        return false;
    }
    return true;
}

void PlistFile::remove(const std::string& path) {
    std::error_code ec;
    // With an error code passed in, a failure does not throw; it is dropped, and the caller isn't
    // told.
    std::filesystem::remove(path, ec);
}
