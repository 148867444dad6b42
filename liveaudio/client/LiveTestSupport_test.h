// Helpers of the live-client tests: waiting for a condition that other threads make
// true (real sockets, the pump), and an observer that records what a client hands out.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "liveaudio/client/LiveClient.h"

// Polls until pred holds or the real-time limit passes. The limit only bounds a hang: a
// loaded machine (or a sanitizer) may take seconds for what is instant on an idle one.
inline bool WaitUntil(const std::function<bool()>& pred, int limitMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class RecordingLiveObserver : public ILiveClientObserver {
  public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    void OnOk(ILiveClient*) override { ++oks; }
    // The rate goes first: once audioBytes shows a chunk, lastRate shows its rate.
    void OnAudio(ILiveClient*, const void*, uint32_t bytes, uint32_t rate) override {
        lastRate = rate;
        audioBytes += bytes;
    }
    void OnClose(ILiveClient*, int32_t code) override {
        std::lock_guard lock(mutex);
        closeCodes.push_back(code);
    }
    void OnExit(ILiveClient*) override { ++exits; }
    void OnAudioReady(ILiveClient*) override { ++audioReady; }
    size_t Closes() {
        std::lock_guard lock(mutex);
        return closeCodes.size();
    }

    std::atomic<int32_t> refs{0};
    std::atomic<int> oks{0};
    std::atomic<uint64_t> audioBytes{0};
    std::atomic<uint32_t> lastRate{0};
    std::atomic<int> exits{0};
    std::atomic<int> audioReady{0};
    std::mutex mutex;
    std::vector<int32_t> closeCodes;
};
