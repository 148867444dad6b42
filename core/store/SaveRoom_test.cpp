#include "core/store/SaveRoom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/store/PlistFile.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standardUserDefaults();
}

std::string documents(const std::string& name) {
    return platform::Paths::join(platform::Paths::documents(), name);
}

platform::Dict room(const platform::Value& liveId) {
    return platform::Dictionary::make({{"LiveId", liveId}, {"Title", "room"}, {"Notice", nullptr}});
}

std::vector<int64_t> liveIds() {
    std::vector<int64_t> out;
    if (auto rooms = SaveRoom::readRooms()) {
        for (const auto& r : *rooms) out.push_back(r["LiveId"].integerValue());
    }
    return out;
}

}  // namespace

TEST(SaveRoom, CollectedRoomsFollowTheCurrentIdentity) {
    platform::TestDataDir dir;
    defaults().setObject("5", "UserId");
    defaults().setObject("9", "TempUserId");
    EXPECT_EQ(SaveRoom::getPath(), documents("5StoreUpRooms.plist"));
    EXPECT_EQ(SaveRoom::readRooms(), nullptr);
    ASSERT_TRUE(SaveRoom::saveRoomID("3", room(3)));
    EXPECT_TRUE(platform::Files::exists(documents("5StoreUpRooms.plist")));

    defaults().removeObjectForKey("UserId");
    EXPECT_EQ(SaveRoom::getPath(), documents("9StoreUpRooms.plist"));
    EXPECT_EQ(SaveRoom::readRooms(), nullptr);
    ASSERT_TRUE(SaveRoom::saveRoomID("4", room("4")));
    EXPECT_EQ(liveIds(), (std::vector<int64_t>{4}));
}

TEST(SaveRoom, MatchingAndRemovingRoomsByLiveId) {
    platform::TestDataDir dir;
    defaults().setObject("5", "UserId");
    ASSERT_TRUE(SaveRoom::saveAllRoom(platform::Array::make({room(7), room("7"), room(8)})));
    EXPECT_TRUE(SaveRoom::isSaveRoomID("00007"));
    EXPECT_TRUE(SaveRoom::isSaveRoomID(8));
    EXPECT_FALSE(SaveRoom::isSaveRoomID("x"));
    SaveRoom::deleteRoomID("7");
    EXPECT_EQ(liveIds(), (std::vector<int64_t>{8}));
    // Null fields of a row survive as missing keys.
    EXPECT_TRUE(SaveRoom::readRooms()->objectAtIndex(0)["Notice"].isNil());
    SaveRoom::deleteAll();
    EXPECT_EQ(SaveRoom::readRooms(), nullptr);
}

TEST(SaveRoom, RowWithNumberTextIdIsFound) {
    platform::TestDataDir dir;
    defaults().setObject("5", "UserId");
    ASSERT_TRUE(SaveRoom::saveRoomID("123", room(123)));
    EXPECT_TRUE(SaveRoom::isSaveRoomID("00123"));
}

TEST(SaveRoom, IdentityThatIsNotAPlainIdNamesNoFile) {
    platform::TestDataDir dir;
    for (const char* bad : {"../../etc/x", "5/..", "a5", "-5", " 5", "5\n"}) {
        defaults().setObject(bad, "UserId");
        EXPECT_EQ(SaveRoom::getPath(), "") << bad;
        EXPECT_FALSE(SaveRoom::saveRoomID("1", room(1))) << bad;
        EXPECT_FALSE(SaveRoom::saveAllRoom(platform::Array::make())) << bad;
        EXPECT_EQ(SaveRoom::getPathUnread(), "") << bad;
        EXPECT_FALSE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"12", 3}}))) << bad;
        EXPECT_EQ(SaveRoom::readUnreadMsg(), nullptr) << bad;
    }
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (e.path().filename().string().find("plist") != std::string::npos &&
            e.path().filename() != "finlive.plist") {
            ++files;
        }
    }
    EXPECT_EQ(files, 0u);
}

TEST(SaveRoom, UnreadCountsOfUserAndOfGuests) {
    platform::TestDataDir dir;
    EXPECT_EQ(SaveRoom::getPathUnread(), documents("(null)UnReadMsg.plist"));
    defaults().setObject("5", "UserId");
    EXPECT_EQ(SaveRoom::getPathUnread(), documents("5UnReadMsg.plist"));
    EXPECT_EQ(SaveRoom::readUnreadMsg(), nullptr);
    ASSERT_TRUE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"12", 3}, {"30", 1}})));
    auto counts = SaveRoom::readUnreadMsg();
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(counts->integerForKey("12"), 3);
    EXPECT_EQ(counts->integerForKey("30"), 1);
    SaveRoom::deleteUnread();
    EXPECT_EQ(SaveRoom::readUnreadMsg(), nullptr);
}

// Counts saved many times in one turn are written once, at its end, as the last ones; a flush
// writes at once.
TEST(SaveRoom, UnreadCountsAreWrittenOncePerTurn) {
    platform::TestLoop loop;
    platform::TestDataDir dir;
    defaults().setObject("5", "UserId");
    const std::string path = documents("5UnReadMsg.plist");
    for (int n = 1; n <= 100; ++n)
        ASSERT_TRUE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"12", n}})));
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("12"), 100);
    EXPECT_FALSE(std::filesystem::exists(path));
    loop.loop().runUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto written = std::filesystem::last_write_time(path);
    loop.loop().runUntilIdle();
    EXPECT_EQ(std::filesystem::last_write_time(path), written);  // nothing new: no write

    ASSERT_TRUE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"12", 7}})));
    SaveRoom::flushUnread();
    // What a new run reads: the file.
    auto stored = platform::PropertyList::readFile(path);
    ASSERT_TRUE(stored.isOk());
    EXPECT_EQ(stored.value()["12"].integerValue(), 7);
}

// Half-written files of a killed run go at launch; this run's own and other files stay.
TEST(SaveRoom, StaleTemporaryFilesAreRemoved) {
    platform::TestDataDir dir;
    const std::string own = ".tmp-" + std::to_string(::getpid());
    for (const std::string& name :
         std::vector<std::string>{"5UnReadMsg.plist.tmp-99999999", "StoreKinds.plist.tmp-1",
                                  "5UnReadMsg.plist" + own, "notes.tmp-x", "5UnReadMsg.plist"})
        std::ofstream(documents(name)) << "x";
    SaveRoom::removeStaleTemporaryFiles();
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(platform::Paths::documents()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"5UnReadMsg.plist", "5UnReadMsg.plist" + own,
                                              "notes.tmp-x"}));
}

// A reply stored as it came is bounded like a reply: a value that would make a file beyond
// the limit is not written (the last good file stays), and a file beyond it is set aside unread.
TEST(SaveRoom, StoredFilesAreBounded) {
    platform::TestDataDir dir;
    auto kinds = platform::Array::make({platform::Dictionary::make({{"CategoryId", 1}})});
    ASSERT_TRUE(SaveRoom::saveAllKind(kinds));
    auto huge = platform::Array::make();
    const std::string name(1000, 'k');
    for (size_t i = 0; i * 1000 < PlistFile::kMaxFileBytes; ++i)
        huge->addObject(platform::Dictionary::make({{"CategoryName", name}}));
    EXPECT_FALSE(SaveRoom::saveAllKind(huge));
    ASSERT_TRUE(SaveRoom::getKindNames());
    EXPECT_EQ(SaveRoom::getKindNames()->count(), 1u);

    const std::string path = documents("StoreKinds.plist");
    {
        std::ofstream big(path, std::ios::binary | std::ios::trunc);
        big << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
        for (size_t i = 0; i * 1000 < PlistFile::kMaxFileBytes; ++i)
            big << "<string>" << name << "</string>";
        big << "</array></plist>";
    }
    EXPECT_EQ(SaveRoom::getKindNames(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
}

TEST(SaveRoom, CategoryFiles) {
    platform::TestDataDir dir;
    EXPECT_EQ(SaveRoom::getKindNames(), nullptr);
    auto kinds = platform::Array::make(
        {platform::Dictionary::make({{"CategoryId", 1}, {"CategoryName", "股票"}})});
    ASSERT_TRUE(SaveRoom::saveAllKind(kinds));
    EXPECT_EQ(SaveRoom::getKindNames()->count(), 1u);
    ASSERT_TRUE(SaveRoom::saveNewAllKind(kinds, "NewKinds.plist"));
    auto back = SaveRoom::getNewKindNames("NewKinds.plist");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectAtIndex(0)["CategoryName"].string(), "股票");
    EXPECT_EQ(back->objectAtIndex(0)["CategoryId"].integerValue(), 1);
    EXPECT_FALSE(SaveRoom::saveNewAllKind(kinds, "../x.plist"));
    EXPECT_EQ(SaveRoom::getNewKindNames("missing.plist"), nullptr);
}

TEST(SaveRoom, DamagedFileIsKeptAsideAndReadsAsNothing) {
    platform::TestDataDir dir;
    const std::string path = documents("StoreKinds.plist");
    {
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\"?><plist><array><dict><key>broken";
    }
    EXPECT_EQ(SaveRoom::getKindNames(), nullptr);
    EXPECT_TRUE(platform::Files::exists(path + ".damaged"));
    EXPECT_FALSE(platform::Files::exists(path));

    // A damaged file in the way of a write is kept too.
    {
        std::ofstream out(path, std::ios::binary);
        out << "garbage";
    }
    ASSERT_TRUE(SaveRoom::saveAllKind(platform::Array::make({"a"})));
    EXPECT_TRUE(platform::Files::exists(path + ".damaged.1"));
    EXPECT_EQ(SaveRoom::getKindNames()->count(), 1u);
}

TEST(SaveRoom, RowsKeepTheirValueTypes) {
    platform::TestDataDir dir;
    defaults().setObject("5", "UserId");
    auto row = platform::Dictionary::make({{"LiveId", int64_t{9007199254740993}},
                                           {"Price", 1.5},
                                           {"IsVip", true},
                                           {"Name", "直播间"},
                                           {"Tags", platform::Array::make({"a", nullptr, 3})},
                                           {"Owner", platform::Dictionary::make({{"Id", "12"}})}});
    ASSERT_TRUE(SaveRoom::saveAllRoom(platform::Array::make({row})));
    auto rooms = SaveRoom::readRooms();
    ASSERT_NE(rooms, nullptr);
    const platform::Value& back = rooms->objectAtIndex(0);
    EXPECT_TRUE(back["LiveId"].isInteger());
    EXPECT_EQ(back["LiveId"].integerValue(), 9007199254740993);
    EXPECT_TRUE(back["Price"].isReal());
    EXPECT_TRUE(back["IsVip"].isBool());
    EXPECT_EQ(back["Name"].string(), "直播间");
    EXPECT_EQ(back["Tags"].count(), 3u);
    EXPECT_TRUE(back["Tags"].objectAtIndex(1).equalsString(""));
    EXPECT_EQ(back["Owner"]["Id"].string(), "12");
}
