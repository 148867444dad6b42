/*
 * Exercises the base class through two small records, one filled by the dictionary's own keys and
 * one through a map. Setters run at once when a test calls them on the thread that started the
 * process; the threading test swaps in a run loop of its own to watch a queued setter.
 */
#include "core/store/BaseModel.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

namespace {

// A record without a map: keys of the dictionary name its properties.
class GoodsRecord : public BaseModel {
  public:
    // Public, so that the tests can set and read the values without going through the accessor
    // tables.
    platform::Value goods_id;
    platform::Value title;

  protected:
    std::string className() const override { return "GoodsRecord"; }
    std::map<std::string, Setter> setters() const override {
        // The names must equal what getSetterSelWithAttibuteName() builds, colon included; a name
        // that differs is skipped silently and its property stays as it was.
        return {{"setGoods_id:",
                 [](BaseModel& m, const platform::Value& v) {
                     // The downcast holds because the table is handed out only by GoodsRecord and
                     // its subclasses, so m is such a record.
                     static_cast<GoodsRecord&>(m).goods_id = v;
                 }},
                {"setTitle:", [](BaseModel& m, const platform::Value& v) {
                     static_cast<GoodsRecord&>(m).title = v;
                 }}};
    }
    std::map<std::string, Getter> getters() const override {
        return {
            {"goods_id",
             [](const BaseModel& m) { return static_cast<const GoodsRecord&>(m).goods_id; }},
            {"title", [](const BaseModel& m) { return static_cast<const GoodsRecord&>(m).title; }}};
    }
};

// The same record with a property-to-key map and a custom description.
class MappedGoods : public GoodsRecord {
  public:
    std::string extra;
    platform::Dict attributeMapDictionary() const override {
        // Property on the left, reply key on the right: a reply with GoodsId fills goods_id.
        return platform::Dictionary::make({{"goods_id", "GoodsId"}, {"title", "Name"}});
    }
    std::string customDescription() const override { return extra; }

  protected:
    std::string className() const override { return "MappedGoods"; }
};

}  // namespace

TEST(BaseModel, SetterNames) {
    EXPECT_EQ(BaseModel::getSetterSelWithAttibuteName("goods_id"), "setGoods_id:");
    // A first letter already in upper case stays, so title and Title lead to the same setter.
    EXPECT_EQ(BaseModel::getSetterSelWithAttibuteName("Title"), "setTitle:");
}

TEST(BaseModel, FillsByOwnKeysWithoutAMap) {
    auto r = std::make_shared<GoodsRecord>();
    // The key unknown has no setter and is skipped without an error. Without a map only the
    // dictionary's keys are walked, so title is not touched at all.
    r->initWithDataDic(platform::Dictionary::make({{"goods_id", "7"}, {"unknown", 1}}));
    EXPECT_TRUE(r->goods_id.equalsString("7"));
    EXPECT_TRUE(r->title.isNone());
}

TEST(BaseModel, FillsThroughTheMapAndNullBecomesEmptyText) {
    auto r = std::make_shared<MappedGoods>();
    r->title = "old";
    // GoodsId is present but null, Name is absent: the two cases must end differently.
    r->setAttributes(platform::Dictionary::make({{"GoodsId", nullptr}}));
    EXPECT_TRUE(r->goods_id.isString());
    EXPECT_EQ(r->goods_id.string(), "");
    EXPECT_TRUE(r->title.isNone());  // missing key empties the property
}

TEST(BaseModel, SetterFromAnotherThreadRunsOnTheMainLoop) {
    auto loop = std::make_shared<platform::RunLoop>();
    // The loop put in place runs only when told to, which lets the test look between posting and
    // running. The main loop is shared by the process, so the previous one is put back at the end.
    auto previous = platform::RunLoop::setMainForTesting(loop);
    auto r = std::make_shared<GoodsRecord>();
    // The join() ends the thread before the checks, so an empty goods_id shows that the setter was
    // queued and not just late.
    std::thread([r] { r->setAttributes(platform::Dictionary::make({{"goods_id", "9"}})); }).join();
    EXPECT_TRUE(r->goods_id.isNone());
    loop->runUntilIdle();
    EXPECT_TRUE(r->goods_id.equalsString("9"));
    platform::RunLoop::setMainForTesting(previous);
}

TEST(BaseModel, DescriptionListsTheMappedProperties) {
    auto r = std::make_shared<MappedGoods>();
    // The double space comes from the entries, each of which has a space at both ends.
    EXPECT_EQ(r->description(), "MappedGoods:{ [goods_id=nil]  [title=nil] }");
    r->goods_id = "7";
    r->extra = "more";
    EXPECT_EQ(r->description(), "MappedGoods:{ [goods_id=7]  [title=nil] ,more}");
}

TEST(BaseModel, ArchivesAndRestoresTheValuedProperties) {
    auto r = std::make_shared<MappedGoods>();
    r->goods_id = "7";
    auto parsed = platform::PropertyList::parse(r->getArchivedData());
    ASSERT_TRUE(parsed.isOk());
    platform::Dict coder = parsed.value().asDict();
    ASSERT_NE(coder, nullptr);
    EXPECT_EQ(coder->count(), 1u);  // title has no value: not encoded
    auto back = std::make_shared<MappedGoods>();
    // The setter of title is called too, with the empty value of the absent key.
    back->initWithCoder(coder);
    EXPECT_TRUE(back->goods_id.equalsString("7"));
    EXPECT_TRUE(back->title.isNone());
}

TEST(BaseModel, CleanString) {
    EXPECT_EQ(BaseModel::cleanString(std::string("a\r\nb")), "ab");
    EXPECT_EQ(BaseModel::cleanString(std::nullopt), "");
}
