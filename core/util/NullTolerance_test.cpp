/*
 * Parses small JSON replies and checks that nulls read as empty, that the secure lookups hide
 * them, and that only texts and numbers are shown. The fixtures mix nulls with real values so that
 * both outcomes are seen.
 */
#include "core/util/NullTolerance.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"

using namespace platform;

namespace {

TEST(NullTolerance, NullFieldOfAReplyReadsAsEmpty) {
    auto parsed = Json::parse(R"({"Code":1,"Des":null,"Data":[null]})");
    ASSERT_TRUE(parsed);
    const Value& des = parsed.value().objectForKey("Des");
    ASSERT_TRUE(des.isNull());
    EXPECT_EQ(des.length(), 0u);
    EXPECT_EQ(des.count(), 0u);
    // A lookup inside a null is allowed and gives nil, so chained lookups need no test in between.
    EXPECT_TRUE(des.objectForKey("anything").isNil());
    EXPECT_EQ(des.intValue(), 0);
    EXPECT_TRUE(des.equalsString(""));
    EXPECT_FALSE(des.equalsString("0"));
    // Nulls inside an array stay in place as elements.
    EXPECT_TRUE(parsed.value().objectForKey("Data").objectAtIndex(0).isNull());
}

TEST(NullTolerance, SecureLookupsHideNull) {
    auto parsed = Json::parse(R"({"a":null,"b":"x","c":0})");
    ASSERT_TRUE(parsed);
    Dict d = parsed.value().asDict();
    ASSERT_TRUE(d);
    EXPECT_TRUE(DictionaryNull::secureObjectForKey(*d, "a").isNone());
    EXPECT_EQ(DictionaryNull::secureObjectForKey(*d, "b").string(), "x");
    // Zero is a real value and must not be hidden like null.
    EXPECT_TRUE(DictionaryNull::secureObjectForKey(*d, "c").isInteger());
    EXPECT_TRUE(DictionaryNull::secureObjectForKey(*d, "missing").isNone());
    Array arr;
    // The array holds an element, so the none below does not come from it being empty.
    arr.addObject(Value(1));
    EXPECT_TRUE(ArrayNull::secureObjectForKey(arr, "0").isNone());
}

TEST(NullTolerance, ShownTextOfReplyValues) {
    auto parsed = Json::parse(R"({"t":"金价","n":12,"r":1.5,"z":null,"o":{"a":1},"l":[1]})");
    ASSERT_TRUE(parsed);
    const Value& reply = parsed.value();
    // Containers, null and a missing key all expect an empty text.
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {{"t", "金价"}, {"n", "12"}, {"r", "1.5"},   {"z", ""},
                 {"o", ""},     {"l", ""},   {"missing", ""}};
    for (const auto& c : cases) EXPECT_EQ(shownText(reply.objectForKey(c.key)), c.shown) << c.key;
}

}  // namespace
