// Memory a large reply costs the app: a reply of up to 15 MB (under the 16 MiB cap) travels the
// request manager (HTTP, parsing) and is kept by its finish block, as a screen keeps its rows.
// The stand-in runs in a child process, so that only the app's side is counted. Reported: the
// peak resident memory above the resting size while the reply is read and kept ("peak_MB",
// goal: under 150), and whether the reply was kept or refused; each reply in a fresh process.
// Shapes:
//   rows            15 MB of ordinary rows of a list (ids, titles, addresses, counts): kept
//   tiny            15 MB of one-digit values, tens of times their size as a tree: refused
//   kinds           the quote categories (150624), 1 MB of them (a stored file holds at most
//                   4 MiB, about 2 MB of such a reply): kept, then written as the app stores
//                   them (StoreKinds.plist) and read back as the next start does; every row
//                   must come back ("stored_rows" = "rows")
//   kinds_over_cap  15 MB of categories: kept, but too big for a stored file, so not written
//                   (and no property list of it built): nothing stored
// A reply kept or refused otherwise, or rows stored otherwise, fails the run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/BenchMain.h"
#include "bench/ProcessStatus.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "platform/foundation/TestLoop.h"
#include "service/Service.h"

namespace {

using namespace platform;

constexpr size_t kReplyBytes = 15u << 20;
constexpr size_t kStoredKindsBytes = 1u << 20;

std::string reply(const std::string& shape) {
    const size_t bytes = shape == "kinds" ? kStoredKindsBytes : kReplyBytes;
    std::string out = "{\"Code\":0,\"Des\":\"\",\"Data\":[";
    out.reserve(bytes + 1024);
    for (long i = 0; out.size() < bytes - 300; ++i) {
        const std::string n = std::to_string(i);
        if (shape == "tiny") {
            out += "0,";
        } else if (shape == "kinds" || shape == "kinds_over_cap") {
            out += "{\"code\":" + n + ",\"name\":\"贵金属现货 伦敦金 " + n +
                   "\",\"Coding\":\"PMAU" + n +
                   "\",\"ico\":\"http://127.0.0.1:8080/pictures/kind/" + n +
                   ".png\",\"parentcode\":" + std::to_string(i % 10) + ",\"markettype\":1},";
        } else {
            out += "{\"LiveId\":" + n + ",\"Title\":\"黄金早盘直播 第" + n +
                   "期\",\"RoomIco\":\"http://127.0.0.1:8080/pictures/cover/" + n +
                   ".png\",\"AnalystNickName\":\"张三\",\"LineUserCount\":356,\"Price\":12.5},";
        }
    }
    out.back() = ']';
    return out + "}";
}

// The stand-in in a child process answering every code with the shape named by the code.
struct StandIn {
    pid_t pid = -1;
    int port = 0;
    int toChild = -1;
    StandIn() {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(up[0]);
            close(down[1]);
            service::Service svc;
            if (!svc.start().ok()) _exit(1);
            for (const char* shape : {"rows", "tiny", "kinds", "kinds_over_cap"})
                svc.setCannedReply(shape, reply(shape));
            const int p = svc.ports().http;
            (void)!write(up[1], &p, sizeof p);
            char c;
            (void)!read(down[0], &c, 1);  // until the parent is done
            svc.stop();
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        toChild = down[1];
        if (read(up[0], &port, sizeof port) != sizeof port) port = 0;
        close(up[0]);
    }
    ~StandIn() {
        if (toChild >= 0) close(toChild);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

StandIn& standIn() {
    static StandIn s;
    return s;
}

// One reply read in a fresh process (memory a process has freed may stay with it and be used
// again unseen): what it reports.
struct Measured {
    double peakMB = 0;
    int kept = 0;
    long rows = 0;    // rows of the kept reply
    int saved = 0;    // the store said it wrote them
    long stored = 0;  // rows read back
};

Measured measureOnce(int port, const std::string& shape) {
    TestLoop loop;
    TestDataDir dataDir;
    RequestManage::setEndpointURL("http://127.0.0.1:" + std::to_string(port) + "/req.aspx");
    // A warm client, then the resting size and a fresh high-water mark.
    bool done = false;
    RequestManage::requestWithParams(
        Dictionary::make(), RequestManage::endpointURL(), "90385",
        [&](const Value&) { done = true; }, [&](const Status&) { done = true; });
    (void)loop.loop().runUntil([&] { return done; });
    std::ofstream("/proc/self/clear_refs") << "5";
    const long rest = bench::statusKb("VmRSS:");

    Measured m;
    Value keptReply;
    done = false;
    RequestManage::requestWithParams(
        Dictionary::make(), RequestManage::endpointURL(), shape,
        [&](const Value& v) { keptReply = v; }, [&](const Status&) {}, [&] { done = true; });
    (void)loop.loop().runUntil([&] { return done; }, std::chrono::seconds(120));
    m.kept = keptReply.isDict() ? 1 : 0;
    if (shape.rfind("kinds", 0) == 0 && m.kept) {
        // Stored as the quotes tab does, and read again as the next start does.
        const List rows = keptReply["Data"].asList();
        m.rows = rows ? long(rows->count()) : 0;
        m.saved = SaveRoom::saveAllKind(rows) ? 1 : 0;
        keptReply = Value();
        const List back = SaveRoom::getKindNames();
        m.stored = back ? long(back->count()) : 0;
    }
    m.peakMB = double(bench::statusKb("VmHWM:") - rest) / 1024.0;
    RequestManage::resetForTesting();
    return m;
}

void BM_ReplyMemory(benchmark::State& state, const std::string& shape) {
    StandIn& s = standIn();
    if (s.port == 0) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    Measured m;
    for (auto _ : state) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) break;
        const pid_t child = fork();
        if (child == 0) {
            close(pipeFds[0]);
            const Measured mine = measureOnce(s.port, shape);
            (void)!write(pipeFds[1], &mine, sizeof mine);
            _exit(0);
        }
        close(pipeFds[1]);
        if (read(pipeFds[0], &m, sizeof m) != sizeof m) state.SkipWithError("no measurement");
        close(pipeFds[0]);
        waitpid(child, nullptr, 0);
    }
    state.counters["peak_MB"] = m.peakMB;
    state.counters["kept"] = m.kept;
    const bool kinds = shape.rfind("kinds", 0) == 0;
    if (kinds) {
        state.counters["rows"] = double(m.rows);
        state.counters["stored_rows"] = double(m.stored);
    }
    const bool keptRight = m.kept == (shape == "tiny" ? 0 : 1);
    const bool storedRight =
        !kinds || (shape == "kinds" ? m.saved == 1 && m.rows > 0 && m.stored == m.rows
                                    : m.saved == 0 && m.stored == 0);
    if (!keptRight || !storedRight)
        state.SkipWithError(("kept " + std::to_string(m.kept) + ", rows " + std::to_string(m.rows) +
                             ", written " + std::to_string(m.saved) + ", read back " +
                             std::to_string(m.stored))
                                .c_str());
}
BENCHMARK_CAPTURE(BM_ReplyMemory, rows, std::string("rows"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplyMemory, tiny, std::string("tiny"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplyMemory, kinds, std::string("kinds"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReplyMemory, kinds_over_cap, std::string("kinds_over_cap"))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
