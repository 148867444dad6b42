/*
 * Moves values between a record and dictionaries through accessor tables that the subclass
 * supplies. Filling and restoring build a selector name from each property and look it up in
 * setters(); archiving and describing look the plain property name up in getters(). A property
 * without an accessor is skipped. setAttributes() reads by the mapped reply key, while the coder
 * methods read and write by property name. Both ways of filling go through applySetter(), which
 * picks the thread.
 */
#include "core/store/BaseModel.h"

#include <cctype>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Static initialisation runs on the thread that starts the process, which
// is the one that runs the main loop.
const std::thread::id kMainThread = std::this_thread::get_id();

}  // namespace

void BaseModel::initWithDataDic(const platform::Dict& dic) {
    setAttributes(dic);
}

std::string BaseModel::getSetterSelWithAttibuteName(const std::string& name) {
    if (name.empty()) return "set:";
    std::string first = name.substr(0, 1);
    // The cast to unsigned char is needed because toupper() is undefined for negative values,
    // which a byte of a UTF-8 sequence can have.
    first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
    return "set" + first + name.substr(1) + ":";
}

void BaseModel::applySetter(const Setter& setter, platform::Value value) {
    if (std::this_thread::get_id() == kMainThread) {
        setter(*this, value);
        return;
    }
    // The record is held weakly, so one released before the main loop gets here is simply not
    // filled. It must be owned by a shared_ptr, or the weak pointer is empty and the value is
    // lost. A caller on another thread cannot count on the fields being set on return.
    std::weak_ptr<BaseModel> weak = weak_from_this();
    platform::RunLoop::mainHandle()->post([weak, setter, value] {
        if (auto self = weak.lock()) setter(*self, value);
    });
}

void BaseModel::setAttributes(const platform::Dict& dic) {
    if (!dic || dic->empty()) return;
    platform::Dict map = attributeMapDictionary();
    if (!map) {
        // Each key stands for itself here, so a reply with the key goods_id looks for the setter
        // "setGoods_id:".
        map = platform::Dictionary::make();
        for (const auto& [key, value] : *dic) map->setObject(key, key);
    }
    const auto table = setters();
    for (const auto& [property, key] : *map) {
        auto found = table.find(getSetterSelWithAttibuteName(property));
        if (found == table.end()) continue;
        const platform::Value& value = dic->objectForKey(key.string());
        applySetter(found->second, value.isNull() ? platform::Value("") : value);
    }
}

void BaseModel::initWithCoder(const platform::Dict& coder) {
    platform::Dict map = attributeMapDictionary();
    // There is no fallback to the dictionary's own keys as in setAttributes(): without a map
    // nothing is restored, just as encodeWithCoder() writes nothing.
    if (!map || !coder) return;
    const auto table = setters();
    for (const auto& [property, key] : *map) {
        auto found = table.find(getSetterSelWithAttibuteName(property));
        if (found != table.end()) applySetter(found->second, coder->objectForKey(property));
    }
}

void BaseModel::encodeWithCoder(const platform::Dict& coder) const {
    platform::Dict map = attributeMapDictionary();
    if (!map || !coder) return;
    const auto table = getters();
    for (const auto& [property, key] : *map) {
        auto found = table.find(property);
        if (found == table.end()) continue;
        platform::Value value = found->second(*this);
        // Nil values are left out; on restoring, the absent key hands the setter an empty value,
        // so the property ends up empty again.
        if (!value.isNil()) coder->setObject(value, property);
    }
}

platform::Bytes BaseModel::getArchivedData() const {
    auto coder = platform::Dictionary::make();
    encodeWithCoder(coder);
    auto bytes = platform::PropertyList::write(coder, platform::PropertyList::Format::Binary);
    if (bytes.isError()) {
        platform::log(className() + ": cannot archive: " + bytes.error().message());
        return {};
    }
    return bytes.moveValue();
}

std::string BaseModel::description() const {
    std::string entries;
    platform::Dict map = attributeMapDictionary();
    if (map) {
        const auto table = getters();
        for (const auto& [property, key] : *map) {
            auto found = table.find(property);
            if (found == table.end()) continue;
            platform::Value value = found->second(*this);
            entries += value.isNil() ? " [" + property + "=nil] "
                                     : " [" + property + "=" + value.description() + "] ";
        }
    }
    std::string custom = customDescription();
    if (custom.empty()) return className() + ":{" + entries + "}";
    return className() + ":{" + entries + "," + custom + "}";
}

std::string BaseModel::cleanString(const std::optional<std::string>& text) {
    if (!text) return std::string();
    std::string out;
    for (char c : *text) {
        if (c != '\n' && c != '\r') out += c;
    }
    return out;
}
