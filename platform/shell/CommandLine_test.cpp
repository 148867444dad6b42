/*
 * Runs parseCommandLine on literal argument lists and checks the fields it fills, its defaults and
 * its error texts. Nothing here stores the parsed options, so the tests leave the shared ones
 * alone and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/shell/Shell.h"

namespace platform {
namespace {

// The list holds no program name, as the parser expects. An empty list gives a count of 0, so the
// data pointer is never read.
Result<ShellOptions> parse(std::vector<const char*> args) {
    return parseCommandLine(int(args.size()), args.data());
}

TEST(CommandLine, ReadsEveryOption) {
    // "--shots=/tmp/s" covers the inline form; the other values come as separate arguments.
    auto r = parse({"--endpoint", "http://127.0.0.1:9/req.aspx", "--data-dir", "/tmp/d",
                    "--headless", "--shots=/tmp/s", "--script", "run.txt", "--screen", "375x667",
                    "--scale", "1", "--verbose", "--pay-answer", "cancel", "--video-base",
                    "rtmp://media.example/live/"});
    ASSERT_TRUE(r) << r.error().message();
    const ShellOptions& o = r.value();
    EXPECT_EQ(o.endpoint, "http://127.0.0.1:9/req.aspx");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.shotsDir, "/tmp/s");
    EXPECT_EQ(o.scriptFile, "run.txt");
    EXPECT_EQ(o.screen, Size(375, 667));
    EXPECT_EQ(o.scale, 1);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.payAnswer, "cancel");
    EXPECT_EQ(o.videoBase, "rtmp://media.example/live/");
}

TEST(CommandLine, DefaultsAndErrors) {
    auto d = parse({});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d.value().headless);
    EXPECT_EQ(d.value().screen, Size(320, 568));
    EXPECT_EQ(d.value().scale, 2);

    // Each message is a fragment to be found in the error, not its whole text. The first argument
    // names the case in a failure, so args can't be empty.
    struct Case {
        std::vector<const char*> args;
        const char* message;
    } bad[] = {
        {{"--endpoint"}, "--endpoint needs"},
        {{"--endpoint", "ftp://x"}, "http://"},
        {{"--data-dir"}, "--data-dir needs"},
        {{"--shots="}, "--shots needs"},
        {{"--screen", "320"}, "WxH"},
        {{"--screen", "10x10"}, "between"},
        {{"--scale", "abc"}, "--scale"},
        {{"--frobnicate"}, "unknown option: --frobnicate"},
        {{"--headless=yes"}, "unknown option"},
        {{"--pay-answer", "maybe"}, "pay or cancel"},
        {{"--video-base", "live"}, "must be a URL"},
    };
    for (const Case& c : bad) {
        auto r = parse(c.args);
        // Has to stop the test on success, since the next line reads the error.
        ASSERT_FALSE(r) << c.args[0];
        EXPECT_NE(r.error().message().find(c.message), std::string::npos) << r.error().message();
    }
    EXPECT_NE(commandLineUsage("app").find("--script FILE"), std::string::npos);
}

}  // namespace
}  // namespace platform
