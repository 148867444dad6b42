// Offline messages arriving: the stand-in keeps N private messages for a user; the app's main
// link connects, asks for them (10012), cuts the packets, stores them (one transaction per
// run-loop turn), announces each ("RecvMessage", counted by the messages tab, which keeps the
// unread counts) and acknowledges them. Measured from the fetch until every message is stored
// and the stand-in has let go of them all. Reported: messages stored per second. Goal:
// >= 5,000 a second.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/BenchMain.h"
#include "core/net/CommonObject.h"
#include "core/net/UtilsPacket.h"
#include "core/store/SaveRoom.h"
#include "core/store/wines_model.h"
#include "messages/MessageViewController.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace {

using namespace platform;

void BM_OfflineMessagesStored(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        service::Service svc;
        if (!svc.start().ok()) {
            state.SkipWithError("the stand-in did not start");
            return;
        }
        TestLoop loop;
        TestDataDir dataDir;
        auto& d = UserDefaults::standardUserDefaults();
        d.setObject(Value("100002"), "UserId");
        d.setObject(Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
        for (int i = 0; i < count; ++i) {
            const std::string json =
                R"({"AddTime":)" + std::to_string(1700000000000LL + i) +
                R"(,"Content":"今天的行情怎么看？ message )" + std::to_string(i) +
                R"(","RoomId":80001,"UsersId":100001,"UsersName":"稳健投资者",)"
                R"("UsersHeadImg":"http://127.0.0.1/h.png","Pattern":1,)"
                R"("SoundLong":0,"SoundUrl":"","status":1,"catogry":4})";
            (void)service::deliverToUser(svc, "100002", 10013,
                                         service::chatMessageBody("100001", "100002", json));
        }
        // The messages tab lives from launch and counts every message.
        auto tab = std::make_shared<MessageViewController>();
        auto link = CommonObject::sharedInstance();
        link->initTcp();
        if (!loop.loop().runUntil([&] {
                for (const auto& c : svc.recorder().openConnections(service::Link::kMain))
                    if (c.identity == "100002") return true;
                return false;
            })) {
            state.SkipWithError("the link did not connect");
            return;
        }
        state.ResumeTiming();

        link->postData(Utils::packageWithBody(Utils::longStringToBytes("100002"), 10012, 1));
        const bool done = loop.loop().runUntil(
            [&] { return svc.messages().keptFor("100002") == 0; }, std::chrono::seconds(120));

        state.PauseTiming();
        loop.loop().runUntilIdle();
        const size_t stored =
            wines_model::shareObject()->getPrivateOnePerson("80001", std::string("100002")).size();
        const auto counts = SaveRoom::readUnreadMsg();
        if (!done || stored != size_t(count) || !counts || counts->integerForKey("80001") != count)
            state.SkipWithError("not every message was stored and counted once");
        tab.reset();
        CommonObject::resetForTesting();
        wines_model::resetForTesting();
        svc.stop();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OfflineMessagesStored)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

FL_BENCHMARK_MAIN();
