/*
 * Checks parseScript on text held in the tests: which verb, text, tag, seconds and line number
 * each step gets, and which message a bad line gives. loadScript is checked only for a path that
 * does not exist.
 */
#include "platform/shell/Script.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Verb = ScriptStep::Verb;

TEST(Script, ParsesEveryVerb) {
    auto r = parseScript(
        "# open the quotes tab\n"
        "tap 行情\n"
        "tap #2030\n"
        "tap \"#not a tag\"\n"
        "longpress 消息\n"
        "\n"
        "type 你好 world\n"
        "wait 0.5\n"
        "shot quotes-tab\n"
        "background\n"
        "foreground\n"
        "quit\n");
    ASSERT_TRUE(r) << r.error().message();
    const auto& s = r.value();
    // Stops the test here on a wrong count, since the checks below index up to s[9].
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0].verb, Verb::Tap);
    EXPECT_EQ(s[0].text, "行情");
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].verb, Verb::TapTag);
    EXPECT_EQ(s[1].tag, 2030);
    EXPECT_EQ(s[2].verb, Verb::Tap);
    EXPECT_EQ(s[2].text, "#not a tag");
    EXPECT_EQ(s[3].verb, Verb::LongPress);
    EXPECT_EQ(s[4].verb, Verb::Type);
    EXPECT_EQ(s[4].text, "你好 world");
    EXPECT_EQ(s[5].verb, Verb::Wait);
    EXPECT_DOUBLE_EQ(s[5].seconds, 0.5);
    EXPECT_EQ(s[6].verb, Verb::Shot);
    EXPECT_EQ(s[6].text, "quotes-tab");
    EXPECT_EQ(s[7].verb, Verb::Background);
    EXPECT_EQ(s[8].verb, Verb::Foreground);
    EXPECT_EQ(s[9].verb, Verb::Quit);
}

TEST(Script, SwipesLeftOrRight) {
    auto r = parseScript("swipe left\nswipe 'right'\n");
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r.value().size(), 2u);
    EXPECT_EQ(r.value()[0].verb, Verb::Swipe);
    EXPECT_EQ(r.value()[0].text, "left");
    EXPECT_EQ(r.value()[1].verb, Verb::Swipe);
    EXPECT_EQ(r.value()[1].text, "right");
}

TEST(Script, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"tap\n", "line 1: tap needs"},      {"quit\nwait\n", "line 2: wait needs"},
        {"wait -1\n", "wait needs"},         {"wait soon\n", "wait needs"},
        {"shot ../../etc/x\n", "file name"}, {"jump 3\n", "unknown verb: jump 3"},
        {"quit now\n", "unknown verb"},      {"longpress\n", "longpress needs"},
        {"swipe\n", "swipe needs"},          {"swipe up\n", "swipe needs left or right"},
    };
    for (const Case& c : cases) {
        auto r = parseScript(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().message().find(c.message), std::string::npos) << r.error().message();
    }
    EXPECT_FALSE(loadScript("/nonexistent/script.txt"));
}

}  // namespace
}  // namespace platform
