// The outbox's folder is its own or left alone, with real files, the real message store and the
// main link on a test peer: a link (or anything that is no folder) in its place is set aside
// itself and what it points to is never touched; a link swapped in later is not followed;
// nothing the outbox did not write is removed; a folder that cannot be written sends nothing
// twice; names in the log cannot forge a line.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/net/MainLinkTest_test.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace outbox_folder_test {

using namespace mainlinktest;
namespace fs = std::filesystem;

constexpr const char* kUser = "500";

Bytes typed(const std::string& text) {
    return typedPacket(kUser, text);
}

std::vector<Bytes> packets(const std::vector<Outbox::Message>& messages) {
    std::vector<Bytes> out;
    for (const auto& m : messages) out.push_back(m.packet);
    return out;
}

// Every entry under a folder (not following links) with its kind and, for a file, its size and
// a hash of its bytes.
std::map<std::string, std::string> contentsOf(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().lexically_relative(dir).string();
        const auto kind = it->symlink_status().type();
        if (kind == fs::file_type::regular) {
            std::ifstream in(it->path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            out[name] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>()(bytes));
        } else if (kind == fs::file_type::symlink) {
            out[name] = "link:" + fs::read_symlink(it->path()).string();
        } else {
            out[name] = "kind:" + std::to_string(int(kind));
        }
    }
    return out;
}

// While it lives, a folder (and, when asked, its files) cannot be written by this thread, also
// when the tests run as root: its mode is 0500 (its files' 0400) and the thread's capability
// that overrides file permissions is dropped from its effective set (and given back after).
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string path, bool files = false)
        : path_(std::move(path)), files_(files) {
        setModes(0500, 0400);
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        EXPECT_EQ(::syscall(SYS_capset, &header_, dropped), 0);
    }
    ~ReadOnlyFolder() {
        EXPECT_EQ(::syscall(SYS_capset, &header_, saved_), 0);
        setModes(0700, 0600);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  private:
    void setModes(mode_t folder, mode_t file) {
        if (files_) {
            for (const auto& e : fs::directory_iterator(path_)) {
                EXPECT_EQ(::chmod(e.path().c_str(), file), 0);
            }
        }
        EXPECT_EQ(::chmod(path_.c_str(), folder), 0);
    }

    std::string path_;
    bool files_;
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};

class OutboxFolderTest : public MainLinkTest {
  protected:
    std::string documents = platform::Paths::documents();
    std::string folder = platform::Paths::join(documents, "outbox");
    std::string aside = folder + "-aside";

    void SetUp() override {
        MainLinkTest::SetUp();
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value(kUser), "UserId");
        fs::create_directories(documents);
    }
    // The link up, and every typed message that waits acknowledged by the peer.
    void settle() {
        ASSERT_TRUE(testLoop.loop().runUntil([&] {
            if (link->link()->undelivered() > 0) testLoop.advance(Link::kMaxDeliveryPoll);
            return link->link()->isOpen() && link->link()->undelivered() == 0;
        }));
    }
    // The typed messages the peer got since the last call, by text, once the link has settled.
    std::map<std::string, int> sent() {
        settle();
        const Bytes mark = Utils::packageWithBody({}, 9999, 1);
        link->postData(mark);
        Bytes got;
        EXPECT_TRUE(testLoop.loop().runUntil([&] {
            const Bytes more = peer.take();
            got.insert(got.end(), more.begin(), more.end());
            const auto all = linktest::clientPackets(got);
            return !all.empty() && all.back().type == 9999;
        }));
        std::map<std::string, int> out;
        for (const auto& p : linktest::clientPackets(got)) {
            if (p.type != 10013) continue;
            const std::string body(p.body.begin(), p.body.end());
            const auto at = body.find("\"Content\":\"");
            if (at != std::string::npos)
                ++out[body.substr(at + 11, body.find('"', at + 11) - at - 11)];
        }
        return out;
    }
    void restart() {
        CommonObject::resetForTesting();
        wines_model::resetForTesting();
        link = CommonObject::sharedInstance();
    }
    static size_t storedRows() {
        size_t n = 0;
        for (const auto& talk : wines_model::shareObject()->getTalkUser(kUser))
            n += wines_model::shareObject()->getPrivateOnePerson(*talk->roomId, kUser).size();
        return n;
    }
};

// Documents/outbox is a link to a folder of 30 user files, a link to Documents itself (where the
// message store lives), a link to nowhere, or a user's file: that entry is moved aside as it is,
// a folder of the outbox's own takes its place, and a message typed then goes once. Nothing the
// entry pointed to is moved, changed or removed; the store keeps its 1,001 messages.
TEST_F(OutboxFolderTest, ALinkOrAFileInItsPlaceIsSetAsideAndWhatItPointsToLeftAlone) {
    const std::string elsewhere = dataDir.path() + "/user files";
    fs::create_directories(elsewhere);
    for (int i = 0; i < 30; ++i)
        std::ofstream(elsewhere + "/photo" + std::to_string(i) + ".jpg") << "user's " << i;
    ASSERT_TRUE(
        wines_model::shareObject()
            ->inTransaction([] {
                for (int i = 0; i < 1001; ++i) {
                    PrivateData row;
                    row.roomId = std::to_string(88 + i % 26);
                    row.userid = "31";
                    row.content = "stored " + std::to_string(i);
                    row.createTime = std::to_string(1700000000000LL + i);
                    row.issend = "1";
                    if (wines_model::shareObject()->insertOnePrivateMessage(row, kUser).isError())
                        return false;
                }
                return true;
            })
            .isOk());
    wines_model::resetForTesting();
    std::ofstream(documents + "/settings.plist") << "<plist/>";
    ASSERT_EQ(storedRows(), 1001u);
    wines_model::resetForTesting();

    const struct {
        const char* what;
        std::function<void()> make;
        fs::file_type kept;
    } cases[] = {
        {"a link to a folder of user files",
         [&] { fs::create_directory_symlink(elsewhere, folder); }, fs::file_type::symlink},
        {"a link to Documents itself", [&] { fs::create_directory_symlink(".", folder); },
         fs::file_type::symlink},
        {"a link to nowhere", [&] { fs::create_symlink(dataDir.path() + "/gone", folder); },
         fs::file_type::symlink},
        {"a user's file", [&] { std::ofstream(folder) << "user's own"; }, fs::file_type::regular},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        fs::remove_all(aside);
        c.make();
        const auto before = contentsOf(elsewhere);
        std::map<std::string, std::string> documentsBefore = contentsOf(documents);
        documentsBefore.erase("outbox");

        connect();
        const std::string text = "round " + std::to_string(++round);
        link->postData(typed(text));
        EXPECT_EQ(sent(), (std::map<std::string, int>{{text, 1}}));
        EXPECT_EQ(link->typedWaiting(), 0u);

        EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
        EXPECT_TRUE(fs::is_empty(folder));
        ASSERT_EQ(contentsOf(aside).size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside + "/outbox").type(), c.kept);
        EXPECT_EQ(contentsOf(elsewhere), before);
        EXPECT_EQ(before.size(), 30u);
        auto documentsAfter = contentsOf(documents);
        for (const auto& name : {"outbox", "outbox-aside", "outbox-aside/outbox"})
            documentsAfter.erase(name);
        EXPECT_EQ(documentsAfter, documentsBefore);
        CommonObject::resetForTesting();
        EXPECT_EQ(storedRows(), 1001u);
        fs::remove_all(folder);
    }
}

// The outbox keeps its open folder: a link put in its place after it opened is not followed, and
// what it points to is not touched.
TEST_F(OutboxFolderTest, ALinkSwappedInLaterIsNotFollowed) {
    const std::string elsewhere = dataDir.path() + "/user files";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/notes.txt") << "user's";
    const auto before = contentsOf(elsewhere);
    Outbox box(folder);
    ASSERT_TRUE(box.add(typed("one")).isOk());
    fs::rename(folder, documents + "/moved");
    fs::create_directory_symlink(elsewhere, folder);
    ASSERT_TRUE(box.add(typed("two")).isOk());
    EXPECT_EQ(contentsOf(elsewhere), before);
    EXPECT_EQ(contentsOf(documents + "/moved").size(), 2u);
    EXPECT_EQ(packets(box.handOut(kUser)), (std::vector<Bytes>{typed("one"), typed("two")}));
}

// An aside folder that is not a folder of ours is not used: what is not ours stays where it is.
TEST_F(OutboxFolderTest, AnAsideFolderThatIsALinkIsNotUsed) {
    const std::string elsewhere = dataDir.path() + "/user files";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, aside);
    fs::create_directories(folder);
    std::ofstream(folder + "/notes.txt") << "user's";
    std::ofstream(folder + "/00000000000000000001-1.packet", std::ios::binary)
        .write(reinterpret_cast<const char*>(typed("ours").data()),
               std::streamsize(typed("ours").size()));
    platform::LogCapture log;
    Outbox box(folder);
    EXPECT_EQ(packets(box.handOut(kUser)), std::vector<Bytes>{typed("ours")});
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));
    EXPECT_TRUE(log.contains("is not a folder of ours; what is not ours stays where it is"));
}

// File names with a line break or an escape byte cannot write a line of their own into the log,
// nor steer the terminal that shows it.
TEST_F(OutboxFolderTest, NamesInTheLogAreEscaped) {
    fs::create_directories(folder);
    std::ofstream(folder + "/x\nmain link connected to 10.0.0.1:9000") << "x";
    std::ofstream(folder + "/\x1b[2J\x1b]0;owned\x07") << "x";
    platform::LogCapture log;
    Outbox box(folder);
    EXPECT_EQ(box.total(), 0u);
    int outboxLines = 0;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find_first_of("\n\r\x1b\x07"), std::string::npos) << line;
        outboxLines += line.starts_with("outbox: ");
    }
    EXPECT_EQ(outboxLines, 2);
    EXPECT_TRUE(log.contains("x\\x0amain link connected to 10.0.0.1:9000 is not an outbox file"));
    EXPECT_TRUE(log.contains("\\x1b[2J\\x1b]0;owned\\x07 is not an outbox file"));
}

// A message went and its file cannot be removed (the folder became read-only): it is emptied and
// not handed out again, neither now nor at the next start; the folder, while read-only, hands
// out nothing, and once writable again the rest goes, each once.
TEST_F(OutboxFolderTest, AMessageThatWentAndCannotBeRemovedIsNotSentAgain) {
    std::vector<Bytes> went;
    {
        Outbox box(folder);
        ASSERT_TRUE(box.add(typed("one")).isOk());
        ASSERT_TRUE(box.add(typed("two")).isOk());
        auto first = box.handOut(kUser, 1);
        ASSERT_EQ(packets(first), std::vector<Bytes>{typed("one")});
        went.push_back(first[0].packet);
        platform::LogCapture log;
        ReadOnlyFolder readOnly(folder);
        box.delivered(first[0].number);
        EXPECT_TRUE(log.contains("cannot be removed (Permission denied); emptied"));
        EXPECT_TRUE(box.handOut(kUser).empty());
        EXPECT_FALSE(box.canKeep());
        EXPECT_FALSE(box.add(typed("three")).isOk());
        EXPECT_EQ(box.total(), 1u);
    }
    {
        ReadOnlyFolder readOnly(folder);
        Outbox box(folder);
        EXPECT_EQ(box.total(), 1u);
        EXPECT_TRUE(box.handOut(kUser).empty());
        EXPECT_EQ(contentsOf(folder).size(), 2u);
    }
    Outbox box(folder);
    for (auto& m : box.handOut(kUser)) {
        went.push_back(m.packet);
        box.delivered(m.number);
    }
    EXPECT_EQ(went, (std::vector<Bytes>{typed("one"), typed("two")}));
    EXPECT_TRUE(fs::is_empty(folder));
}

// With the main link: messages kept in a folder that is read-only at the start (its files too,
// so that one that went could not even be emptied) wait: none goes, so none can go twice. A
// message typed on the open link goes as it is, one typed while the link is down is refused;
// writable again, those that waited go, each once.
TEST_F(OutboxFolderTest, AReadOnlyOutboxSendsNothingTwice) {
    {
        Outbox box(folder);
        for (const char* text : {"one", "two", "three"}) ASSERT_TRUE(box.add(typed(text)).isOk());
    }
    std::map<std::string, int> got;
    {
        ReadOnlyFolder readOnly(folder, true);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            restart();
            connect();
            link->postData(typed("typed now " + std::to_string(start)));
            for (const auto& [text, times] : sent()) got[text] += times;
            EXPECT_EQ(link->typedWaiting(), 3u);
        }
        link->diconnectSocket();
        EXPECT_EQ(link->typedRefusal(10013), TypedRefusal::Reason::NetworkDown);
    }
    restart();
    connect();
    for (const auto& [text, times] : sent()) got[text] += times;
    EXPECT_EQ(link->typedWaiting(), 0u);
    EXPECT_EQ(got,
              (std::map<std::string, int>{
                  {"one", 1}, {"two", 1}, {"three", 1}, {"typed now 0", 1}, {"typed now 1", 1}}));
    EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace outbox_folder_test
