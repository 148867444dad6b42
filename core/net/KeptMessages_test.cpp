// Kept messages over real sockets on 127.0.0.1: what the main link sends to a service that
// answers as its own servers may (every 10012 answered with the messages it keeps, or with an
// empty 10012, and no word of acknowledgements), what it acknowledges to one that said the
// word (on that connection only, and only for messages newly stored, so that one which answers
// every 10012 with the same kept messages sees the exchange end), and the count's stop at a
// message the store could not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/net/MainLinkTest_test.h"
#include "platform/foundation/Paths.h"

namespace {

using namespace mainlinktest;

class LegacyServiceTest : public MainLinkTest {
  protected:
    std::unique_ptr<LegacyService> service;

    void SetUp() override {
        MainLinkTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
        service = std::make_unique<LegacyService>(peer, testLoop.loop());
    }
    void exchange() { service->exchange(); }
    size_t sentOf(int type) const { return service->sentOf(type); }
    size_t stored() {
        return wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size();
    }

    // A message pushed before any chat opens, a chat that loads (identify and fetch), 60 s
    // with the chat open, 100 messages delivered again, a reconnect, 60 s more.
    void run(size_t kept) {
        Observed observed({"RecvMessage", "ShowMessage"});
        auto announced = [&] {
            return size_t(std::count_if(observed.seen.begin(), observed.seen.end(),
                                        [](const auto& n) { return n.first == "RecvMessage"; }));
        };
        connect();
        const Bytes pushed = chatPacket("pushed", 100);
        peer.send(pushed);
        exchange();
        EXPECT_EQ(stored(), 1u);
        EXPECT_EQ(sentOf(10012), 0u);

        link->postData(identify("500"));
        link->postData(fetch("500"));
        for (int second = 0; second < 60; ++second) {
            testLoop.advance(std::chrono::seconds(1));
            exchange();
        }
        EXPECT_EQ(sentOf(10012), 1u);
        EXPECT_EQ(stored(), 1 + kept);
        EXPECT_EQ(announced(), 1 + kept);

        // Delivered again: stored once, announced once.
        Bytes again;
        for (int i = 0; i < 50; ++i) again = concat(again, concat(service->answer, pushed));
        peer.send(again);
        exchange();
        EXPECT_EQ(stored(), 1 + kept);
        EXPECT_EQ(announced(), 1 + kept);
        EXPECT_EQ(sentOf(10012), 1u);

        // A new connection asks once more, after identifying.
        const size_t before = service->sent().size();
        peer.close();
        ASSERT_TRUE(testLoop.loop().runUntil(
            [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
        testLoop.advance(CommonObject::kFirstRetry);
        ASSERT_TRUE(testLoop.loop().runUntil([&] { return peer.accepted() == 2; }));
        for (int second = 0; second < 60; ++second) {
            exchange();
            testLoop.advance(std::chrono::seconds(1));
        }
        EXPECT_EQ(sentOf(10012), 2u);
        const auto& sent = service->sent();
        ASSERT_GT(sent.size(), before + 2);
        EXPECT_EQ(sent[before].type, 10001);
        EXPECT_EQ(stored(), 1 + kept);
        EXPECT_EQ(announced(), 1 + kept);
        // No acknowledgement ever: every 10012 is the identity alone.
        for (const auto& p : service->sent()) {
            if (p.type == 10012) {
                EXPECT_EQ(p.body, Utils::longStringToBytes("500"));
            }
        }
        // Only rows: the empty answers and the duplicates post nothing but "ShowMessage".
        for (const auto& [name, object] : observed.seen) {
            if (name == "RecvMessage") {
                EXPECT_TRUE(object.object<PrivateData>());
            }
        }
    }
};

TEST_F(LegacyServiceTest, AnsweredWithTheKeptMessagesEveryTime) {
    service->answer = concat(chatPacket("kept 1", 1), chatPacket("kept 2", 2));
    run(2);
}

TEST_F(LegacyServiceTest, AnsweredWithAnEmpty10012EveryTime) {
    service->answer = serverPacket(10012, "");
    run(0);
}

// When more messages wait than the store may hold back (it fails meanwhile), those past the
// limit are not stored now, and nothing from the first of them on is acknowledged on this
// connection: the service keeps them for a later fetch.
TEST_F(MainLinkTest, NothingPastAMessageNotStoredIsAcknowledged) {
    namespace fs = std::filesystem;
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    // The message database cannot be opened: a file where its folder should be.
    const std::string documents = platform::Paths::documents();
    fs::remove_all(documents);
    { std::ofstream(documents) << "not a folder"; }
    connect();
    peer.take();
    peer.send(keepsMessagesWord());
    const size_t limit = CommonObject::kMaxWaitingMessages;
    const size_t over = 5;
    size_t sentCount = 0;
    while (sentCount < limit + over) {
        Bytes chunk;
        for (int i = 0; i < 500 && sentCount < limit + over; ++i, ++sentCount)
            chunk = concat(chunk, chatPacket("m" + std::to_string(sentCount), 1000 + sentCount));
        const size_t expect = std::min(sentCount, limit);
        deliver(chunk, [&] { return link->waitingMessages() == expect; });
    }
    // Read, though past the limit: the last ones are dropped unstored.
    bool ended = false;
    link->reslutDelegate = [&](const Bytes& body) { ended = body == platform::toBytes("end"); };
    peer.send(serverPacket(kServerMark, "end"));
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return ended; }));
    EXPECT_EQ(link->waitingMessages(), limit);

    // The store comes back: what waited is stored and acknowledged up to the first not stored.
    fs::remove(documents);
    fs::create_directories(documents);
    testLoop.advance(CommonObject::kStoreRetry);
    // (The answer to identify restarted the heartbeat: one went at once.)
    const Bytes expected =
        concat(Utils::packageHeartSessionId(1), acknowledgement("500", uint32_t(limit)));
    ASSERT_TRUE(peer.waitFor(expected.size()));
    EXPECT_EQ(peer.take(), expected);
    EXPECT_EQ(link->waitingMessages(), 0u);

    // Later messages on this connection are stored, but the count stays where it stopped.
    Observed observed({"RecvMessage"});
    deliver(concat(chatPacket("later 1", 900000), chatPacket("later 2", 900001)),
            [&] { return observed.seen.size() == 2; });
    link->postData(Utils::packageWithBody({}, kClientMark, 1));
    ASSERT_TRUE(peer.waitFor(Utils::kClientHeaderLength));
    EXPECT_EQ(typesOf(peer.take()), std::vector<int>{kClientMark});
    EXPECT_EQ(wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size(),
              limit + 2);
}

}  // namespace

namespace {

using namespace mainlinktest;

// The 10012s that carry a count behind the identity: acknowledgements.
size_t countedFetches(const std::vector<linktest::ClientPacket>& sent, const std::string& id) {
    size_t n = 0;
    for (const auto& p : sent) n += p.type == 10012 && p.body.size() == 4 + id.size() + 4 ? 1 : 0;
    return n;
}

class KeepingServiceTest : public MainLinkTest {
  protected:
    std::unique_ptr<LegacyService> service;

    void SetUp() override {
        MainLinkTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
        service = std::make_unique<LegacyService>(peer, testLoop.loop());
    }
};

// A service that says it keeps messages until they are stored, and answers every 10012 (the
// acknowledgement too) with the same kept messages, as a fetch: once those are stored, nothing
// new comes, and no further acknowledgement goes.
TEST_F(KeepingServiceTest, AServiceAnsweringEveryAcknowledgementAsAFetchGetsFew) {
    service->answer = concat(chatPacket("kept 1", 1), chatPacket("kept 2", 2));
    connect();
    peer.send(keepsMessagesWord());
    link->postData(fetch("500"));
    for (int second = 0; second < 30; ++second) {
        testLoop.advance(std::chrono::seconds(1));
        service->exchange();
    }
    EXPECT_EQ(countedFetches(service->sent(), "500"), 1u);
    EXPECT_EQ(wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size(), 2u);
}

// The word holds for the connection that said it: a reconnect to a service that does not say
// it gets no acknowledgement, however many messages it brings.
TEST_F(KeepingServiceTest, TheWordHoldsOnlyForTheConnectionThatSaidIt) {
    connect();
    peer.send(concat(keepsMessagesWord(), concat(chatPacket("a", 1), chatPacket("b", 2))));
    // (The second round trip reads what the first one's answers made the client write.)
    service->exchange();
    service->exchange();
    EXPECT_EQ(countedFetches(service->sent(), "500"), 1u);

    peer.close();
    ASSERT_TRUE(testLoop.loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    testLoop.advance(CommonObject::kFirstRetry);
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return peer.accepted() == 2; }));
    peer.send(concat(chatPacket("c", 3), chatPacket("d", 4)));
    service->exchange();
    peer.send(serverPacket(10001, "ok"));
    peer.send(chatPacket("e", 5));
    service->exchange();
    service->exchange();
    EXPECT_EQ(wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size(), 5u);
    EXPECT_EQ(countedFetches(service->sent(), "500"), 1u);
}

}  // namespace

namespace {

using namespace mainlinktest;

// A measurement, not run with the others: the counted 10012s the main link writes in 30 s of
// real time to a peer that says the word and answers every 10012, as fast as it can, with the
// same two kept messages.
TEST_F(MainLinkTest, DISABLED_CountedAcknowledgementsIn30Seconds) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    const Bytes answer = concat(chatPacket("kept 1", 1), chatPacket("kept 2", 2));
    connect();
    peer.send(keepsMessagesWord());
    link->postData(fetch("500"));
    Bytes wire;
    size_t answered = 0, counted = 0;
    (void)testLoop.loop().runUntil(
        [&] {
            const Bytes more = peer.take();
            wire.insert(wire.end(), more.begin(), more.end());
            const auto sent = linktest::clientPackets(wire);
            for (; answered < sent.size(); ++answered) {
                if (sent[answered].type != 10012) continue;
                if (sent[answered].body.size() == 4 + 3 + 4) ++counted;
                peer.send(answer);
            }
            return false;
        },
        std::chrono::seconds(30));
    std::printf("counted 10012 in 30 s: %zu\n", counted);
}

}  // namespace
