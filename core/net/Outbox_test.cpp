// The outbox's files: order, identities, two instances on one folder, what a killed run or a
// damaged file leaves, and the bound.
#include "core/net/Outbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/TestLoop.h"

namespace {

namespace fs = std::filesystem;
using platform::Bytes;

Bytes message(const std::string& sender, const std::string& text, int type = 10013) {
    Bytes body = Utils::shortStringToBytes(sender);
    const Bytes rest = Utils::shortStringToBytes("31");
    const Bytes json = Utils::longStringToBytes(text);
    body.insert(body.end(), rest.begin(), rest.end());
    body.insert(body.end(), json.begin(), json.end());
    return Utils::packageWithBody(body, type, 1);
}

class OutboxTest : public ::testing::Test {
  protected:
    platform::TestDataDir dataDir;
    std::string folder = dataDir.path() + "/Documents/outbox";
    size_t files() {
        std::error_code ec;
        return size_t(std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
    }
};

TEST_F(OutboxTest, KeepsInOrderPerIdentityAndTakesOnce) {
    Outbox box(folder);
    EXPECT_EQ(box.count(), 0u);
    ASSERT_TRUE(box.add(message("5", "a")));
    ASSERT_TRUE(box.add(message("6", "other")));
    ASSERT_TRUE(box.add(message("5", "b", 10041)));
    EXPECT_EQ(files(), 3u);

    // Another process on the same folder (a second instance) sees them, and adds after them.
    Outbox other(folder);
    EXPECT_EQ(other.count(), 3u);
    ASSERT_TRUE(other.add(message("5", "c")));

    EXPECT_EQ(box.take("5"),
              (std::vector<Bytes>{message("5", "a"), message("5", "b", 10041), message("5", "c")}));
    EXPECT_TRUE(other.take("5").empty());
    EXPECT_EQ(box.count(), 1u);
    EXPECT_EQ(files(), 1u);
    EXPECT_EQ(other.take("6"), std::vector<Bytes>{message("6", "other")});
    EXPECT_TRUE(box.take("6").empty());
    EXPECT_EQ(files(), 0u);
}

TEST_F(OutboxTest, LeftoversOfAKilledRunAndDamagedFilesGo) {
    {
        Outbox box(folder);
        ASSERT_TRUE(box.add(message("5", "kept")));
    }
    const std::string kept = fs::directory_iterator(folder)->path().string();
    // A write that never finished (a process that is gone), a file of no message, and one
    // whose bytes are not a message packet though its name is ours.
    std::ofstream(kept + ".tmp-999999999") << "half";
    std::ofstream(folder + "/notes.txt") << "x";
    std::ofstream(folder + "/00000000000000000007-1.packet") << "not a packet";
    Outbox box(folder);
    EXPECT_EQ(box.count(), 2u);
    EXPECT_EQ(box.take("5"), std::vector<Bytes>{message("5", "kept")});
    EXPECT_EQ(files(), 0u);
    // Packets that are not typed messages are not what it keeps.
    EXPECT_FALSE(Outbox::senderOf(Utils::packageWithBody({}, 10005, 1)));
    EXPECT_FALSE(Outbox::senderOf(Utils::packageHeartSessionId(1)));
    Bytes cut = message("5", "cut");
    cut.pop_back();
    EXPECT_FALSE(Outbox::senderOf(cut));
    EXPECT_EQ(Outbox::senderOf(message("5", "x", 10041)).value_or(""), "5");
}

TEST_F(OutboxTest, RefusesPastItsBound) {
    Outbox box(folder);
    for (size_t i = 0; i < Outbox::kMaxMessages; ++i)
        ASSERT_TRUE(box.add(message("5", std::to_string(i))));
    EXPECT_TRUE(box.full());
    EXPECT_FALSE(box.add(message("5", "one more")));
    EXPECT_EQ(files(), Outbox::kMaxMessages);
    const auto taken = box.take("5");
    ASSERT_EQ(taken.size(), Outbox::kMaxMessages);
    EXPECT_EQ(taken.back(), message("5", std::to_string(Outbox::kMaxMessages - 1)));
    EXPECT_FALSE(box.full());
}

}  // namespace
