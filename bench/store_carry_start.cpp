// A start while the message store carries the rows of a damaged file, against the same start
// without one, in the same run.
//
// BM_StartBesideACarry/N: the store's folder holds a damaged file of N messages waiting to be
// carried (N = 1,000,000; 0: none, the anchor) and the messages tab's list is the first screen:
// it appears in the window (its first read opens the store) and the window is painted at 2x (640
// x 1136 pixels). "first_screen_ms" is that time. Then the run loop turns until the carry is done
// (its steps run at turns of the loop, 10 turns at least), the window painted after each: a
// frame. "slowest_frame_ms" is the slowest of them ("median_frame_ms", "p99_frame_ms": the frames'
// median and 99th percentile), "frames" how many there were. The run fails
// when a message of the file is missing from the store after the carry, or is there twice.
// Goal: the first screen and the slowest frame with the carry within a frame's time (16 ms in a
// Release build) of the anchor's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "core/net/RequestManage.h"
#include "core/store/MessageSchema.h"
#include "core/store/SqliteDb.h"
#include "core/store/wines_model.h"
#include "messages/MessageViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kOwn = "100001";
constexpr int kRooms = 40;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A damaged file of `count` messages of the user (written once per run, copied for each start).
const std::string& damagedFileOf(int count) {
    static std::string path;
    static int made = -1;
    if (made == count) return path;
    const fs::path dir = fs::temp_directory_path() / ("bench_carry_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    path = (dir / ("damaged-" + std::to_string(count) + ".sqlite")).string();
    fs::remove(path);
    SqliteDb db;
    if (db.open(path).isError() || MessageSchema::migrate(db).isError()) return path;
    (void)db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    SqliteStatement insert = db.prepare(
        "INSERT INTO user_privateMessage (userid, isSend, createTime, content, isVoice, selfId,"
        " sendstatus, roomid, type, ownerId) VALUES (?1, '1', ?2, ?3, '1', ?4, '1', ?5, 0, 0)");
    for (int i = 0; i < count; ++i) {
        insert.bindText(1, std::to_string(2000 + i % kRooms));
        insert.bindText(2, std::to_string(1600000000000LL + i));
        insert.bindText(3, "第" + std::to_string(i) +
                               "条：老师，黄金今天怎么看？ a message of ordinary length");
        insert.bindText(4, std::string(kOwn));
        insert.bindText(5, std::to_string(80000 + i % kRooms));
        (void)insert.step();
        insert.reset();
    }
    (void)db.exec("COMMIT");
    made = count;
    return path;
}

// The first answer of a query on the store at `path`, as an integer; -1 when none.
int64_t valueOf(const std::string& path, const char* sql) {
    SqliteDb db;
    if (db.open(path).isError()) return -1;
    SqliteStatement s = db.prepare(sql);
    auto step = s.step();
    return step.isOk() && step.value() == SqliteStatement::Step::kRow ? s.columnInt(0) : -1;
}

void BM_StartBesideACarry(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::string source = count > 0 ? damagedFileOf(count) : std::string();
    double firstScreen = 0, slowest = 0;
    size_t frames = 0;
    std::vector<double> times;  // of the frames
    for (auto _ : state) {
        UiTestScope scope;
        TestDataDir dataDir;
        wines_model::resetForTesting();
        MessageViewController::resetForTesting();
        RequestManage::setEndpointURL("http://127.0.0.1:1/req.aspx");  // nobody listens
        UserDefaults::standardUserDefaults().setObject(Value(kOwn), "UserId");
        const std::string store = Paths::documents() + "/userMessage.sqlite";
        if (count > 0) fs::copy_file(source, store + ".damaged.carry");
        Surface surface(640, 1136, 2.0);
        auto ctx = surface.context();

        const auto start = Clock::now();
        auto list = std::make_shared<MessageViewController>();
        auto nav = std::make_shared<NavigationController>(list);
        scope.window().setRootViewController(nav);
        scope.window().layoutIfNeeded();
        scope.window().paint(*ctx);
        firstScreen = msSince(start);

        // The frames while the carry goes on (as many turns of the anchor's idle loop).
        auto db = wines_model::shareObject();
        frames = 0;
        slowest = 0;
        times.clear();
        while ((db->carrying() || frames < 10) && frames < 100000) {
            const auto frame = Clock::now();
            scope.loop().loop().runOnce();
            scope.window().layoutIfNeeded();
            surface.clear(Color::black());
            scope.window().paint(*ctx);
            times.push_back(msSince(frame));
            slowest = std::max(slowest, times.back());
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const bool done = !db->carrying();
        const size_t shown = list->messageArray.size();
        nav.reset();
        list.reset();
        db.reset();
        wines_model::resetForTesting();
        const int64_t rows = valueOf(store, "SELECT count(*) FROM user_privateMessage");
        const int64_t distinct = valueOf(store,
                                         "SELECT count(*) FROM (SELECT DISTINCT createTime FROM"
                                         " user_privateMessage)");
        if (!done || rows != count || distinct != count ||
            shown != size_t(count > 0 ? kRooms : 0)) {
            char why[160];
            std::snprintf(
                why, sizeof why,
                "after the carry: %lld rows, %lld distinct, of %d; %zu conversations shown",
                static_cast<long long>(rows), static_cast<long long>(distinct), count, shown);
            state.SkipWithError(why);
            break;
        }
    }
    state.counters["first_screen_ms"] = firstScreen;
    state.counters["slowest_frame_ms"] = slowest;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_frame_ms"] = times[times.size() / 2];
        state.counters["p99_frame_ms"] = times[times.size() * 99 / 100];
    }
    state.counters["frames"] = double(frames);
    RequestManage::resetForTesting();
}
BENCHMARK(BM_StartBesideACarry)
    ->Arg(0)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
