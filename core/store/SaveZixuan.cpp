#include "core/store/SaveZixuan.h"

#include <algorithm>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// An item as its stored text: a String as is, a number in decimal.
std::optional<std::string> itemText(const platform::Value& item) {
    if (item.isString()) return item.string();
    if (item.isNumber()) return item.description();
    return std::nullopt;
}

std::vector<std::string> load(const std::string& key) {
    return SaveZixuan::split(platform::UserDefaults::standardUserDefaults().stringForKey(key));
}

void store(const std::vector<std::string>& items, const std::string& key) {
    if (!platform::UserDefaults::standardUserDefaults().setObject(SaveZixuan::join(items), key)) {
        platform::log("cannot write the list " + key);
    }
}

}  // namespace

std::vector<std::string> SaveZixuan::split(const std::string& text) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    const std::string sep = kSeparator;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            items.push_back(text.substr(start));
            return items;
        }
        items.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

std::string SaveZixuan::join(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += kSeparator;
        text += items[i];
    }
    return text;
}

platform::List SaveZixuan::readZixuanSaveKey(const std::string& key) {
    auto list = platform::Array::make();
    for (auto& item : load(key)) list->addObject(std::move(item));
    return list;
}

void SaveZixuan::addZixuan(const platform::Value& item, const std::string& key) {
    auto text = itemText(item);
    if (!text) {
        platform::log("list " + key + ": an item without text is not stored");
        return;
    }
    auto items = load(key);
    items.push_back(*text);
    store(items, key);
}

void SaveZixuan::deleteZixuan(const platform::Value& item, const std::string& key) {
    auto items = load(key);
    if (auto text = itemText(item)) {
        items.erase(std::remove(items.begin(), items.end(), *text), items.end());
    }
    store(items, key);
}

void SaveZixuan::exchangeWithIndex(size_t index, size_t otherIndex, const std::string& key) {
    auto items = load(key);
    if (index >= items.size() || otherIndex >= items.size()) {
        platform::log("list " + key + ": exchange outside the list ignored");
        return;
    }
    std::swap(items[index], items[otherIndex]);
    store(items, key);
}

bool SaveZixuan::isExist(const platform::Value& item, const std::string& key) {
    auto text = itemText(item);
    if (!text) return false;
    auto items = load(key);
    return std::find(items.begin(), items.end(), *text) != items.end();
}
