/*
 * Checks both voice file conversions through real files in a test folder: exact output sizes,
 * header bytes, return codes and the text on standard error. Most expected sizes follow from two
 * sums, 6 + 32 per AMR frame and 4092 + 320 per decoded frame. The last two tests look at the run
 * loop instead: they queue calls before a conversion and count how many of them ran by the time it
 * returned.
 */
#include "core/voice/AmrFileCodec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/voice/VoiceTestFiles_test.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

using namespace voicetest;

namespace {

// Calls queued on the loop member are handled by the run loop turns inside ConvertPcmFileToAmr.
// path() keeps a test's files together in its data folder.
class AmrFileCodecTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) { return platform::Paths::join(dir.path(), name); }
    platform::TestLoop loop;
    platform::TestDataDir dir;
};

// Needs b to reach at least to at + 3, so the tests check the file's size first.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

TEST_F(AmrFileCodecTest, AmrSizeIsMagicPlusOneFramePerStartedBlockOf160Samples) {
    struct Case {
        size_t pcmBytes;
        size_t amrBytes;
    };
    const Case cases[] = {
        {640, 70},      // two whole frames: 6 + 2 x 32
        {700, 102},     // the short third read still makes a frame: 6 + 3 x 32
        {0, 6},         // the magic alone
        {1, 6},         // no whole sample
        {2, 38},        // one sample
        {320, 38},      // exactly one frame
        {96000, 9606},  // six seconds at 8000 Hz: 300 frames
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pcm(c.pcmBytes);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 7);
        writeFile(path("in.lpcm"), pcm);
        EXPECT_EQ(ConvertPcmFileToAmr(path("in.lpcm"), path("out.amr")), 0) << c.pcmBytes;
        std::vector<uint8_t> amr = readFile(path("out.amr"));
        // Ends the test on a wrong size, since the next line needs at least six bytes.
        ASSERT_EQ(amr.size(), c.amrBytes) << c.pcmBytes;
        EXPECT_EQ(std::string(amr.begin(), amr.begin() + 6), "#!AMR\n");
        // Steps from one frame header to the next; 0x3c is 7 << 3 with the quality bit 0x04 set.
        for (size_t f = 6; f < amr.size(); f += 32) EXPECT_EQ(amr[f], 0x3c) << "type 7, quality";
    }
}

TEST_F(AmrFileCodecTest, ConversionFailsWhenAFileCannotBeOpened) {
    EXPECT_EQ(ConvertPcmFileToAmr(path("missing.lpcm"), path("out.amr")), 1);
    writeFile(path("in.lpcm"), std::vector<uint8_t>(640));
    EXPECT_EQ(ConvertPcmFileToAmr(path("in.lpcm"), path("no/such/dir/out.amr")), 1);
    EXPECT_EQ(ConvertAmrFileToCaf(path("missing.amr"), path("out.caf")), 1);
}

TEST_F(AmrFileCodecTest, MagicAloneDecodesToTheTemplateAndSizeFieldOnly) {
    writeFile(path("in.amr"), {'#', '!', 'A', 'M', 'R', '\n'});
    ASSERT_EQ(ConvertAmrFileToCaf(path("in.amr"), path("out.caf")), 0);
    std::vector<uint8_t> caf = readFile(path("out.caf"));
    ASSERT_EQ(caf.size(), 4084u + 8u);
    // The 64 bytes before the zeros. 0x40 0xbf 0x40 begins the double 8000.0, and the closing 0x0f
    // 0xb0 is 4016, the length of the zeros checked next.
    const uint8_t head[] = {'c', 'a', 'f', 'f', 0,   1,   0,  0,    'd',  'e',  's',  'c', 0,
                            0,   0,   0,   0,   0,   0,   32, 0x40, 0xbf, 0x40, 0,    0,   0,
                            0,   0,   'l', 'p', 'c', 'm', 0,  0,    0,    2,    0,    0,   0,
                            2,   0,   0,   0,   1,   0,   0,  0,    1,    0,    0,    0,   16,
                            'f', 'r', 'e', 'e', 0,   0,   0,  0,    0,    0,    0x0f, 0xb0};
    EXPECT_EQ(std::memcmp(caf.data(), head, sizeof head), 0);
    for (size_t i = 64; i < 4080; ++i) ASSERT_EQ(caf[i], 0) << i;
    EXPECT_EQ(std::string(caf.begin() + 4080, caf.begin() + 4084), "data");
    EXPECT_EQ(le32(caf, 4084), 6u);  // the AMR file's size
    EXPECT_EQ(le32(caf, 4088), 1u);
}

TEST_F(AmrFileCodecTest, EncodedToneDecodesBackFrameForFrame) {
    std::vector<int16_t> pcm = tone(3 * 160);
    writeFile(path("in.lpcm"), leBytes(pcm));
    ASSERT_EQ(ConvertPcmFileToAmr(path("in.lpcm"), path("in.amr")), 0);
    ASSERT_EQ(ConvertAmrFileToCaf(path("in.amr"), path("out.caf")), 0);
    std::vector<uint8_t> caf = readFile(path("out.caf"));
    // Three frames go in and three come out: 3 x 32 + 6 = 102 bytes of AMR, then 960 bytes of
    // samples.
    ASSERT_EQ(caf.size(), kCafHeaderSize + 3 * 320);
    EXPECT_EQ(le32(caf, 4084), 102u);
    std::vector<int16_t> decoded((caf.size() - kCafHeaderSize) / 2);
    std::memcpy(decoded.data(), caf.data() + kCafHeaderSize, decoded.size() * 2);
    // A lossy codec: the last frame carries a tone of about the same strength.
    double in = rms(pcm.data() + 320, 160), out = rms(decoded.data() + 320, 160);
    // Only the strength is compared, as the samples themselves differ. Offset 320 skips two
    // frames, so the codec's start does not count.
    EXPECT_GT(out, in * 0.5);
    EXPECT_LT(out, in * 1.5);
}

TEST_F(AmrFileCodecTest, EveryFrameTypeIsReadWithItsOwnPayloadSize) {
    const size_t sizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> amr = {'#', '!', 'A', 'M', 'R', '\n'};
    size_t frames = 0;
    for (uint8_t type : {0, 3, 7, 8, 15}) {
        // Type 3 becomes 3 << 3 | 0x04 = 0x1c. The filler 0x55 would read as a header of type 10,
        // which has no payload, so a payload size that is too small turns filler into extra frames
        // and changes the output size.
        uint8_t header = uint8_t(type << 3 | 0x04);
        EXPECT_EQ(AmrPayloadSize(header), sizes[type]);
        amr.push_back(header);
        amr.insert(amr.end(), sizes[type], 0x55);
        ++frames;
    }
    writeFile(path("in.amr"), amr);
    ASSERT_EQ(ConvertAmrFileToCaf(path("in.amr"), path("out.caf")), 0);
    // Type 15 has no payload but still counts as a frame: 4092 + 5 x 320 = 5692 bytes.
    EXPECT_EQ(readFile(path("out.caf")).size(), kCafHeaderSize + frames * 320);
}

TEST_F(AmrFileCodecTest, AFrameCutShortByTheEndOfTheFileIsNotDecoded) {
    std::vector<uint8_t> amr = {'#', '!', 'A', 'M', 'R', '\n'};
    for (int f = 0; f < 2; ++f) {
        amr.push_back(0x3c);
        amr.insert(amr.end(), 31, 0x11);
    }
    // This header announces 31 bytes and only 10 follow, so the short read ends the loop before
    // the frame reaches the decoder.
    amr.push_back(0x3c);
    amr.insert(amr.end(), 10, 0x11);  // 21 bytes short
    writeFile(path("in.amr"), amr);
    ASSERT_EQ(ConvertAmrFileToCaf(path("in.amr"), path("out.caf")), 0);
    EXPECT_EQ(readFile(path("out.caf")).size(), kCafHeaderSize + 2 * 320);
}

TEST_F(AmrFileCodecTest, OtherMagicIsRefusedOnStandardErrorAndLeavesTheOutputEmpty) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string shown;
    };
    // No more than the six bytes of the magic are read and shown, so 3 and 4 of the first case do
    // not appear. A shorter file shows what it has.
    const Case cases[] = {
        {{'R', 'I', 'F', 'F', 1, 2, 3, 4}, "RIFF\\x01\\x02"},
        {{'#', '!', 'A', 'M'}, "#!AM"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        writeFile(path("in.amr"), c.bytes);
        ::testing::internal::CaptureStderr();
        int rc = ConvertAmrFileToCaf(path("in.amr"), path("out.caf"));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(err, "Invalid magic number: " + c.shown + "\n");
        EXPECT_TRUE(readFile(path("out.caf")).empty());
    }
}

// While at most 94 % done, the conversion lets the main loop handle what is waiting after
// each frame: once per frame, so a call that schedules itself again for the next turn
// runs 94 times in 100 frames, each time seeing one more frame written.
TEST_F(AmrFileCodecTest, WaitingEventsRunAfterEachFrameUpTo94Percent) {
    writeFile(path("in.lpcm"), std::vector<uint8_t>(100 * 320));
    std::vector<size_t> seen;
    std::function<void()> watch = [&] {
        // Reads the file while the conversion still has it open, which relies on the flush after
        // each frame.
        seen.push_back(readFile(path("out.amr")).size());
        loop.loop().schedule(platform::Duration::zero(), watch);
    };
    loop.loop().schedule(platform::Duration::zero(), watch);
    ASSERT_EQ(ConvertPcmFileToAmr(path("in.lpcm"), path("out.amr")), 0);
    ASSERT_EQ(seen.size(), 94u);
    // The first call sees 6 + 32 = 38 bytes, the 94th 6 + 32 x 94 = 3014.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 6 + 32 * (i + 1));
}

// A file of less than one whole frame counts as 0 % done: its one frame lets events in.
TEST_F(AmrFileCodecTest, AShortFileStillLetsEventsIn) {
    // These are 50 samples, so wholeFrames is 0 and the progress stays at 0 instead of passing the
    // limit.
    writeFile(path("in.lpcm"), std::vector<uint8_t>(100));
    int runs = 0;
    loop.loop().post([&] { ++runs; });
    ASSERT_EQ(ConvertPcmFileToAmr(path("in.lpcm"), path("out.amr")), 0);
    EXPECT_EQ(runs, 1);
}

}  // namespace
