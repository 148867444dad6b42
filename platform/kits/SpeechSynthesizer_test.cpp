// The speech client on espeak-ng: a reading played through the WAV sink with its callbacks on
// the main run loop, a stopped reading that completes at once and never again, and the
// failures of an empty text and of a client that was not set up.
#include "platform/kits/SpeechSynthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/TestLoop.h"

namespace platform {
namespace {

struct SpeechLog : SpeechSynthesizerDelegate {
    std::vector<std::string> events;
    void onSpeakBegin() override { events.push_back("begin"); }
    void onSpeakCancel() override { events.push_back("cancel"); }
    void onCompleted(int code) override { events.push_back("done " + std::to_string(code)); }
};

class SpeechSynthesizerTest : public ::testing::Test {
  protected:
    TestLoop loop;
    AudioOutputConfig saved = AudioOutputQueue::defaultConfig();
    std::shared_ptr<SpeechSynthesizer> speech = std::make_shared<SpeechSynthesizer>();
    std::shared_ptr<SpeechLog> log = std::make_shared<SpeechLog>();

    void SetUp() override {
        AudioOutputConfig wav;
        wav.kind = AudioSinkKind::WavUnpaced;
        wav.capture = true;
        AudioOutputQueue::setDefaultConfig(wav);
        resetAudioOutputTotals();
        SpeechUtility::resetForTesting();
        ASSERT_TRUE(SpeechUtility::createUtility("appid=local", "20000"));
        speech->setDelegate(log);
    }
    void TearDown() override {
        speech.reset();
        SpeechUtility::resetForTesting();
        AudioOutputQueue::setDefaultConfig(saved);
    }
};

TEST_F(SpeechSynthesizerTest, ReadsAChineseTextIntoTheWavSink) {
    EXPECT_FALSE(SpeechUtility::createUtility("appid=local", "20000"));  // once
    EXPECT_TRUE(speech->setParameter("8000", SpeechSynthesizer::kSampleRate));
    EXPECT_FALSE(speech->setParameter("1", "no_such_key"));
    speech->startSpeaking("美原油跌破五十六美元关口");
    EXPECT_TRUE(speech->isSpeaking());
    ASSERT_TRUE(loop.loop().runUntil([&] { return !speech->isSpeaking(); }));
    EXPECT_EQ(log->events, (std::vector<std::string>{"begin", "done 0"}));
    EXPECT_EQ(speech->readingsCompleted(), 1u);
    const auto captured = audioOutputTotals().captured;
    ASSERT_GT(captured.size(), 4000u);
    int loudest = 0;
    for (int16_t s : captured) loudest = std::max(loudest, std::abs(int(s)));
    EXPECT_GT(loudest, 1000);
}

TEST_F(SpeechSynthesizerTest, AStoppedReadingCompletesAtOnceAndNeverLater) {
    speech->startSpeaking("现货黄金短线拉升");
    speech->stopSpeaking();
    EXPECT_FALSE(speech->isSpeaking());
    EXPECT_EQ(log->events, (std::vector<std::string>{"cancel", "done 0"}));
    speech->stopSpeaking();  // nothing to stop
    // The next reading runs through; nothing of the stopped one comes in between.
    speech->startSpeaking("美元指数回落");
    ASSERT_TRUE(loop.loop().runUntil([&] { return !speech->isSpeaking(); }));
    loop.loop().runUntilIdle();
    EXPECT_EQ(log->events, (std::vector<std::string>{"cancel", "done 0", "begin", "done 0"}));
}

TEST_F(SpeechSynthesizerTest, EmptyTextAndMissingSetUpFail) {
    speech->startSpeaking("");
    ASSERT_TRUE(loop.loop().runUntil([&] { return !speech->isSpeaking(); }));
    SpeechUtility::resetForTesting();
    speech->startSpeaking("快讯");
    ASSERT_TRUE(loop.loop().runUntil([&] { return !speech->isSpeaking(); }));
    EXPECT_EQ(log->events, (std::vector<std::string>{
                               "done " + std::to_string(SpeechSynthesizer::kErrorEmptyText),
                               "done " + std::to_string(SpeechSynthesizer::kErrorNoUtility)}));
}

}  // namespace
}  // namespace platform
