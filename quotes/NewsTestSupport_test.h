// Shared set-up of the news-flash tab's tests: the quote screens' fixture (the stand-in with
// the main link connected) plus the stand-in's news data set from the test, the requests it
// got, and the speech client's audio going to the WAV sink.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/SpeechSynthesizer.h"
#include "quotes/QuotesTestSupport_test.h"

class NewsTest : public QuotesTest {
  protected:
    platform::AudioOutputConfig savedAudio = platform::AudioOutputQueue::defaultConfig();

    void SetUp() override {
        QuotesTest::SetUp();
        setAudio(platform::AudioSinkKind::WavUnpaced);
        platform::SpeechUtility::resetForTesting();
        ASSERT_TRUE(platform::SpeechUtility::createUtility("local-speech", "20000"));
    }
    void TearDown() override {
        platform::SpeechSynthesizer::sharedInstance()->stopSpeaking();
        platform::SpeechSynthesizer::sharedInstance()->setDelegate({});
        platform::SpeechUtility::resetForTesting();
        platform::AudioOutputQueue::setDefaultConfig(savedAudio);
        QuotesTest::TearDown();
    }
    // WavUnpaced: readings end as soon as they are written; WavManual: they never end.
    static void setAudio(platform::AudioSinkKind kind) {
        platform::AudioOutputConfig config;
        config.kind = kind;
        config.capture = true;
        platform::AudioOutputQueue::setDefaultConfig(config);
        platform::resetAudioOutputTotals();
    }
    // Replaces a member of one of the stand-in's data sets with JSON text.
    void setData(const std::string& set, const char* key, const std::string& json) {
        auto& state = svc.state();
        std::lock_guard<std::recursive_mutex> lock(state.mutex());
        service::JsonDoc doc;
        doc.Parse(json.c_str());
        service::Json& target = state.data(set);
        if (!target.IsObject()) target.SetObject();
        service::Json value(doc, state.allocator());
        if (target.HasMember(key))
            target[key] = value;
        else
            target.AddMember(service::Json(key, state.allocator()), value, state.allocator());
    }
    // n news-flash items "快讯0".. with times counting down.
    void setNewsFlash(int n) {
        std::string json = "[";
        for (int i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + "{\"Title\":\"t\",\"Content\":\"快讯" +
                    std::to_string(i) + "\",\"Time\":" + std::to_string(1418608800 - 60 * i) + "}";
        setData("newsflash", "list", json + "]");
    }
    // The "JSon" texts of the requests with that code, in order.
    std::vector<std::string> requestJsons(const std::string& code) {
        std::vector<std::string> out;
        for (const auto& r : svc.recorder().requests())
            if (r.code == code) out.push_back(r.json);
        return out;
    }
};
