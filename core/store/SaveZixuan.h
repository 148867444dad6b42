// SaveZixuan: ordered text lists kept in the settings store, each under one
// key as a single text with the items joined by ",,,": the watchlist
// ("ZixaunKey"), the quote categories shown ("KindsKey") and the room
// categories shown ("ShowRoomKind"). Every operation reads, changes and
// writes back the stored text at once; nothing is cached. Main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class SaveZixuan {
  public:
    static constexpr const char* kSeparator = ",,,";

    // A new list of the items (Strings), empty when nothing is stored.
    static platform::List readZixuanSaveKey(const std::string& key);
    // Appends the item (a number is stored as its decimal text). An item
    // already there is stored twice; callers test isExist() first.
    static void addZixuan(const platform::Value& item, const std::string& key);
    // Removes every item equal to the given one and writes the list back.
    static void deleteZixuan(const platform::Value& item, const std::string& key);
    // Swaps the items at two positions (0-based). Positions outside the list
    // change nothing (logged).
    static void exchangeWithIndex(size_t index, size_t otherIndex, const std::string& key);
    static bool isExist(const platform::Value& item, const std::string& key);

    // The list stored as text: items split at every ",,," (empty items kept);
    // the empty text is the empty list.
    static std::vector<std::string> split(const std::string& text);
    static std::string join(const std::vector<std::string>& items);
};
