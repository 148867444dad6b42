// Pictures pushed on the main link (30001) that are built to hurt: PNG "bombs", a few MB of
// compressed zeros that declare many pixels.
// - BM_PictureRefusedFromItsHeader/side: decoding a side x side bomb (beyond the pixel limit):
//   refused from its header before the flood is inflated.
// - BM_PicturePushMainThread/side: the push through the main link as the room gets it: the
//   packet is cut and handed over (main thread), decoded off the main thread, then the room's
//   picture view takes it and the screen is painted (main thread). Reported: the longest of
//   those main-thread steps, "main_max_ms" (goal: under 50 ms), and the whole time until the
//   picture is shown.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>

#include "bench/BenchMain.h"
#include "core/net/CommonObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Image.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

void put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(char((v >> s) & 0xFF));
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    put32(png,
          uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// An 8-bit RGB PNG of side x side black pixels whose data is one zlib stream of zeros. Big
// streams are made by repeating one compressed run of zeros (each run refers only to the
// zeros just before it), so the file costs little to make.
std::string bomb(uint32_t side) {
    const uint64_t raw = uint64_t(side) * (1 + uint64_t(side) * 3);
    constexpr uInt kRun = 1 << 20;
    std::string zeros(kRun, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    std::string run(kRun, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = kRun;
    z.next_out = reinterpret_cast<Bytef*>(run.data());
    z.avail_out = kRun;
    deflate(&z, Z_FULL_FLUSH);
    run.resize(kRun - z.avail_out);
    deflateEnd(&z);
    // The first run carries the zlib header (2 bytes); the repeats are the same blocks.
    const std::string header = run.substr(0, 2), blocks = run.substr(2);
    std::string stream = header;
    uint64_t left = raw;
    while (left >= kRun) {
        stream += blocks;
        left -= kRun;
    }
    // The rest, then the end of the stream with its checksum (of zeros: a = 1, b = n mod 65521).
    z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string tail(kRun + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = uInt(left);
    z.next_out = reinterpret_cast<Bytef*>(tail.data());
    z.avail_out = uInt(tail.size());
    deflate(&z, Z_FINISH);
    tail.resize(tail.size() - z.avail_out);
    deflateEnd(&z);
    stream += tail;
    put32(stream, uint32_t(((raw % 65521) << 16) | 1));

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, side);
    put32(ihdr, side);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", stream);
    chunk(png, "IEND", "");
    return png;
}

void BM_PictureRefusedFromItsHeader(benchmark::State& state) {
    const std::string png = bomb(uint32_t(state.range(0)));
    for (auto _ : state) {
        auto image = Image::fromData(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        if (image) state.SkipWithError("the bomb was decoded");
    }
    state.counters["file_MB"] = double(png.size()) / 1e6;
}
BENCHMARK(BM_PictureRefusedFromItsHeader)->Arg(20000)->Arg(40000)->Unit(benchmark::kMicrosecond);

class PictureStage : public ViewController {
  public:
    std::shared_ptr<ImageView> stage;
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        stage = std::make_shared<ImageView>(Rect(0, 20, 320, 240));
        stage->setContentMode(ContentMode::ScaleAspectFit);
        view()->addSubview(stage);
    }
};

void BM_PicturePushMainThread(benchmark::State& state) {
    const std::string png = bomb(uint32_t(state.range(0)));
    // 30001: a 64-bit integer, a long string (empty), the picture's count and bytes.
    std::string body(8, '\0');
    put32(body, 0);
    put32(body, uint32_t(png.size()));
    body += png;
    double mainMax = 0, whole = 0;
    for (auto _ : state) {
        UiTestScope scope;
        auto page = std::make_shared<PictureStage>();
        scope.show(page);
        auto link = CommonObject::sharedInstance();
        double longest = 0;
        bool arrived = false;
        auto observer = NotificationCenter::defaultCenter().addObserver(
            "RecvPicture", [&](const Notification& n) {
                const auto start = Clock::now();
                page->stage->setImage(n.object.object<Image>());
                arrived = true;
                longest = std::max(
                    longest,
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            });
        DataPackage packet;
        packet.m_type = 30001;
        packet.m_body.assign(body.begin(), body.end());
        const auto begin = Clock::now();
        link->dispatchPackage(packet);
        longest = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        (void)scope.loop().loop().runUntil([&] { return arrived; }, std::chrono::seconds(60));
        const auto paint = Clock::now();
        Surface painted = scope.window().snapshot(2.0);
        benchmark::DoNotOptimize(painted);
        const auto end = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(end - paint).count());
        NotificationCenter::defaultCenter().removeObserver(observer);
        CommonObject::resetForTesting();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        mainMax = std::max(mainMax, longest);
        whole = std::chrono::duration<double, std::milli>(end - begin).count();
        if (!arrived) state.SkipWithError("no picture came");
    }
    state.counters["main_max_ms"] = mainMax;
    state.counters["shown_after_ms"] = whole;
    state.counters["file_MB"] = double(png.size()) / 1e6;
}
BENCHMARK(BM_PicturePushMainThread)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

FL_BENCHMARK_MAIN();
