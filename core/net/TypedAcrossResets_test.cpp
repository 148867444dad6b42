// Typed messages against a service's host that resets the main link while they go, over real
// sockets on 127.0.0.1 and real outbox files: a message's file goes only once the peer's host
// acknowledged its bytes, so a reset loses at most what that host had acknowledged into its
// receive buffer and dropped unread (the peer keeps that buffer small: about one message), and
// sends at most one message twice; what the reset took goes on the next connection, once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/net/MainLinkTest_test.h"
#include "core/net/ResettingPeer_test.h"
#include "platform/foundation/Paths.h"

namespace typed_across_resets_test {

using namespace mainlinktest;

constexpr const char* kUser = "500";

Bytes typed(const std::string& text) {
    return typedPacket(kUser, text);
}

// "m<number>." and padding up to about `size` bytes.
std::string textOf(int m, size_t size) {
    const std::string head = "m" + std::to_string(m) + ".";
    return head + std::string(size > head.size() ? size - head.size() : 0, 'x');
}

// The numbers of the whole typed messages in what a connection carried, in order.
std::vector<int> messagesIn(const Bytes& stream) {
    std::vector<int> out;
    for (const auto& p : linktest::clientPackets(stream)) {
        if (p.type != 10013) continue;
        const std::string body(p.body.begin(), p.body.end());
        const auto at = body.find("\"Content\":\"m");
        if (at != std::string::npos) out.push_back(std::atoi(body.c_str() + at + 12));
    }
    return out;
}

// The typed messages wholly or partly in `dropped`, the bytes that followed `read` on a
// connection and that the peer's host held unread when it reset.
size_t messagesWithin(const Bytes& read, const Bytes& dropped) {
    Bytes held = read;
    held.insert(held.end(), dropped.begin(), dropped.end());
    size_t whole = 0;
    for (const auto& p : linktest::clientPackets(held))
        whole += p.type < 0 ? 15 : Utils::kClientHeaderLength + p.body.size();
    const size_t cutShort = held.size() > whole ? 1 : 0;
    return messagesIn(held).size() - messagesIn(read).size() + cutShort;
}

class TypedAcrossResetsTest : public MainLinkTest {
  protected:
    // A receive buffer of the smallest size the system allows (about 4.5 KB, of which the bytes
    // of a message take part): at most about one message.
    std::unique_ptr<resettest::ResettingPeer> host =
        std::make_unique<resettest::ResettingPeer>(testLoop.loop(), 2048);

    void SetUp() override {
        MainLinkTest::SetUp();
        aim();
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value(kUser), "UserId");
    }
    void aim() {
        platform::UserDefaults::standardUserDefaults().setObject(
            platform::Value(std::to_string(host->port())), "TCP_KLINE_PORT");
    }
    // A new host and a new main link (the outbox as it was) for the next round.
    void next() {
        CommonObject::resetForTesting();
        host = std::make_unique<resettest::ResettingPeer>(testLoop.loop(), 2048);
        aim();
        link = CommonObject::sharedInstance();
    }
    // Turns the loop, moving its clock (the link asks after acknowledgements on it), until done.
    void pump(const std::function<bool()>& done) {
        ASSERT_TRUE(testLoop.loop().runUntil([&] {
            testLoop.advance(Link::kMaxDeliveryPoll);
            return done();
        }));
    }
    // `count` messages of about `size` bytes waiting in the outbox, as it writes them; their
    // bytes.
    size_t waiting(int count, size_t size) {
        const std::string folder = platform::Paths::join(platform::Paths::documents(), "outbox");
        std::filesystem::create_directories(folder);
        size_t bytes = 0;
        for (int m = 0; m < count; ++m) {
            char name[64];
            std::snprintf(name, sizeof name, "/%020d-1.packet", m + 1);
            const Bytes packet = typed(textOf(m, size));
            std::ofstream(folder + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(packet.data()),
                       std::streamsize(packet.size()));
            bytes += packet.size();
        }
        return bytes;
    }

    // 200 messages of `size` bytes wait; the host reads `share` of their bytes on the first
    // connection, then, once it holds some unread and a few turns later, resets; every later
    // connection is read whole.
    void resetAfterReading(double share, size_t size, const char* what) {
        constexpr int kMessages = 200;
        const size_t total = waiting(kMessages, size);
        host->readFirstUpTo(size_t(double(total) * share));
        link->initTcp();
        pump([&] {
            return host->accepted() == 1 &&
                   host->read()[0].size() >= size_t(double(total) * share) && host->unread() > 0;
        });
        // A few more turns: the host takes what its buffer still has room for.
        for (int i = 0; i < 10; ++i) testLoop.advance(Link::kMaxDeliveryPoll);
        const Bytes dropped = host->reset();
        pump([&] { return host->accepted() == 2 && link->typedWaiting() == 0; });
        link->link()->close();

        const auto read = host->read();
        std::map<int, int> times;
        for (const Bytes& connection : read)
            for (int m : messagesIn(connection)) ++times[m];
        int lost = 0, doubled = 0;
        for (int m = 0; m < kMessages; ++m) {
            lost += times[m] == 0;
            doubled += std::max(times[m] - 1, 0);
        }
        const size_t within = messagesWithin(read[0], dropped);
        std::printf(
            "%s, messages of %zu bytes: %d messages, %zu read before the reset, %zu bytes "
            "dropped unread (%zu messages within them): %d lost, %d doubled\n",
            what, size, kMessages, messagesIn(read[0]).size(), dropped.size(), within, lost,
            doubled);
        EXPECT_LE(size_t(lost), within);
        EXPECT_LE(doubled, 1);
        EXPECT_EQ(host->accepted(), 2u);
    }
};

// Messages of a text's size (several fit in what the host holds unread) and larger ones.
constexpr size_t kSizes[] = {700, 4000};

TEST_F(TypedAcrossResetsTest, AHostThatReadsAThirdAndResetsLosesAtMostWhatItDroppedUnread) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        resetAfterReading(1.0 / 3, size, "reads a third, then resets");
        next();
    }
}

TEST_F(TypedAcrossResetsTest, AHostThatNeverReadsAndResetsLosesAtMostWhatItDroppedUnread) {
    for (size_t size : kSizes) {
        SCOPED_TRACE(size);
        resetAfterReading(0, size, "never reads, then resets");
        next();
    }
}

// The message under way when a connection is lost (its bytes not all acknowledged) is handed
// back, and goes once on the next connection.
TEST_F(TypedAcrossResetsTest, AMessageHandedOutOnALostConnectionGoesOnceOnTheNext) {
    host->readFirstUpTo(0);
    link->initTcp();
    pump([&] { return host->accepted() == 1 && link->link()->isOpen(); });
    link->postData(typed(textOf(7, 200'000)));
    pump([&] { return host->unread() > 0; });
    EXPECT_EQ(link->link()->undelivered(), 1u);
    EXPECT_EQ(link->typedWaiting(), 1u);

    (void)host->reset();
    pump([&] { return host->accepted() == 2 && link->typedWaiting() == 0; });
    const auto read = host->read();
    EXPECT_TRUE(messagesIn(read[0]).empty());
    EXPECT_EQ(messagesIn(read[1]), std::vector<int>{7});
}

// Typed messages while the host holds back its acknowledgement (it reads nothing, and its small
// buffer is full with part of the first message), typed on the open link or kept before it came
// up: only the first is written, the next waits until the peer has it. After a reset the three
// go on the next connection, in order, each once.
TEST_F(TypedAcrossResetsTest, TheNextTypedMessageWaitsUntilThePeerHasTheOneBefore) {
    for (const bool keptBefore : {false, true}) {
        SCOPED_TRACE(keptBefore ? "kept before the link came up" : "typed on the open link");
        host->readFirstUpTo(0);
        if (keptBefore) waiting(3, 200'000);
        link->initTcp();
        pump([&] { return host->accepted() == 1 && link->link()->isOpen(); });
        if (!keptBefore)
            for (int m = 0; m < 3; ++m) link->postData(typed(textOf(m, 200'000)));
        pump([&] { return host->unread() > 0; });
        for (int i = 0; i < 10; ++i) testLoop.advance(Link::kMaxDeliveryPoll);
        EXPECT_EQ(link->link()->undelivered(), 1u);
        EXPECT_EQ(link->typedWaiting(), 3u);

        (void)host->reset();
        pump([&] { return host->accepted() == 2 && link->typedWaiting() == 0; });
        const auto read = host->read();
        EXPECT_TRUE(messagesIn(read[0]).empty());
        EXPECT_EQ(messagesIn(read[1]), (std::vector<int>{0, 1, 2}));
        next();
    }
}

// A connection that ends with far more written than its host acknowledged (it read nothing; a
// packet larger than the system's buffers is still being written) leaves none of its counts to
// the next one: there the typed message is counted from that connection's first byte, and goes.
TEST_F(TypedAcrossResetsTest, TheNextConnectionCountsItsBytesFromItsOwnStart) {
    host->readFirstUpTo(0);
    link->initTcp();
    pump([&] { return host->accepted() == 1 && link->link()->isOpen(); });
    link->postData(Utils::packageWithBody(Bytes(8u << 20, 'x'), kClientMark, 1));
    link->postData(typed(textOf(1, 100)));
    pump([&] { return host->unread() > 0; });
    ASSERT_GT(link->link()->unwritten(), 0u);
    ASSERT_EQ(link->link()->undelivered(), 1u);

    (void)host->reset();
    pump([&] { return host->accepted() == 2 && link->typedWaiting() == 0; });
    EXPECT_EQ(messagesIn(host->read()[1]), std::vector<int>{1});
}

}  // namespace typed_across_resets_test
