/*
 * Checks the JSON reader and writer through Json's public calls: which Value type a text becomes,
 * which inputs are refused, the exact bytes written, and how the memory budget bounds a tree.
 * Expected results are spelled out as literals, except in the round trip and the parseTaking
 * checks, which compare two trees with each other. The tests share no state, so they can run in
 * any order.
 */
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(Json, ParsesNumbersAsNumbersAndTextsAsTexts) {
    auto v = Json::parse(R"({"i":7,"s":"7","r":1.5,"big":12345678901234,"neg":-3,"b":false,"n":null,
                             "huge":18446744073709551615,"e":1e2})");
    ASSERT_TRUE(v.isOk()) << v.error().message();
    const Value& d = v.value();
    EXPECT_TRUE(d["i"].isInteger());
    EXPECT_TRUE(d["s"].isString());
    EXPECT_TRUE(d["r"].isReal());
    EXPECT_EQ(d["big"].integerValue(), 12345678901234);
    EXPECT_EQ(d["neg"].integerValue(), -3);
    EXPECT_TRUE(d["b"].isBool());
    EXPECT_TRUE(d["n"].isNull());
    // 18446744073709551615 is 2^64-1, beyond int64, so the integer conversion fails and the number
    // is read again as a double.
    EXPECT_TRUE(d["huge"].isReal());
    // An exponent alone makes a number Real, even when its value is whole: 1e2 is stored as 100.0
    // and converted on request.
    EXPECT_TRUE(d["e"].isReal());
    EXPECT_EQ(d["e"].integerValue(), 100);
}

TEST(Json, TopLevelFragments) {
    struct Case {
        const char* text;
        Value::Type type;
    } cases[] = {{"true", Value::Type::Bool},    {"12", Value::Type::Integer},
                 {"\"x\"", Value::Type::String}, {"null", Value::Type::Null},
                 {" [1] ", Value::Type::List},   {"{}", Value::Type::Dict}};
    for (auto& c : cases) {
        auto v = Json::parse(c.text);
        ASSERT_TRUE(v.isOk()) << c.text;
        EXPECT_EQ(v.value().type(), c.type) << c.text;
    }
}

TEST(Json, BadInputIsAnErrorWithADescription) {
    // The list mixes refusals from different stages: the raw byte FF is caught by the encoding
    // check before parsing starts, while 1e999 and the surrogate escapes get as far as the parser.
    // The surrogate is tried both as a string and inside a key, because keys and strings reach the
    // builder through separate methods.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "\"\xff\"", "[1e999]",
                             R"("\udddd")", R"({"\ud800x":1})"}) {
        auto v = Json::parse(text);
        EXPECT_TRUE(v.isError()) << text;
        if (v.isError()) {
            // Each refusal path must report where it stopped, so the word is looked for whatever
            // the cause.
            EXPECT_NE(v.error().message().find("offset"), std::string::npos);
        }
    }
    EXPECT_TRUE(Json::parse(std::string_view()).isError());  // no storage behind it
    EXPECT_TRUE(Json::parse(Bytes()).isError());
    // The explicit length keeps the zero byte in the view; built from the bare literal it would
    // end at the bracket and parse as a valid list.
    EXPECT_TRUE(Json::parse(std::string_view("[1]\0", 4)).isError());
    EXPECT_TRUE(Json::parse(std::string_view("[\"a\0b\"]", 7)).isError());
    // The builder opens 512 containers and refuses the 513th, so the parser's recursion stops long
    // before 100000 levels.
    std::string deep(100000, '[');
    EXPECT_TRUE(Json::parse(deep).isError());
}

TEST(Json, CompactAndPrettyOutput) {
    auto d = Dictionary::make({{"Code", 0},
                               {"Des", "成功/ok \"q\"\n"},
                               {"Data", Array::make({1.5, true, Value::null()})},
                               {"Empty", Dictionary::make()}});
    EXPECT_EQ(Json::write(Value(d)).value(),
              R"({"Code":0,"Des":"成功/ok \"q\"\n","Data":[1.5,true,null],"Empty":{}})");
    // An entry is indented two spaces per level, and the closing bracket goes back to the level of
    // the line that opened it.
    EXPECT_EQ(
        Json::writePretty(Value(d)).value(),
        "{\n  \"Code\" : 0,\n  \"Des\" : \"成功/ok \\\"q\\\"\\n\",\n  \"Data\" : [\n    1.5,\n"
        "    true,\n    null\n  ],\n  \"Empty\" : {}\n}");
    EXPECT_EQ(Json::writePretty(Value(Dictionary::make())).value(), "{}");
}

TEST(Json, RoundTripKeepsValuesAndOrder) {
    const char* text =
        R"({"z":1,"a":[{"名称":"上证指数","价":3050.25,"涨":-0.5}],"t":"\u0001\t","x":-9007199254740993})";
    auto v = Json::parse(text).moveValue();
    auto again = Json::parse(Json::write(v).value()).moveValue();
    EXPECT_EQ(v, again);
    // The keys are deliberately not in alphabetical order, so a sorting container would show up
    // here.
    EXPECT_EQ(again.asDict()->allKeys(), (std::vector<std::string>{"z", "a", "t", "x"}));
    EXPECT_EQ(again["x"].integerValue(), -9007199254740993);
    EXPECT_EQ(Json::write(again).value(), Json::write(v).value());
}

TEST(Json, HostileNumbersAreReadSafely) {
    // Underflow is accepted as zero and overflow is refused. The 30-digit number does not fit
    // int64 and falls back to double, and -0 has no fraction or exponent, so it becomes the
    // integer 0.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"[[0.00000000000000404910000000004049100E-0326]]", true, 0.0},
                 {"1e-400", true, 0.0},
                 {"-1e400", false, 0},
                 {"123456789012345678901234567890", true, 1.2345678901234568e29},
                 {"0.1", true, 0.1},
                 {"-0", true, 0.0}};
    for (auto& c : cases) {
        auto v = Json::parse(c.text);
        EXPECT_EQ(v.isOk(), c.ok) << c.text;
        // The nested list is checked for acceptance only, as it has no single number to compare.
        if (v.isOk() && !v.value().isList()) {
            EXPECT_DOUBLE_EQ(v.value().doubleValue(), c.value) << c.text;
        }
    }
}

TEST(Json, WritingDataOrNanFails) {
    EXPECT_TRUE(Json::write(Value(Bytes{1})).isError());
    // The NaN sits inside an array to show that an error met deeper in the tree fails the whole
    // write.
    EXPECT_TRUE(Json::write(Value(Array::make({Value(std::nan(""))}))).isError());
}

}  // namespace

// A document of millions of tiny values would take tens of times its size as a tree: beyond
// its budget it is refused while being read; documents of ordinary shape fit.
TEST(Json, TreeIsBoundedByItsText) {
    // The text is 3000001 bytes, so its default budget is 5 * 3000001 + 2097152 = 17097157 bytes,
    // roughly 11 for each of the 1500000 elements.
    std::string flood = "[";
    for (int i = 0; i < 1500000; ++i) flood += "0,";
    // Replaces the trailing comma, which would otherwise be a syntax error and hide the budget
    // refusal.
    flood.back() = ']';
    auto refused = Json::parse(flood);
    ASSERT_TRUE(refused.isError());
    EXPECT_NE(refused.error().message().find("more memory than allowed"), std::string::npos);
    // Shows that the text itself is well formed and that the budget alone refused it above.
    EXPECT_TRUE(Json::parse(flood, 0).isOk());  // no budget

    std::string rows = "{\"Code\":0,\"Data\":[";
    for (int i = 0; i < 20000; ++i) {
        rows += "{\"Id\":" + std::to_string(i) + ",\"Title\":\"黄金早盘直播 第" +
                std::to_string(i) + "期\",\"RoomIco\":\"http://127.0.0.1:8080/pictures/cover/" +
                std::to_string(i) + ".png\",\"LineUserCount\":356,\"Price\":12.5},";
    }
    rows.back() = ']';
    rows += "}";
    auto kept = Json::parse(rows);
    ASSERT_TRUE(kept.isOk()) << kept.error().message();
    EXPECT_EQ(kept.value()["Data"].count(), 20000u);
    // Read in its own storage: the same tree and the same refusals.
    auto taken = Json::parseTaking(rows);
    ASSERT_TRUE(taken.isOk());
    EXPECT_EQ(taken.value(), kept.value());
    EXPECT_TRUE(Json::parseTaking(flood).isError());
    // With the mark stripped, the text starts three bytes into its storage, so this covers parsing
    // in place from an offset as well as an escape that shrinks where it stands.
    EXPECT_EQ(Json::parseTaking("\xEF\xBB\xBF{\"a\":\"\\u00e9\"}").value()["a"].string(), "\u00e9");
    EXPECT_TRUE(Json::parseTaking("{\"a\":").isError());
}

}  // namespace platform
