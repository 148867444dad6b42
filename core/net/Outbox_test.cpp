// The outbox's files: order, identities, a message handed out once until the peer had it,
// what a killed run or a damaged file leaves, what it refuses to read or take (another live
// process's temporary file, another owner's folder), and the bound.
#include "core/net/Outbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/net/UtilsPacket.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TestLoop.h"

namespace outbox_test {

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

std::vector<Bytes> packets(const std::vector<Outbox::Message>& messages) {
    std::vector<Bytes> out;
    for (const auto& m : messages) out.push_back(m.packet);
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class OutboxTest : public ::testing::Test {
  protected:
    platform::TestDataDir dataDir;
    std::string folder = dataDir.path() + "/Documents/outbox";
    static size_t entries(const std::string& dir) {
        std::error_code ec;
        return size_t(std::distance(fs::directory_iterator(dir, ec), fs::directory_iterator()));
    }
    size_t files() { return entries(folder); }
};

TEST_F(OutboxTest, KeepsInOrderPerIdentityAndHandsOutOnceUntilWritten) {
    Outbox box(folder);
    EXPECT_EQ(box.total(), 0u);
    ASSERT_TRUE(box.add(message("5", "a")).isOk());
    ASSERT_TRUE(box.add(message("6", "other")).isOk());
    ASSERT_TRUE(box.add(message("5", "b", 10041)).isOk());
    EXPECT_FALSE(box.add(Utils::packageWithBody({}, 10005, 1)).isOk());
    EXPECT_EQ(files(), 3u);
    EXPECT_EQ(box.count("5"), 2u);
    EXPECT_EQ(box.count("6"), 1u);

    auto first = box.handOut("5");
    EXPECT_EQ(packets(first), (std::vector<Bytes>{message("5", "a"), message("5", "b", 10041)}));
    EXPECT_TRUE(box.handOut("5").empty());
    EXPECT_EQ(box.handedOut(), 2u);
    // The peer had the first; the connection went before it had the second.
    box.delivered(first[0].number);
    EXPECT_EQ(files(), 2u);
    box.giveBack();
    EXPECT_EQ(packets(box.handOut("5")), std::vector<Bytes>{message("5", "b", 10041)});

    // Killed now: the next start has what was not written, and adds after it.
    Outbox next(folder);
    EXPECT_EQ(next.total(), 2u);
    ASSERT_TRUE(next.add(message("5", "c")).isOk());
    EXPECT_EQ(packets(next.handOut("5")),
              (std::vector<Bytes>{message("5", "b", 10041), message("5", "c")}));
    EXPECT_EQ(packets(next.handOut("6")), std::vector<Bytes>{message("6", "other")});
}

TEST_F(OutboxTest, LeftoversOfAKilledRunAndDamagedFilesGo) {
    {
        Outbox box(folder);
        ASSERT_TRUE(box.add(message("5", "kept")).isOk());
    }
    const std::string kept = fs::directory_iterator(folder)->path().string();
    // A write that never finished (a process that is gone), a file of no message, and one
    // whose bytes are not a message packet though its name is ours.
    std::ofstream(kept + ".tmp-999999999") << "half";
    std::ofstream(folder + "/notes.txt") << "x";
    std::ofstream(folder + "/00000000000000000007-1.packet") << "not a packet";
    Outbox box(folder);
    EXPECT_EQ(box.total(), 1u);
    EXPECT_EQ(packets(box.handOut("5")), std::vector<Bytes>{message("5", "kept")});
    EXPECT_EQ(files(), 1u);
    EXPECT_TRUE(fs::exists(box.asideFolder() + "/notes.txt"));
    EXPECT_TRUE(fs::exists(box.asideFolder() + "/00000000000000000007-1.packet"));
    // Packets that are not typed messages are not what it keeps.
    EXPECT_FALSE(Outbox::senderOf(Utils::packageWithBody({}, 10005, 1)));
    EXPECT_FALSE(Outbox::senderOf(Utils::packageHeartSessionId(1)));
    Bytes cut = message("5", "cut");
    cut.pop_back();
    EXPECT_FALSE(Outbox::senderOf(cut));
    EXPECT_EQ(Outbox::senderOf(message("5", "x", 10041)).value_or(""), "5");
}

TEST_F(OutboxTest, RefusesPastItsBoundPerIdentity) {
    Outbox box(folder);
    for (size_t i = 0; i < Outbox::kMaxMessages; ++i)
        ASSERT_TRUE(box.add(message("5", std::to_string(i))).isOk());
    EXPECT_TRUE(box.full("5"));
    EXPECT_FALSE(box.add(message("5", "one more")).isOk());
    EXPECT_FALSE(box.full("6"));
    EXPECT_TRUE(box.add(message("6", "another user's")).isOk());
    EXPECT_EQ(files(), Outbox::kMaxMessages + 1);
    auto out = box.handOut("5");
    ASSERT_EQ(out.size(), Outbox::kMaxMessages);
    EXPECT_EQ(out.back().packet, message("5", std::to_string(Outbox::kMaxMessages - 1)));
    // Handed out and not written: still kept, still counted.
    EXPECT_TRUE(box.full("5"));
    box.delivered(out.back().number);
    EXPECT_FALSE(box.full("5"));
}

// 10,000 messages of another identity wait for it: the signed-in user's bound is its own, and
// typing does not read the folder again (an entry added behind its back stays untouched).
TEST_F(OutboxTest, AnotherIdentitysMessagesWaitWithoutCounting) {
    fs::create_directories(folder);
    const Bytes theirs = message("600", "theirs");
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%020d-1.packet", i + 1);
        writeFile(folder + name, theirs);
    }
    Outbox box(folder);
    EXPECT_EQ(box.count("500"), 0u);
    EXPECT_EQ(box.total(), 10000u);
    const std::string hostile = folder + "/99999999999999999999-1.packet";
    fs::create_symlink("/dev/zero", hostile);
    for (size_t i = 0; i < Outbox::kMaxMessages; ++i)
        ASSERT_TRUE(box.add(message("500", std::to_string(i))).isOk());
    EXPECT_TRUE(box.full("500"));
    EXPECT_TRUE(fs::is_symlink(hostile));
    EXPECT_EQ(box.handOut("500").size(), Outbox::kMaxMessages);
    EXPECT_EQ(box.count("600"), 10000u);
}

// Entries in the folder that the outbox did not write, each beside a message of ours: none is
// read through (the test would hang or run out of memory), each is moved aside with its kind
// kept, and the message beside it goes.
TEST_F(OutboxTest, HostileEntriesAreSetAsideUnread) {
    const std::string elsewhere = dataDir.path() + "/elsewhere.packet";
    writeFile(elsewhere, message("500", "through a link"));
    const std::string name = "00000000000000000001-1.packet";
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        fs::file_type kept;
    } cases[] = {
        {"a symlink to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         fs::file_type::symlink},
        {"a symlink to a message", [&](const std::string& p) { fs::create_symlink(elsewhere, p); },
         fs::file_type::symlink},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         fs::file_type::fifo},
        {"a 300 MB sparse file",
         [](const std::string& p) {
             std::ofstream(p) << "x";
             fs::resize_file(p, 300u << 20);
         },
         fs::file_type::regular},
        {"a folder",
         [](const std::string& p) {
             fs::create_directory(p);
             std::ofstream(p + "/inside") << "x";
         },
         fs::file_type::directory},
        {"garbage", [](const std::string& p) { std::ofstream(p) << "\xCA\xFE\xBA\xBE garbage"; },
         fs::file_type::regular},

        {"a temporary name that is a symlink",
         [](const std::string& p) { fs::create_symlink("/dev/zero", p + ".tmp-999999999"); },
         fs::file_type::symlink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::remove_all(folder + "-aside");
        fs::create_directories(folder);
        c.make(folder + "/" + name);
        writeFile(folder + "/00000000000000000002-1.packet", message("500", "ours"));
        Outbox box(folder);
        EXPECT_EQ(box.total(), 1u);
        EXPECT_EQ(packets(box.handOut("500")), std::vector<Bytes>{message("500", "ours")});
        EXPECT_EQ(files(), 1u);
        const std::string aside = box.asideFolder();
        ASSERT_EQ(entries(aside), 1u);
        EXPECT_EQ(fs::directory_iterator(aside)->symlink_status().type(), c.kept);
    }
    EXPECT_EQ(fs::file_size(elsewhere), message("500", "through a link").size());
}

// The aside folder keeps a few entries; past them what is not ours stays where it is, at this
// start and the next: nothing is removed.
TEST_F(OutboxTest, AsideKeepsAFewAndTheRestStays) {
    fs::create_directories(folder);
    for (int i = 0; i < 30; ++i) std::ofstream(folder + "/junk" + std::to_string(i)) << i;
    platform::LogCapture log;
    for (int start = 0; start < 2; ++start) {
        Outbox box(folder);
        EXPECT_EQ(box.total(), 0u);
        EXPECT_EQ(files(), 30 - Outbox::kMaxAside);
        EXPECT_EQ(entries(box.asideFolder()), Outbox::kMaxAside);
    }
    int found = 0;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "/junk" + std::to_string(i);
        for (const std::string& dir : {folder, folder + "-aside"}) {
            std::ifstream in(dir + name);
            int value = -1;
            if (in >> value) found += value == i;
        }
    }
    EXPECT_EQ(found, 30);
    EXPECT_TRUE(log.contains("is not an outbox file; left where it is (the aside folder is full)"));
    EXPECT_FALSE(log.contains("removed"));
}

// An empty file under a message name is what a message that went leaves when its file could not
// be removed then: it is removed now, and never sent.
TEST_F(OutboxTest, AnEmptiedMessageFileIsRemovedUnsent) {
    fs::create_directories(folder);
    std::ofstream{folder + "/00000000000000000001-1.packet"};
    writeFile(folder + "/00000000000000000002-1.packet", message("500", "ours"));
    Outbox box(folder);
    EXPECT_EQ(packets(box.handOut("500")), std::vector<Bytes>{message("500", "ours")});
    EXPECT_EQ(files(), 1u);
    EXPECT_EQ(entries(box.asideFolder()), 0u);
}

// The temporary file of a write under way in another process that lives (its id in the name:
// this test's parent; init, which is another user's unless the tests run as root) is left
// alone: not removed, not set aside, not read.
TEST_F(OutboxTest, AnotherLiveProcesssTemporaryFileIsLeftAlone) {
    {
        Outbox box(folder);
        ASSERT_TRUE(box.add(message("5", "kept")).isOk());
    }
    const std::string kept = fs::directory_iterator(folder)->path().string();
    for (const pid_t writer : {::getppid(), pid_t(1)}) {
        SCOPED_TRACE(writer);
        ASSERT_NE(writer, ::getpid());
        const std::string theirs = kept + ".tmp-" + std::to_string(writer);
        std::ofstream(theirs) << "half";
        Outbox box(folder);
        EXPECT_EQ(box.total(), 1u);
        EXPECT_EQ(packets(box.handOut("5")), std::vector<Bytes>{message("5", "kept")});
        std::ifstream in(theirs);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "half");
        EXPECT_EQ(entries(box.asideFolder()), 0u);
        fs::remove(theirs);
    }
}

// A folder of another owner in the outbox's place (another user's, or one left there for it) is
// not taken: nothing in it is read, sent or changed; it is set aside as it is and a folder of
// the outbox's own takes its place.
TEST_F(OutboxTest, AFolderOfAnotherOwnerIsNotTaken) {
    constexpr uid_t kOther = 4242;
    fs::create_directories(folder);
    const std::string name = "/00000000000000000001-1.packet";
    writeFile(folder + name, message("5", "theirs"));
    if (::chown(folder.c_str(), kOther, kOther) != 0)
        GTEST_SKIP() << "cannot give a folder to another owner (" << std::strerror(errno)
                     << "): run the tests as root to check this";
    ASSERT_EQ(::chown((folder + name).c_str(), kOther, kOther), 0);

    Outbox box(folder);
    EXPECT_EQ(box.total(), 0u);
    EXPECT_TRUE(box.handOut("5").empty());
    ASSERT_TRUE(box.add(message("5", "ours")).isOk());
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(files(), 1u);
    const std::string aside = box.asideFolder() + "/outbox";
    ASSERT_EQ(::stat(aside.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    ASSERT_EQ(entries(aside), 1u);
    EXPECT_EQ(fs::file_size(aside + name), message("5", "theirs").size());
}

}  // namespace outbox_test
