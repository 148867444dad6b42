/*
 * Checks the capture interface through WAV files that the tests write themselves, with time moved
 * by hand, so the expected sample counts are simply rate times elapsed time. Ramp files let a
 * sample's value tell which position it came from. Further cases cover conversion, silence without
 * a file, refused arguments and the process-wide default, and put changed global state back before
 * they end.
 */
#include "platform/audio/AudioInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

namespace platform {
namespace {

// Frame i holds i + 1 in each channel, so a value of 2001 marks index 2000, and no sample equals
// the 0 of silence. Values start again at 1 after 30000 frames.
std::vector<int16_t> ramp(size_t frames, int channels) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out.push_back(int16_t(i % 30000 + 1));
    return out;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate,
              int channels) {
    auto le = [](std::ofstream& f, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.put(char(uint8_t(v >> (8 * i))));
    };
    std::ofstream f(path, std::ios::binary);
    uint32_t bytes = uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    // 36 is what follows this field besides the samples: 4 bytes of WAVE, 24 of the format chunk
    // and 8 of the data chunk's head.
    le(f, 36 + bytes, 4);
    f.write("WAVEfmt ", 8);
    le(f, 16, 4);
    le(f, 1, 2);
    le(f, uint32_t(channels), 2);
    le(f, uint32_t(rate), 4);
    le(f, uint32_t(rate * channels * 2), 4);
    le(f, uint32_t(channels * 2), 2);
    le(f, 16, 2);
    f.write("data", 4);
    le(f, bytes, 4);
    f.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
}

class AudioInputTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) { return Paths::join(dir.path(), name); }
    TestLoop loop;
    TestDataDir dir;
};

TEST_F(AudioInputTest, WavSourceHandsOutTheFileAsTheClockMovesThenSilence) {
    std::vector<int16_t> file = ramp(6000, 1);
    writeWav(path("in.wav"), file, 8000, 1);
    // The WAV kind is named outright; Auto could open a capture device of the machine that runs
    // the test.
    auto input = AudioInput::create(8000, {AudioSourceKind::Wav, path("in.wav")});
    ASSERT_TRUE(input);
    EXPECT_EQ(input->kind(), AudioSourceKind::Wav);
    EXPECT_TRUE(input->read().empty()) << "nothing before start";
    ASSERT_TRUE(input->start());
    EXPECT_TRUE(input->read().empty()) << "no time has passed";
    loop.advance(milliseconds(500));
    std::vector<int16_t> first = input->read();
    ASSERT_EQ(first.size(), 4000u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), file.begin()));
    // The file has 6000 samples and 4000 are gone, so this half second holds the last 2000 and
    // then 2000 zeros.
    loop.advance(milliseconds(500));
    std::vector<int16_t> second = input->read();
    ASSERT_EQ(second.size(), 4000u);
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 2000, file.begin() + 4000));
    EXPECT_TRUE(std::all_of(second.begin() + 2000, second.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(AudioInputTest, StopKeepsWhatWasCapturedAndRestartGoesOnFromThere) {
    writeWav(path("in.wav"), ramp(8000, 1), 8000, 1);
    auto input = AudioInput::create(8000, {AudioSourceKind::Wav, path("in.wav")});
    ASSERT_TRUE(input && input->start());
    loop.advance(milliseconds(250));
    input->stop();
    EXPECT_FALSE(input->isRunning());
    // These three seconds must not count: 250 ms gave 2000 samples, and the restart goes on at
    // index 2000, whose ramp value is 2001.
    loop.advance(seconds(3));
    std::vector<int16_t> got = input->read();
    ASSERT_EQ(got.size(), 2000u);
    ASSERT_TRUE(input->start());
    loop.advance(milliseconds(125));
    got = input->read();
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got.front(), 2001);
}

TEST_F(AudioInputTest, WavOfAnotherRateAndChannelCountIsConvertedToTheAskedMonoRate) {
    const int rate = 16000;
    std::vector<int16_t> stereo;
    for (int i = 0; i < rate; ++i) {
        auto v = int16_t(10000 * std::sin(2 * M_PI * 300.0 * i / rate));
        stereo.push_back(v);
        stereo.push_back(v);
    }
    writeWav(path("in.wav"), stereo, rate, 2);
    auto input = AudioInput::create(8000, {AudioSourceKind::Wav, path("in.wav")});
    ASSERT_TRUE(input && input->start());
    loop.advance(milliseconds(900));
    std::vector<int16_t> got = input->read();
    // The count comes from the clock, 0.9 s at 8000 Hz, and says nothing about the conversion; the
    // peak below looks at the samples themselves.
    ASSERT_EQ(got.size(), 7200u);
    int peak = 0;
    // Skips the first 0.1 s, where the resampler may not have settled. Adding the two equal
    // channels would double the peak to about 20000; averaging keeps it near 10000.
    for (size_t i = 800; i < got.size(); ++i) peak = std::max(peak, std::abs(int(got[i])));
    EXPECT_GT(peak, 8500);
    EXPECT_LT(peak, 11500);
}

TEST_F(AudioInputTest, NoFileMeansSilence) {
    auto input = AudioInput::create(8000, {AudioSourceKind::Wav, ""});
    ASSERT_TRUE(input && input->start());
    loop.advance(milliseconds(10));
    std::vector<int16_t> got = input->read();
    EXPECT_EQ(got.size(), 80u);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(AudioInputTest, RefusesBadRatesMissingOrBrokenFilesAndSdlWhenHeadless) {
    EXPECT_FALSE(AudioInput::create(4000, {AudioSourceKind::Wav, ""}));
    EXPECT_FALSE(AudioInput::create(8000, {AudioSourceKind::Wav, path("missing.wav")}));
    std::ofstream(path("bad.wav")) << "not a wave file at all";
    EXPECT_FALSE(AudioInput::create(8000, {AudioSourceKind::Wav, path("bad.wav")}));

    const char* was = std::getenv("FL_HEADLESS");
    // Copied because a later setenv may invalidate the pointer that getenv gave.
    std::string previous = was ? was : "";
    ::setenv("FL_HEADLESS", "1", 1);
    EXPECT_FALSE(AudioInput::create(8000, {AudioSourceKind::Sdl, ""}));
    auto fallback = AudioInput::create(8000, {AudioSourceKind::Auto, ""});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->kind(), AudioSourceKind::Wav);
    if (was)
        ::setenv("FL_HEADLESS", previous.c_str(), 1);
    else
        ::unsetenv("FL_HEADLESS");
}

TEST_F(AudioInputTest, DefaultConfigIsWhatCreateUsesWhenGivenNone) {
    AudioInputConfig before = AudioInput::defaultConfig();
    writeWav(path("in.wav"), ramp(100, 1), 8000, 1);
    AudioInput::setDefaultConfig({AudioSourceKind::Wav, path("in.wav")});
    auto input = AudioInput::create(8000);
    // The default was read inside create(), so it can be put back before the source is used.
    AudioInput::setDefaultConfig(before);
    ASSERT_TRUE(input && input->start());
    loop.advance(milliseconds(5));
    EXPECT_EQ(input->read().front(), 1);
}

}  // namespace
}  // namespace platform
