// Delay from a packet's arrival to its PCM leaving the live client's playout buffer,
// over 5 minutes of simulated time: packets every 20 ms of the sender's clock (exact,
// 1 % fast, 1 % slow) go through the client's real receive chain (G.722.1 decoder,
// 16 -> 32 kHz resampler, CAudioRendererBuffer); a pump takes 20 ms reads and hands
// them to a three-buffer player on a device that plays exactly 32000 samples/s, and
// waits while all three are queued (or 1 ms when nothing came out), as the client does.
//
// Designed behaviour: no pre-buffering; playback starts with the first 20 ms; while the
// buffer holds 2 s or less every read is stretched by 2 %, so the delay grows by about
// 0.4 ms per 20 ms until 2.25 s (45 %); then reads pass 1:1. A faster sender pushes it
// towards 3.5 s (70 %), where reads shrink by 2 % down to 3.25 s; a slower one lets it
// fall to 2 s, where stretching starts again up to 2.25 s. A packet the chain cannot decode, or
// a run that plays nothing, fails the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "liveaudio/client/AudioCodec.h"
#include "liveaudio/client/AudioRendererBuffer.h"
#include "liveaudio/client/AudioResample.h"
#include "service/AudioSource.h"

namespace {

constexpr int64_t kUs = 1;
constexpr int64_t kMs = 1000 * kUs;
constexpr int64_t kRunUs = 300 * 1000 * kMs;  // 5 minutes
constexpr int kPlayRate = 32000;
constexpr size_t kPlayerBuffers = 3;

struct Result {
    double meanMs = 0, p50Ms = 0, p95Ms = 0, maxMs = 0, lastMinuteMinMs = 0, lastMinuteMaxMs = 0,
           reachMs = 0;
    uint64_t underruns = 0, packets = 0, undecoded = 0;
    double secondsToNormal = -1;
};

Result Simulate(double driftPercent) {
    const auto& frames = service::audioSource().frames;
    CAudioDecoder* decoder = CreateAudioDecoder(102);
    CAudioResample* up = CreateAudioResample(16000, 16000, 32000, 0);
    CAudioRendererBuffer renderer(kPlayRate);

    const double packetUs = 20.0 * kMs / (1.0 + driftPercent / 100.0);
    double nextArrival = 0;
    uint64_t sentPackets = 0;
    uint64_t putBytes = 0, readBytes = 0;
    std::deque<std::pair<uint64_t, int64_t>> waiting;  // (cumulative end byte, arrival)
    std::vector<double> delays, lastMinute;

    int64_t pumpAt = 0;        // next pump pass
    bool pumpBlocked = false;  // holds a chunk, all player buffers queued
    int64_t heldChunkUs = 0;
    std::deque<int64_t> device;  // queued chunk durations (front is playing)
    int64_t deviceFinish = -1;   // end of the playing chunk
    Result r;

    auto push = [&](int64_t now, int64_t us) {
        device.push_back(us);
        if (device.size() == 1) deviceFinish = now + us;
    };

    for (;;) {
        const auto arrival = int64_t(nextArrival);
        int64_t now = arrival;
        int which = 0;  // 0 arrival, 1 pump, 2 device
        if (!pumpBlocked && pumpAt < now) {
            now = pumpAt;
            which = 1;
        }
        if (deviceFinish >= 0 && deviceFinish < now) {
            now = deviceFinish;
            which = 2;
        }
        if (now >= kRunUs) break;
        if (which == 0) {
            const auto& frame = frames[sentPackets % frames.size()];
            ++sentPackets;
            nextArrival += packetUs;
            const void* pcm = nullptr;
            uint32_t bytes = 0;
            const int16_t* o = nullptr;
            uint32_t n = 0;
            if (!decoder->Decode(frame.data(), uint32_t(frame.size()), &pcm, &bytes) ||
                !up->Process(static_cast<const int16_t*>(pcm), bytes / 2, &o, &n, 2)) {
                ++r.undecoded;
                continue;
            }
            const uint32_t before = renderer.GetDataSize();
            renderer.Put(o, n * 2);
            putBytes += renderer.GetDataSize() - before;
            waiting.emplace_back(putBytes, now);
        } else if (which == 1) {
            const uint32_t before = renderer.GetDataSize();
            const void* pcm = nullptr;
            uint32_t bytes = 0;
            renderer.Get(&pcm, &bytes);
            if (pcm == nullptr || bytes == 0) {
                pumpAt = now + kMs;
                continue;
            }
            if (r.secondsToNormal < 0 && renderer.GetMode() == 1 && now > 0)
                r.secondsToNormal = double(now) / 1e6;
            readBytes += before - renderer.GetDataSize();
            while (!waiting.empty() && waiting.front().first <= readBytes) {
                const double d = double(now - waiting.front().second) / kMs;
                delays.push_back(d);
                if (now >= kRunUs - 60 * 1000 * kMs) lastMinute.push_back(d);
                waiting.pop_front();
            }
            const int64_t us = int64_t(bytes / 2) * 1000000 / kPlayRate;
            if (device.size() < kPlayerBuffers) {
                push(now, us);
                pumpAt = now;
            } else {
                pumpBlocked = true;
                heldChunkUs = us;
            }
        } else {
            device.pop_front();
            deviceFinish = device.empty() ? -1 : now + device.front();
            if (pumpBlocked) {
                pumpBlocked = false;
                push(now, heldChunkUs);
                pumpAt = now;
            } else if (device.empty()) {
                ++r.underruns;
            }
        }
    }
    ReleaseAudioDecoder(decoder);
    ReleaseAudioResample(up);

    r.packets = sentPackets;
    if (!delays.empty()) {
        double sum = 0;
        for (double d : delays) sum += d;
        r.meanMs = sum / double(delays.size());
        std::vector<double> sorted = delays;
        std::sort(sorted.begin(), sorted.end());
        r.p50Ms = sorted[sorted.size() / 2];
        r.p95Ms = sorted[sorted.size() * 95 / 100];
        r.maxMs = sorted.back();
    }
    if (!lastMinute.empty()) {
        r.lastMinuteMinMs = *std::min_element(lastMinute.begin(), lastMinute.end());
        r.lastMinuteMaxMs = *std::max_element(lastMinute.begin(), lastMinute.end());
    }
    return r;
}

void Playout(benchmark::State& state) {
    const double drift = double(state.range(0));
    Result r;
    for (auto _ : state) {
        r = Simulate(drift);
        benchmark::DoNotOptimize(r);
    }
    state.counters["delay_mean_ms"] = r.meanMs;
    state.counters["delay_p50_ms"] = r.p50Ms;
    state.counters["delay_p95_ms"] = r.p95Ms;
    state.counters["delay_max_ms"] = r.maxMs;
    state.counters["last_min_lo_ms"] = r.lastMinuteMinMs;
    state.counters["last_min_hi_ms"] = r.lastMinuteMaxMs;
    state.counters["s_to_normal"] = r.secondsToNormal;
    state.counters["underruns"] = double(r.underruns);
    std::printf(
        "drift %+.0f %%: delay mean %.0f ms, median %.0f, p95 %.0f, max %.0f; last "
        "minute %.0f..%.0f ms; normal mode after %.1f s; %llu underruns over %llu "
        "packets\n",
        drift, r.meanMs, r.p50Ms, r.p95Ms, r.maxMs, r.lastMinuteMinMs, r.lastMinuteMaxMs,
        r.secondsToNormal, (unsigned long long)r.underruns, (unsigned long long)r.packets);
    if (r.undecoded > 0 || r.meanMs <= 0)
        state.SkipWithError((std::to_string(r.undecoded) + " of " + std::to_string(r.packets) +
                             " packets not decoded, or nothing played")
                                .c_str());
}

BENCHMARK(Playout)->Arg(0)->Arg(1)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
