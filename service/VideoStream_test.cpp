// The video rooms' live stream: the clip cut into its FLV tags and sent round after round with
// running time stamps, a second ahead of real time (on a clock the test moves).
#include "service/VideoStream.h"

#include <gtest/gtest.h>

namespace service {
namespace {

using namespace std::chrono_literals;

TEST(VideoStream, TheClipIsCutIntoTagsAndTheLiveFeedRunsOnRoundAfterRound) {
    auto clip = liveVideoClip();
    ASSERT_TRUE(clip) << "the ffmpeg tool made no clip";
    EXPECT_EQ(clip->header.substr(0, 3), "FLV");
    // 3 s at 10 pictures a second (the pictures start a little after the sound).
    EXPECT_GE(clip->loopMs, 3000u);
    EXPECT_LE(clip->loopMs, 3100u);
    size_t pictures = 0, once = 0;
    for (const auto& t : clip->tags) {
        pictures += t.type == 9;
        once += t.once;
    }
    EXPECT_EQ(pictures, 30u);
    EXPECT_GE(once, 1u);  // the script data at least

    VideoFeed feed(clip);
    const auto t0 = VideoFeed::Clock::time_point{} + 100s;
    std::string bytes;
    feed.take(t0, bytes);
    // The header and the first second.
    auto first = FlvClip::parse(bytes);
    ASSERT_TRUE(first);
    EXPECT_LE(first->tags.back().timeMs, 1000u);
    EXPECT_GE(first->tags.back().timeMs, 900u);
    EXPECT_GT(feed.nextDue(), t0);
    EXPECT_LE(feed.nextDue(), t0 + 100ms);

    // 7.5 s on: well into the third round, one header, the set-up once, time stamps rising.
    feed.take(t0 + 7500ms, bytes);
    auto all = FlvClip::parse(bytes);
    ASSERT_TRUE(all);
    EXPECT_EQ(feed.loopsSent(), 2u);
    uint32_t last = 0;
    size_t allPictures = 0, allOnce = 0;
    for (const auto& t : all->tags) {
        EXPECT_GE(t.timeMs, t.type == 18 ? 0u
                            : last > 150 ? last - 150
                                         : 0u);  // audio, video interleave
        last = std::max(last, t.timeMs);
        allPictures += t.type == 9;
        allOnce += t.once;
    }
    EXPECT_EQ(allOnce, once);
    // Pictures every 100 ms up to 8.5 s (less the offset of each round's first one).
    EXPECT_GE(allPictures, 82u);
    EXPECT_LE(allPictures, 86u);
    EXPECT_LE(last, 8500u);
    EXPECT_GE(last, 8400u);
}

TEST(VideoStream, BytesThatAreNoFlvAreRefused) {
    EXPECT_FALSE(FlvClip::parse(""));
    EXPECT_FALSE(FlvClip::parse("GIF89a........"));
    auto bytes = liveVideoStream();
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(FlvClip::parse(bytes->substr(0, bytes->size() - 3)));  // a tag cut short
    EXPECT_TRUE(FlvClip::parse(*bytes));
}

}  // namespace
}  // namespace service
