#include "core/store/SaveZixuan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

std::vector<std::string> items(const std::string& key) {
    std::vector<std::string> out;
    platform::List list = SaveZixuan::readZixuanSaveKey(key);
    for (const auto& v : *list) out.push_back(v.string());
    return out;
}

std::string stored(const std::string& key) {
    return platform::UserDefaults::standardUserDefaults().stringForKey(key);
}

using Items = std::vector<std::string>;

}  // namespace

TEST(SaveZixuan, AddKeepsOrderAndStoresNumbersAsDecimalText) {
    platform::TestDataDir dir;
    EXPECT_TRUE(items("ShowRoomKind").empty());
    SaveZixuan::addZixuan(12, "ShowRoomKind");
    EXPECT_EQ(stored("ShowRoomKind"), "12");
    SaveZixuan::addZixuan("7", "ShowRoomKind");
    EXPECT_EQ(stored("ShowRoomKind"), "12,,,7");
    EXPECT_EQ(items("ShowRoomKind"), (Items{"12", "7"}));
    EXPECT_TRUE(SaveZixuan::isExist(7, "ShowRoomKind"));
    EXPECT_FALSE(SaveZixuan::isExist("1", "ShowRoomKind"));
}

TEST(SaveZixuan, DuplicatesAreStoredAndAllDeleted) {
    platform::TestDataDir dir;
    SaveZixuan::addZixuan("600000", "ZixaunKey");
    SaveZixuan::addZixuan("000001", "ZixaunKey");
    SaveZixuan::addZixuan("600000", "ZixaunKey");
    EXPECT_EQ(items("ZixaunKey"), (Items{"600000", "000001", "600000"}));
    SaveZixuan::deleteZixuan("600000", "ZixaunKey");
    EXPECT_EQ(items("ZixaunKey"), (Items{"000001"}));
    SaveZixuan::deleteZixuan("absent", "ZixaunKey");
    EXPECT_EQ(items("ZixaunKey"), (Items{"000001"}));
    SaveZixuan::deleteZixuan("000001", "ZixaunKey");
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().hasKey("ZixaunKey"));
    EXPECT_EQ(stored("ZixaunKey"), "");
    EXPECT_TRUE(items("ZixaunKey").empty());
}

TEST(SaveZixuan, ExchangeSwapsAndIgnoresPositionsOutside) {
    platform::TestDataDir dir;
    for (const char* s : {"a", "b", "c"}) SaveZixuan::addZixuan(s, "KindsKey");
    SaveZixuan::exchangeWithIndex(0, 2, "KindsKey");
    EXPECT_EQ(stored("KindsKey"), "c,,,b,,,a");
    SaveZixuan::exchangeWithIndex(1, 3, "KindsKey");
    EXPECT_EQ(stored("KindsKey"), "c,,,b,,,a");
}

TEST(SaveZixuan, SplitKeepsEmptyItems) {
    struct Case {
        std::string text;
        Items items;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,,,,,,b", {"a", "", "b"}},
        {",,,", {"", ""}},
        {"a,,,b,c", {"a", "b,c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SaveZixuan::split(c.text), c.items) << c.text;
        if (!c.text.empty()) {
            EXPECT_EQ(SaveZixuan::join(c.items), c.text);
        }
    }
    platform::TestDataDir dir;
    platform::UserDefaults::standardUserDefaults().setObject("a,,,,,,b", "KindsKey");
    EXPECT_EQ(items("KindsKey"), (Items{"a", "", "b"}));
}

TEST(SaveZixuan, DamagedSettingsFileReadsAsEmptyListsAndIsKept) {
    platform::TestDataDir dir;
    SaveZixuan::addZixuan("600000", "ZixaunKey");
    const std::string path = platform::UserDefaults::standardUserDefaults().path();
    platform::UserDefaults::resetStandardUserDefaults();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\"?><plist><dict><key>ZixaunKey</key><string>6";
    }
    EXPECT_TRUE(items("ZixaunKey").empty());
    SaveZixuan::addZixuan("000001", "ZixaunKey");
    EXPECT_EQ(items("ZixaunKey"), (Items{"000001"}));
    bool kept = false;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        if (e.path().filename().string().find("damaged") != std::string::npos) kept = true;
    }
    EXPECT_TRUE(kept);
}
