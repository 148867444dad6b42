// The counting behind the acknowledgement, on the real message store: what is acknowledged to
// a service that keeps messages, across a store that fails twice on one connection, and when
// only messages stored already come again. (The acknowledgement on the link, over a real
// socket: KeptMessages_test.cpp.)
#include "core/net/ReceivedMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/net/LinkTestPeer_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

platform::Bytes chatBody(int n) {
    const std::string json = "{\"AddTime\":" + std::to_string(1000 + n) + ",\"Content\":\"m" +
                             std::to_string(n) + "\",\"RoomId\":88,\"UsersId\":31,\"Pattern\":1}";
    return platform::toBytes(linktest::shortStr("31") + linktest::shortStr("500") +
                             linktest::longStr(json));
}

class ReceivedMessagesTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    std::vector<uint32_t> sent;  // the counts acknowledged, in order
    std::shared_ptr<ReceivedMessages> received = std::make_shared<ReceivedMessages>(
        [this](uint32_t count) {
            sent.push_back(count);
            return true;
        },
        5);
    int next = 0;

    void SetUp() override {
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    }
    void TearDown() override {
        received->cancel();
        wines_model::resetForTesting();
    }
    void receive(int n) {
        for (int i = 0; i < n; ++i) received->receive(chatBody(++next), false, true, true);
    }
    // The message database cannot be opened (a file where its folder should be), or can again.
    void breakStore() {
        wines_model::resetForTesting();
        const std::string documents = platform::Paths::documents();
        fs::create_directories(documents);
        fs::rename(documents, documents + ".kept");
        std::ofstream(documents) << "not a folder";
    }
    void mendStore() {
        const std::string documents = platform::Paths::documents();
        fs::remove(documents);
        fs::rename(documents + ".kept", documents);
        testLoop.advance(ReceivedMessages::kStoreRetry);
    }
    size_t stored() {
        return wines_model::shareObject()->getPrivateOnePerson("88", std::string("500")).size();
    }
};

// Two episodes of a failing store on one connection, each dropping messages past the bound:
// no acknowledgement passes the first message that was not stored.
TEST_F(ReceivedMessagesTest, TwoOverflowsNeverAcknowledgePastTheFirstUnstored) {
    received->connected();
    received->serviceKeepsMessages();
    receive(2);
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(sent, std::vector<uint32_t>{2});

    breakStore();
    receive(7);  // 3, 4, 5, 6, 7 wait; 8 (the first not stored) and 9 are dropped
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(received->waiting(), 5u);
    mendStore();
    EXPECT_EQ(sent, (std::vector<uint32_t>{2, 7}));

    receive(2);  // stored, and not acknowledged: they come after the gap
    testLoop.loop().runUntilIdle();
    breakStore();
    receive(8);
    testLoop.loop().runUntilIdle();
    mendStore();
    receive(1);
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(sent, (std::vector<uint32_t>{2, 7}));
    EXPECT_EQ(stored(), 2u + 5 + 2 + 5 + 1);

    // A new connection counts from one again.
    received->connected();
    received->serviceKeepsMessages();
    receive(1);
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(sent, (std::vector<uint32_t>{2, 7, 1}));
}

// Only messages stored already come again: nothing new is stored, nothing is acknowledged.
TEST_F(ReceivedMessagesTest, NothingNewStoredNothingAcknowledged) {
    received->connected();
    received->serviceKeepsMessages();
    receive(2);
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(sent, std::vector<uint32_t>{2});
    for (int again = 0; again < 3; ++again) {
        next = 0;
        receive(2);
        testLoop.loop().runUntilIdle();
    }
    EXPECT_EQ(sent, std::vector<uint32_t>{2});
    receive(1);
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(sent, (std::vector<uint32_t>{2, 9}));
}

}  // namespace
