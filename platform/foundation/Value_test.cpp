/*
 * Pins down how Value, Dictionary and Array behave, so that callers can read a parsed reply
 * without checking each step. The tests build values directly or through Json and read them back
 * with the typed readers. Two rules run through them: containers are shared by pointer until a
 * copy is asked for, and a missing key, a null or a wrong type reads as empty instead of failing.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include "platform/foundation/Json.h"

namespace platform {
namespace {

TEST(Value, ContainersAreSharedNotCopied) {
    Dict row = Dictionary::make({{"RoomId", 12}, {"Title", "早盘"}});
    List rows = Array::make({Value(row)});
    Value handedOver = rows->objectAtIndex(0);  // another page gets the row
    // The Value holds the same dictionary as row, so this write shows up in row as well.
    handedOver.asDict()->setObject(Value("晚盘"), "Title");
    EXPECT_EQ(row->stringForKey("Title"), "晚盘");
    EXPECT_EQ(handedOver.asDict(), row);

    Dict copy = row->mutableCopy();
    copy->setObject(Value(1), "RoomId");
    EXPECT_EQ(row->integerForKey("RoomId"), 12);
}

TEST(Value, NullIsTheEmptyValue) {
    auto reply = Json::parse(R"({"Des":null,"Code":0})").moveValue();
    const Value& des = reply["Des"];
    EXPECT_TRUE(des.isNull());
    EXPECT_EQ(des.length(), 0u);
    EXPECT_EQ(des.count(), 0u);
    // Null is a value of its own, but looking inside it gives none, just as a missing key does.
    EXPECT_TRUE(des.objectForKey("x").isNone());
    EXPECT_EQ(des.intValue(), 0);
    EXPECT_TRUE(des.equalsString(""));
    EXPECT_FALSE(des.equalsString("0"));
    // Missing keys and wrong types read as empty too.
    Dict d = reply.asDict();
    EXPECT_EQ(d->stringForKey("Missing"), "");
    EXPECT_EQ(d->stringForKey("Code"), "");  // a number is not converted
    EXPECT_EQ(d->dictForKey("Des")->count(), 0u);
    EXPECT_EQ(d->listForKey("Code")->count(), 0u);
    EXPECT_TRUE(reply["Data"]["List"].objectAtIndex(3)["Id"].isNone());
}

TEST(Value, LenientAndStrictIntegerReaders) {
    auto d = Json::parse(R"({"Code":"7","SendKind":2,"F":2.9,"T":true,"Neg":" -12x","Txt":"abc"})")
                 .moveValue()
                 .asDict();
    // The lenient reader takes the leading number from text: " -12x" skips the space, reads -12
    // and stops at x. The strict reader gives 0 for text, even for "7". Both cut 2.9 down to 2.
    struct Case {
        const char* key;
        int64_t lenient;
        int64_t strict;
    } cases[] = {{"Code", 7, 0},  {"SendKind", 2, 2}, {"F", 2, 2},   {"T", 1, 1},
                 {"Neg", -12, 0}, {"Txt", 0, 0},      {"None", 0, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(d->integerForKey(c.key), c.lenient) << c.key;
        EXPECT_EQ(d->strictIntegerForKey(c.key), c.strict) << c.key;
    }
    EXPECT_TRUE(d->objectForKey("T").isNumber());
    EXPECT_FALSE(d->objectForKey("Code").isNumber());
    EXPECT_DOUBLE_EQ(d->doubleForKey("F"), 2.9);
}

TEST(Value, BoolFromTextAndNumbers) {
    for (const char* t : {"YES", "true", "1", " +0009", "y"})
        EXPECT_TRUE(Value(t).boolValue()) << t;
    for (const char* t : {"NO", "false", "0", "", "abc"}) EXPECT_FALSE(Value(t).boolValue()) << t;
    // 0.5 is true although it would be cut to 0 as an integer, so the integer reading must not
    // decide this.
    EXPECT_TRUE(Value(0.5).boolValue());
    EXPECT_FALSE(Value::null().boolValue());
}

TEST(Value, LengthCountsUtf16Units) {
    EXPECT_EQ(Value("abc").length(), 3u);
    EXPECT_EQ(Value("数据请求").length(), 4u);
    // This character lies outside the basic plane and takes a surrogate pair, hence 2 units for
    // one visible sign.
    EXPECT_EQ(Value("😀").length(), 2u);
    EXPECT_EQ(Value(Bytes{1, 2, 3}).length(), 3u);
}

TEST(Value, EqualityIsDeepAndNumeric) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(true), Value(1));
    EXPECT_NE(Value("1"), Value(1));
    auto a = Dictionary::make({{"k", Array::make({1, "x"})}});
    auto b = Dictionary::make({{"k", Array::make({1, "x"})}});
    EXPECT_EQ(Value(a), Value(b));
    // listForKey hands out the list held by b, so adding to it changes b itself.
    b->listForKey("k")->addObject(Value(2));
    EXPECT_NE(Value(a), Value(b));
}

TEST(Dictionary, KeepsInsertionOrderAndFindsManyKeys) {
    Dictionary d;
    // Key k(99 - i) holds i, so k99 comes first with 0 and k11 holds 88.
    for (int i = 0; i < 100; ++i) d.setObject(Value(i), "k" + std::to_string(99 - i));
    EXPECT_EQ(d.count(), 100u);
    EXPECT_EQ(d.entries().front().first, "k99");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(d.integerForKey("k" + std::to_string(99 - i)), i);
    d.setObject(Value("new"), "k50");  // replaced in place
    EXPECT_EQ(d.count(), 100u);
    EXPECT_EQ(d.stringForKey("k50"), "new");
    d.removeObjectForKey("k10");
    EXPECT_FALSE(d.hasKey("k10"));
    EXPECT_EQ(d.integerForKey("k11"), 88);
    // 100 entries, less k10 and now k11, leave 98.
    d.setObject(Value(), "k11");  // storing nothing removes
    EXPECT_EQ(d.count(), 98u);
}

TEST(Array, OutOfRangeIsTolerated) {
    auto l = Array::make({1, 2, 3});
    EXPECT_TRUE(l->objectAtIndex(5).isNone());
    l->removeObjectAtIndex(9);
    l->insertObject(Value(0), 0);
    // An insert past the end is dropped, not appended: the list stays [0,1,2,3].
    l->insertObject(Value(9), 9);
    EXPECT_EQ(l->count(), 4u);
    EXPECT_EQ(l->indexOfObject(Value(3)), 3u);
    l->removeObject(Value(2));
    EXPECT_EQ(Json::write(Value(l)).value(), "[0,1,3]");
}

TEST(Value, DeepCopyMakesNewContainers) {
    auto inner = Dictionary::make({{"a", 1}});
    Value v(Dictionary::make({{"inner", inner}}));
    Value c = v.deepCopy();
    EXPECT_EQ(c, v);
    // Dict compares by identity, so equal content still differs here once the inner dictionary has
    // been copied too.
    EXPECT_NE(c["inner"].asDict(), inner);
}

TEST(Value, DescriptionFormatsLikeTextFormatting) {
    EXPECT_EQ(Value(12).description(), "12");
    EXPECT_EQ(Value(0.1).description(), "0.1");
    EXPECT_EQ(Value(3.0).description(), "3");
    EXPECT_EQ(Value::null().description(), "<null>");
    EXPECT_EQ(Value(true).description(), "1");
}

}  // namespace
}  // namespace platform
