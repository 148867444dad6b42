// One message pushed to an open chat, from the packet to the message on screen.
//
// BM_PrivateChatPush/N: the private chat (TalkViewController) open on a conversation of N
// stored messages (1,000 and 10,000). Each iteration hands the main link one received message
// (packet 10009), which stores it and announces it; the chat reads and lays out the new row,
// scrolls to it (the scroll's animation run to its end on the virtual clock) and the window
// is painted at 2x (640 x 1136 pixels). Goal: at most 2 ms a message with 10,000 stored, and
// the same with 1,000 (no growth with the conversation).
//
// BM_RoomChatPush: the room's chat panel (GroupTalkView) at its row limit, one record appended
// (the oldest dropped), laid out, scrolled to and painted.
//
// "paint_ms" is the part of an iteration spent painting the window.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/BenchMain.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "messages/TalkViewController.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "room/GroupTalkView.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kOwn = "100001";
constexpr const char* kPeer = "2001";
constexpr const char* kRoom = "80001";

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A received text message of the peer in the conversation, as the link gets it.
std::string pushedBody(long n) {
    const std::string json = R"({"AddTime":1700000000,"Content":"第)" + std::to_string(n) +
                             R"(条：老师，黄金今天怎么看？","Pattern":1,"RoomId":)" + kRoom +
                             R"(,"SoundLong":0,"SoundUrl":"","UsersHeadImg":"","UsersId":)" +
                             kPeer + R"(,"UsersName":"分析师"})";
    return service::chatMessageBody(kPeer, kOwn, json);
}

void BM_PrivateChatPush(benchmark::State& state) {
    const int stored = int(state.range(0));
    AudioOutputQueue::setDefaultConfig({AudioSinkKind::WavManual, "", 1.0, true});
    UiTestScope scope;
    TestDataDir dataDir;
    wines_model::resetForTesting();
    service::Service svc;
    if (!svc.start().ok()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    RequestManage::setEndpointURL(svc.endpoint());
    auto& d = UserDefaults::standardUserDefaults();
    d.setObject(Value("127.0.0.1"), "TCP_KLINE_HOST");
    d.setObject(Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
    d.setObject(Value(kOwn), "UserId");
    d.setObject(Value("稳健投资者"), "NickName");
    CommonObject::sharedInstance()->initTcp();
    if (!scope.loop().loop().runUntil([&] {
            auto open = svc.recorder().openConnections(service::Link::kMain);
            return !open.empty() && open[0].identity == kOwn;
        })) {
        state.SkipWithError("the main link did not open");
        return;
    }
    // The conversation: texts of both sides, every tenth a voice message.
    auto store = wines_model::shareObject();
    const bool filled = store
                            ->inTransaction([&] {
                                for (int i = 0; i < stored; ++i) {
                                    PrivateData r;
                                    r.userid = kPeer;
                                    r.issend = i % 2 ? "1" : "0";
                                    r.isvoice = i % 10 == 9 ? "2" : "1";
                                    r.soundTime = i % 10 == 9 ? "4" : "";
                                    r.content = "第" + std::to_string(i) + "条消息";
                                    r.createTime = std::to_string(1690000000000LL + i);
                                    r.userNickName = "分析师";
                                    r.roomId = kRoom;
                                    if (!store->insertOnePrivateMessage(r, std::string(kOwn)))
                                        return false;
                                }
                                return true;
                            })
                            .isOk();
    if (!filled) {
        state.SkipWithError("the conversation could not be stored");
        return;
    }
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    scope.show(nav);
    auto chat = std::make_shared<TalkViewController>();
    chat->setTalkAnaId(kPeer);
    chat->setAnaHeadNickName("分析师");
    chat->setRoomId(kRoom);
    chat->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(chat, false);
    scope.ui().advance(0.5);
    (void)scope.loop().loop().runUntil([] { return RequestManage::requestsInFlight() == 0; });
    scope.ui().advance(0.5);

    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    scope.window().paint(*ctx);
    long pushed = 0;
    double paintMs = 0;
    for (auto _ : state) {
        const std::string body = pushedBody(++pushed);
        Utils::PacketView packet;
        packet.body =
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size());
        packet.m_type = 10009;
        const auto start = Clock::now();
        CommonObject::sharedInstance()->dispatchPackage(packet);
        scope.ui().advance(0.5);  // the notification, the new row and the scroll to it
        const auto painting = Clock::now();
        surface.clear(Color::black());
        scope.window().paint(*ctx);
        benchmark::DoNotOptimize(surface.data());
        paintMs += msSince(painting);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const bool shown = chat->talkArray.size() == size_t(stored + pushed) &&
                       chat->talkArray.back()->content ==
                           "第" + std::to_string(pushed) + "条：老师，黄金今天怎么看？" &&
                       chat->talkTableView->cellForRowAtIndexPath(
                           IndexPath::forRow(int(chat->talkArray.size()) - 1, 0));
    if (!shown) state.SkipWithError("the last message is not shown");
    state.counters["paint_ms"] = paintMs / double(state.iterations());
    nav.reset();
    chat.reset();
    CommonObject::resetForTesting();
    RequestManage::resetForTesting();
    svc.stop();
    wines_model::resetForTesting();
    AudioOutputQueue::setDefaultConfig({});
}
BENCHMARK(BM_PrivateChatPush)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

std::shared_ptr<LiveMessageBody> roomRecord(long n) {
    auto r = LiveMessageBody::init();
    r->recordid = n;
    r->status = n % 7 ? "1" : "0";
    r->pattern = 1;
    r->accountFrom = int(300000 + n % 50);
    r->nickName = "观众" + std::to_string(n % 50);
    r->chatMsg = "第" + std::to_string(n) + "条：老师，黄金今天怎么看？";
    r->chartTime = 1700000000;
    return r;
}

void BM_RoomChatPush(benchmark::State& state) {
    UiTestScope scope;
    TestDataDir dataDir;
    auto panel = GroupTalkView::initWithFrame({0, 0, 320, 460});
    scope.window().addSubview(panel);
    long n = 0;
    std::vector<std::shared_ptr<LiveMessageBody>> full;
    while (n < long(GroupTalkView::kMaxRows)) full.push_back(roomRecord(++n));
    panel->appendRecords(full);
    panel->reloadAndScrollToEnd(false);
    scope.window().layoutIfNeeded();
    scope.ui().advance(0.5);
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    double paintMs = 0;
    for (auto _ : state) {
        const auto record = roomRecord(++n);
        const auto start = Clock::now();
        panel->appendRecords({record});
        panel->reloadAndScrollToEnd(false);
        scope.window().layoutIfNeeded();
        scope.ui().advance(0.1);
        const auto painting = Clock::now();
        surface.clear(Color::black());
        scope.window().paint(*ctx);
        benchmark::DoNotOptimize(surface.data());
        paintMs += msSince(painting);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const auto& rows = panel->groupTalkArray;
    if (rows.size() != GroupTalkView::kMaxRows || rows.back()->recordid != n)
        state.SkipWithError("the list lost its last rows");
    state.counters["paint_ms"] = paintMs / double(state.iterations());
}
BENCHMARK(BM_RoomChatPush)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
