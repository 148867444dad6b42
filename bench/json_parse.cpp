// Parsing a ~1 MB JSON reply (an object with "Code", "Des" and a "Data" list of room rows
// with Chinese texts and numbers) into platform::Value trees, and writing such a tree. A parse
// that fails, or a written tree that does not read back the same, fails the run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchMain.h"
#include "platform/foundation/Json.h"

namespace {

std::string makeReply(size_t targetBytes) {
    const char* titles[] = {"黄金白银实战直播间", "早盘解读：沪深两市震荡", "原油期货技术分析",
                            "外汇市场每日点评", "老王带你看盘"};
    std::string s = "{\"Code\":0,\"Des\":\"成功\",\"Data\":[";
    for (int i = 0; s.size() < targetBytes; ++i) {
        if (i) s += ',';
        s += "{\"RoomId\":" + std::to_string(100000 + i) + ",\"LiveId\":\"" +
             std::to_string(500 + i) + "\",\"Title\":\"" + titles[i % 5] +
             "\",\"AnalystNickName\":\"分析师" + std::to_string(i) +
             "\",\"HeadImg\":\"http://img.example.cn/head/" + std::to_string(i) +
             ".png\",\"OnlineCount\":" + std::to_string(i * 37 % 10000) +
             ",\"Price\":" + std::to_string(3050.25 + i * 0.01) + ",\"Change\":-0.5" +
             std::to_string(i % 10) + ",\"isOpenPassword\":" + std::to_string(i % 2) +
             ",\"IsLive\":true,\"Notice\":null,\"Tags\":[\"黄金\",\"白银\",\"原油\"],"
             "\"Intro\":\"专注贵金属与原油交易十年，擅长趋势跟踪与风险控制。\\n每日早盘准时开播\"}";
    }
    s += "]}";
    return s;
}

void BM_JsonParseReply(benchmark::State& state) {
    const std::string text = makeReply(1 << 20);
    for (auto _ : state) {
        auto v = platform::Json::parse(text);
        if (v.isError()) state.SkipWithError(v.error().message().c_str());
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseReply)->Unit(benchmark::kMillisecond);

void BM_JsonWriteReply(benchmark::State& state) {
    const std::string text = makeReply(1 << 20);
    auto v = platform::Json::parse(text).moveValue();
    // What is written reads back as the same tree (written again, the same text).
    const auto once = platform::Json::write(v);
    const auto again = once.isError()
                           ? once
                           : platform::Json::write(platform::Json::parse(once.value()).valueOr({}));
    if (once.isError() || again.isError() || again.value() != once.value()) {
        state.SkipWithError("the written reply does not read back as the same");
        return;
    }
    for (auto _ : state) {
        auto out = platform::Json::write(v);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonWriteReply)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
