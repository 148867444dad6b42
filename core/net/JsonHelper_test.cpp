/*
 * Pins down the wrapper's contract from parse to output: which container a document fills, what
 * each getter gives for a wrong type, when setters refuse, and what the writers produce. Most
 * cases parse a literal and read it back through the getters; the setter case builds an object,
 * compares its exact text, then parses the written bytes again.
 */
#include "core/net/JsonHelper.h"

#include <gtest/gtest.h>

TEST(JsonHelper, ArrayDocumentFillsTheListOnly) {
    auto h = JsonHelper::initWithJosnString(R"([{"a":1},{"b":2}])");
    EXPECT_TRUE(h->m_isArray);
    EXPECT_EQ(h->getRootArray()->count(), 2u);
    EXPECT_EQ(h->getRootDictionary()->count(), 0u);
    // The key "a" does exist inside the first element, yet the getters look in the root dictionary
    // alone, which an array document leaves empty.
    EXPECT_EQ(h->GetInt("a"), 0);
    EXPECT_FALSE(h->GetString("a").has_value());
    EXPECT_EQ(h->GetArray("a"), nullptr);
}

TEST(JsonHelper, NonContainerOrBrokenTextLeavesBothEmpty) {
    // The first four are valid JSON but no container, so load refuses them; the last three fail in
    // the parser, the final one because JSON needs double quotes.
    for (const char* text : {"true", "12", "\"x\"", "null", "{\"a\":", "", "{'a':1}"}) {
        auto h = JsonHelper::initWithJosnString(text);
        EXPECT_FALSE(h->m_isArray) << text;
        EXPECT_EQ(h->getRootDictionary()->count(), 0u) << text;
        EXPECT_EQ(h->getRootArray()->count(), 0u) << text;
        EXPECT_EQ(h->JsonString(), "{}") << text;
    }
}

TEST(JsonHelper, GettersGiveEmptyValuesForMissingNullAndMistyped) {
    auto h = JsonHelper::initWithJosnString(
        R"({"n":null,"digits":"7","i":42,"big":8589934593,"d":2.5,"t":true,"f":false,)"
        R"("s":"text","arr":[1,2],"obj":{"k":"v"}})");
    // One row per key, giving what every getter must return for it. The row for "d" shows the
    // differences: 2.5 is cut to 2 as an integer, stays 2.5 as a double and is true as a bool.
    // "digits" is text, so its numbers are all zero and just hasString is set.
    struct Case {
        const char* key;
        int32_t i;
        int64_t ll;
        double d;
        bool b;
        bool hasString;
    } cases[] = {
        {"n", 0, 0, 0.0, false, false},     {"missing", 0, 0, 0.0, false, false},
        {"digits", 0, 0, 0.0, false, true}, {"i", 42, 42, 42.0, true, false},
        {"d", 2, 2, 2.5, true, false},      {"t", 1, 1, 1.0, true, false},
        {"f", 0, 0, 0.0, false, false},     {"s", 0, 0, 0.0, false, true},
        {"arr", 0, 0, 0.0, false, false},   {"obj", 0, 0, 0.0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h->GetInt(c.key), c.i) << c.key;
        EXPECT_EQ(h->GetLong(c.key), c.i) << c.key;
        EXPECT_EQ(h->GetLongLong(c.key), c.ll) << c.key;
        EXPECT_DOUBLE_EQ(h->GetDouble(c.key), c.d) << c.key;
        EXPECT_FLOAT_EQ(h->GetFloat(c.key), static_cast<float>(c.d)) << c.key;
        EXPECT_EQ(h->GetBool(c.key), c.b) << c.key;
        EXPECT_EQ(h->GetString(c.key).has_value(), c.hasString) << c.key;
    }
    // Checked outside the table because 2^33 + 1 does not fit the 32-bit getters that the loop
    // also calls.
    EXPECT_EQ(h->GetLongLong("big"), 8589934593LL);
    EXPECT_EQ(h->GetString("s"), "text");
    // ASSERT rather than EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(h->GetArray("arr"), nullptr);
    EXPECT_EQ(h->GetArray("arr")->count(), 2u);
    EXPECT_EQ(h->GetArray("obj"), nullptr);
    ASSERT_NE(h->GetDictionary("obj"), nullptr);
    EXPECT_EQ(h->GetDictionary("obj")->stringForKey("k"), "v");
    EXPECT_EQ(h->GetDictionary("arr"), nullptr);
    // Containers are shared, not copied.
    h->GetDictionary("obj")->setObject("w", "k");
    EXPECT_EQ(h->GetDictionary("obj")->stringForKey("k"), "w");
}

TEST(JsonHelper, SettersRefuseAbsentKeysAndValues) {
    auto h = JsonHelper::init();
    EXPECT_FALSE(h->SetInt(5, std::nullopt));
    EXPECT_FALSE(h->SetString(std::nullopt, "k"));
    EXPECT_FALSE(h->SetString("v", std::nullopt));
    EXPECT_FALSE(h->SetArray(nullptr, "k"));
    EXPECT_FALSE(h->SetDictionary(nullptr, "k"));
    EXPECT_FALSE(h->SetBool(true, std::nullopt));
    // The refused calls must also leave no entry behind, not merely return false.
    EXPECT_EQ(h->getRootDictionary()->count(), 0u);

    EXPECT_TRUE(h->SetInt(5, "Type"));
    EXPECT_TRUE(h->SetInt(6, "Type"));  // replaces
    // Far above the 32-bit limit of 2147483647, so it would come back changed if any step narrowed
    // it.
    EXPECT_TRUE(h->SetLongLong(1700000000123LL, "AddTime"));
    EXPECT_TRUE(h->SetString("a\"b", "Text"));
    EXPECT_TRUE(h->SetBool(true, "Ok"));
    EXPECT_TRUE(h->SetDouble(1.5, "Price"));
    EXPECT_TRUE(h->SetArray(platform::Array::make({1, 2}), "L"));
    // Entries are written in the order they were first set: Type keeps its first place although
    // its value was replaced by 6. The quote inside Text must come out escaped.
    EXPECT_EQ(
        h->JsonString(),
        R"({"Type":6,"AddTime":1700000000123,"Text":"a\"b","Ok":true,"Price":1.5,"L":[1,2]})");
    auto back = JsonHelper::initWithJosnData(*h->JsonData());
    EXPECT_EQ(back->GetInt("Type"), 6);
    EXPECT_EQ(back->GetLongLong("AddTime"), 1700000000123LL);
    EXPECT_EQ(back->GetString("Text"), "a\"b");
    EXPECT_TRUE(back->GetBool("Ok"));
}

TEST(JsonHelper, EmptyWrapperOutput) {
    auto h = JsonHelper::init();
    EXPECT_EQ(h->JsonString(), "{}");
    auto data = h->JsonData();
    ASSERT_TRUE(data.has_value());
    auto back = JsonHelper::initWithJosnData(*data);
    EXPECT_FALSE(back->m_isArray);
    EXPECT_EQ(back->getRootDictionary()->count(), 0u);
    // The output must open directly with the brace; the spacing after it is left open.
    EXPECT_EQ(platform::toString(*data).front(), '{');
}

TEST(JsonHelper, WrapsACopyOfTheGivenDictionary) {
    auto d = platform::Dictionary::make({{"a", 1}});
    auto h = JsonHelper::initWithJosn(d);
    h->SetInt(2, "b");
    // Still one entry after "b" was added through the helper, which proves that the helper holds
    // its own copy.
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(h->GetInt("a"), 1);
    EXPECT_EQ(JsonHelper::initWithJosn(nullptr)->getRootDictionary()->count(), 0u);
}
