// The main link's tests' shared set-up: a test peer on 127.0.0.1 (LinkTestPeer_test.h) that the
// main link connects to, a scratch data folder, the run loop on a virtual clock, and the
// packets both sides write.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/LinkTestPeer_test.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace mainlinktest {

using linktest::longStr;
using linktest::serverPacket;
using linktest::shortStr;
using platform::Bytes;

// Records every notification of the names given.
struct Observed {
    std::vector<std::pair<std::string, platform::Value>> seen;
    std::vector<platform::NotificationCenter::ObserverId> ids;
    explicit Observed(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            ids.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const platform::Notification& n) { seen.emplace_back(n.name, n.object); }));
        }
    }
    ~Observed() {
        for (auto id : ids) platform::NotificationCenter::defaultCenter().removeObserver(id);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& [name, object] : seen) out.push_back(name);
        return out;
    }
};

inline const std::initializer_list<const char*> kAllNames = {
    "KlineDraw",      "GROUNTALK",     "GROUNTALK_HISTORY", "ZANCOUNTNOT",    "INITPLAYNOW",
    "PLAYCOLOSE",     "entryroom",     "RecvVideoData",     "RecvMessage",    "ShowMessage",
    "QiuckNewsPush",  "ForecastPush",  "KLINE_NOWDATA",     "QUOTELISTSDATA", "RecvFsdata",
    "RecvPushFsdata", "RecvCallPiece", "RecvRedPacket",     "VIEWPLAYTIME",   "VIEWPLAYTIMEPAGE",
    "KLINECHANGE",    "RecvPicture",   "HidePicture",       "EmptyFsdata"};

class MainLinkTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    linktest::Peer peer{testLoop.loop()};
    std::shared_ptr<CommonObject> link = CommonObject::sharedInstance();

    void SetUp() override {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(peer.port())), "TCP_KLINE_PORT");
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        wines_model::resetForTesting();
    }

    void connect() {
        link->initTcp();
        ASSERT_TRUE(CommonObject::connected());
        ASSERT_TRUE(peer.waitFor(23 + 15));
    }
    // Sends bytes to the client and turns the loop until `done`.
    void deliver(const Bytes& bytes, const std::function<bool()>& done) {
        peer.send(bytes);
        ASSERT_TRUE(testLoop.loop().runUntil(done));
    }
    static size_t buffered() { return CommonObject::receiveBuffer()->size(); }
};

inline Bytes identify(const std::string& id) {
    return id.empty() ? Utils::packageWithBody({}, 10001, 1)
                      : Utils::packageWithBody(Utils::longStringToBytes(id), 10001, 1);
}

inline Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The 10012 that acknowledges `stored` message packets of the connection for `identity`.
inline Bytes acknowledgement(const std::string& identity, uint32_t stored) {
    Bytes body = Utils::longStringToBytes(identity);
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8_t(stored >> shift));
    return Utils::packageWithBody(body, 10012, 1);
}

inline Bytes chatPacket(const std::string& text, long long time) {
    const std::string json = "{\"AddTime\":" + std::to_string(time) + ",\"Content\":\"" + text +
                             "\",\"RoomId\":88,\"UsersId\":31,\"Pattern\":1}";
    return serverPacket(10013, shortStr("31") + shortStr("500") + longStr(json));
}

// A message the user typed, as the chat screens hand it to the link: private (10013, to "31")
// or group (10041, to "6001"), of `sender`.
inline Bytes typedPacket(const std::string& sender, const std::string& text, int type = 10013) {
    Bytes body = Utils::shortStringToBytes(sender);
    const Bytes target = Utils::shortStringToBytes(type == 10013 ? "31" : "6001");
    const Bytes json = Utils::longStringToBytes(R"({"Content":")" + text + R"("})");
    body.insert(body.end(), target.begin(), target.end());
    body.insert(body.end(), json.begin(), json.end());
    return Utils::packageWithBody(body, type, 1);
}

// The fetch a chat sends when it loads (the identity alone).
inline Bytes fetch(const std::string& identity) {
    return Utils::packageWithBody(Utils::longStringToBytes(identity), 10012, 1);
}

// What a service says when it keeps messages until they are acknowledged.
inline Bytes keepsMessagesWord() {
    return serverPacket(10001, std::string(CommonObject::kKeepsMessagesWord));
}

// The types of the packets in what the client wrote (a heartbeat is -1).
inline std::vector<int> typesOf(const Bytes& bytes) {
    std::vector<int> out;
    for (const auto& p : linktest::clientPackets(bytes)) out.push_back(p.type);
    return out;
}

// Packet types of our own that mark how far a side has read.
inline constexpr int kClientMark = 9999;
inline constexpr int kServerMark = 9998;

// A service that knows nothing of acknowledgements, on a test peer the main link is connected
// to: it answers every 10012 with `answer` (the messages it keeps, or an empty 10012) and says
// nothing else. exchange() drives one round trip: the client writes a mark, the peer reads up
// to it and answers each new 10012, then sends a mark of its own, and the loop turns until the
// client has read that and stored what came before it. Takes the main link's reslutDelegate:
// keep it while the main link lives.
class LegacyService {
  public:
    Bytes answer;

    LegacyService(linktest::Peer& peer, platform::RunLoop& loop) : peer_(peer), loop_(loop) {
        CommonObject::sharedInstance()->reslutDelegate = [this](const Bytes& body) {
            if (body == platform::toBytes("mark")) ++marksSeen_;
        };
    }
    void exchange() {
        CommonObject::sharedInstance()->postData(Utils::packageWithBody({}, kClientMark, 1));
        ++marksWritten_;
        ASSERT_TRUE(loop_.runUntil([&] {
            const Bytes more = peer_.take();
            wire_.insert(wire_.end(), more.begin(), more.end());
            sent_ = linktest::clientPackets(wire_);
            return sentOf(kClientMark) == marksWritten_;
        }));
        Bytes reply;
        for (; answered_ < sent_.size(); ++answered_)
            if (sent_[answered_].type == 10012) reply = concat(reply, answer);
        const int marks = marksSeen_;
        peer_.send(concat(reply, serverPacket(kServerMark, "mark")));
        ASSERT_TRUE(loop_.runUntil([&] { return marksSeen_ > marks; }));
        loop_.runUntilIdle();
    }
    // Every packet the client wrote, in order, up to the last exchange.
    const std::vector<linktest::ClientPacket>& sent() const { return sent_; }
    size_t sentOf(int type) const {
        size_t n = 0;
        for (const auto& p : sent_) n += p.type == type ? 1 : 0;
        return n;
    }

  private:
    linktest::Peer& peer_;
    platform::RunLoop& loop_;
    Bytes wire_;
    std::vector<linktest::ClientPacket> sent_;
    size_t answered_ = 0;
    int marksSeen_ = 0;
    size_t marksWritten_ = 0;
};

}  // namespace mainlinktest
