/*
 * Checks that what the storage classes write can be read back, using real files in a scratch
 * folder. A TestDataDir comes before the first use of a shared store, because it points the data
 * folder at the scratch one and resets the stores to reopen there. Where a TestLoop is also used
 * it is declared first, so it is destroyed last and the stores close while the test's loop is
 * still the main one. Persistence is checked by opening a second store on the same path, so the
 * answer comes from disk and not from the first store's memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {
namespace {

// Mixes the value types, with contents that are easy to lose: non-ASCII text, a negative number,
// the bytes 0 and 255, and a dictionary inside an array beside a plain string.
Value sample() {
    return Value(Dictionary::make({{"UserId", 1234567},
                                   {"NickName", "投资者"},
                                   {"Neg", -5},
                                   {"Rate", 0.25},
                                   {"On", true},
                                   {"Blob", Bytes{0, 1, 2, 255}},
                                   {"Rooms", Array::make({Dictionary::make({{"Id", 1}}), "x"})}}));
}

TEST(PropertyList, XmlAndBinaryRoundTrip) {
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        auto bytes = PropertyList::write(sample(), format);
        ASSERT_TRUE(bytes.isOk());
        auto back = PropertyList::parse(bytes.value());
        ASSERT_TRUE(back.isOk()) << back.error().message();
        EXPECT_EQ(back.value(), sample());
        // Types are asked for separately, so a boolean that came back as the number 1 is caught
        // however equality treats the two.
        EXPECT_TRUE(back.value()["On"].isBool());
        EXPECT_TRUE(back.value()["UserId"].isInteger());
        EXPECT_EQ(back.value()["Neg"].integerValue(), -5);
        // UserId was inserted first but would not sort first (Blob would), so this fails if a
        // format loses insertion order.
        EXPECT_EQ(back.value().asDict()->allKeys().front(), "UserId");
    }
}

TEST(PropertyList, ReadsBinaryListsOfOtherWriters) {
    // Written by another implementation: UTF-16 and ASCII texts, a negative and a 64-bit
    // integer, a real, booleans, data, a date, nesting and a character beyond the basic plane.
    const char* hex =
        "62706c6973743030db0102030405060708090a0b0c0d0e0f1011121314151b62540d79f0556173636969536e"
        "65675362696751725174516654626c6f62547768656e546c69737455656d6f6a69644e0a8bc1630765705361"
        "626313fffffffffffffffb130000010000000000233fd00000000000000908430001ff3341c5a11c00000000"
        "a316171810015178d1191a516b517662d83dde00081f242a2e323436383d42474d565a636c7576777b84888a"
        "8c8f91930000000000000101000000000000001c00000000000000000000000000000098";
    Bytes b;
    // Two hex digits make one byte, so "62" becomes 0x62. Testing hex[i + 1] as well keeps the
    // pair from running past the terminator.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    auto r = PropertyList::parse(b);
    ASSERT_TRUE(r.isOk()) << r.error().message();
    const Value& v = r.value();
    EXPECT_EQ(v["名称"].string(), "上证指数");
    EXPECT_EQ(v["ascii"].string(), "abc");
    EXPECT_EQ(v["neg"].integerValue(), -5);
    // The cast comes before the shift because 1 << 40 does not fit a 32-bit int; the value also
    // shows that the reader keeps more than 32 bits.
    EXPECT_EQ(v["big"].integerValue(), int64_t(1) << 40);
    EXPECT_DOUBLE_EQ(v["r"].doubleValue(), 0.25);
    EXPECT_TRUE(v["t"].isBool() && v["t"].boolValue());
    EXPECT_TRUE(v["f"].isBool() && !v["f"].boolValue());
    EXPECT_EQ(v["blob"].data(), (Bytes{0, 1, 255}));
    // Dates are read as a double of seconds. The binary format counts from an epoch 978307200
    // seconds after the Unix one, so a reader that forgets to add the difference fails here.
    EXPECT_DOUBLE_EQ(v["when"].doubleValue(), 1704067200.0);
    EXPECT_EQ(v["list"].objectAtIndex(2)["k"].string(), "v");
    // In UTF-16 this character is a surrogate pair, which has to be joined into one four-byte
    // UTF-8 sequence and not converted as two halves.
    EXPECT_EQ(v["emoji"].string(), "😀");
    EXPECT_EQ(v.asDict()->allKeys().front(), "名称");
}

TEST(PropertyList, DamagedInputIsAnErrorNotACrash) {
    TestDataDir dir;
    auto good = PropertyList::write(sample(), PropertyList::Format::Binary).moveValue();
    // In turn: no bytes, no known format, XML cut off inside a key, and a binary list cut in half,
    // which loses the trailer at its end that locates the objects.
    std::vector<Bytes> damaged = {
        Bytes{}, toBytes("not a plist"), toBytes("<?xml version=\"1.0\"?><plist><dict><key>a"),
        Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))};
    Bytes flipped = good;
    // Starting at 8 keeps the binary header intact, so the parser gets past recognising the format
    // and meets the damage at bytes 8, 15, 22 and so on. XOR with a non-zero value is sure to
    // change the byte.
    for (size_t i = 8; i < flipped.size(); i += 7) flipped[i] ^= 0x5A;
    damaged.push_back(flipped);
    for (auto& b : damaged) {
        auto r = PropertyList::parse(b);
        // A flip inside a text or number can still leave a well-formed list, so success is allowed
        // as long as the result differs from the original.
        if (r.isOk()) {
            EXPECT_FALSE(r.value() == sample());
        }
    }
    std::string path = Paths::join(dir.path(), "bad.plist");
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("garbage")).isOk());
    EXPECT_TRUE(PropertyList::readFile(path).isError());
    EXPECT_TRUE(PropertyList::readFile(path + ".missing").isError());
    // Null has no property list form, so writing it as the top value reports an error instead of
    // producing a file that cannot be read.
    EXPECT_TRUE(PropertyList::write(Value::null()).isError());
}

TEST(UserDefaults, WritesEveryChangeAndReadsItBack) {
    TestLoop loop;
    TestDataDir dir;
    LogCapture logs;
    auto& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.path(), Paths::join(Paths::preferences(), "finlive.plist"));
    EXPECT_TRUE(d.setObject(Value("123"), "UserId"));
    EXPECT_TRUE(d.setInteger(8080, "TCP_KLINE_PORT"));
    EXPECT_TRUE(d.setBool(true, "isFirstKey"));
    EXPECT_TRUE(d.setObject(Value(Dictionary::make({{"a", Value::null()}, {"b", 1}})), "Row"));
    // Changes wait in memory until the loop turns; without this turn the second store below could
    // open before the file is written.
    loop.loop().runOnce();
    // A fresh store on the same file sees everything (no explicit synchronize).
    UserDefaults again(d.path());
    EXPECT_EQ(again.stringForKey("UserId"), "123");
    // The typed getters convert: the text "123" reads as the integer 123, and the integer 8080 set
    // above reads as the text "8080".
    EXPECT_EQ(again.integerForKey("UserId"), 123);
    EXPECT_EQ(again.stringForKey("TCP_KLINE_PORT"), "8080");
    EXPECT_TRUE(again.boolForKey("isFirstKey"));
    EXPECT_EQ(again.dictionaryForKey("Row")->count(), 1u);  // the null was left out
    EXPECT_TRUE(logs.contains("null entries left out"));
    EXPECT_TRUE(again.objectForKey("Missing").isNone());
    // A value of another type gives a null pointer, not an empty dictionary, so callers must check
    // before using it.
    EXPECT_EQ(again.dictionaryForKey("UserId"), nullptr);
    // Values handed out are copies.
    again.dictionaryForKey("Row")->setObject(Value(2), "b");
    EXPECT_EQ(again.dictionaryForKey("Row")->integerForKey("b"), 1);
    // Removing a key and storing null.
    EXPECT_TRUE(d.removeObjectForKey("UserId"));
    // Storing null succeeds and acts as a removal: the key is gone afterwards, as the third store
    // shows.
    EXPECT_TRUE(d.setObject(Value::null(), "TCP_KLINE_PORT"));
    loop.loop().runOnce();
    UserDefaults third(d.path());
    EXPECT_FALSE(third.hasKey("UserId"));
    EXPECT_FALSE(third.hasKey("TCP_KLINE_PORT"));
    // No temporary file stays behind.
    for (auto& e : std::filesystem::directory_iterator(Paths::preferences())) {
        EXPECT_EQ(e.path().filename(), "finlive.plist");
    }
}

// The file's identity: every atomic write makes a new one.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    // 0 stands for a file that cannot be examined, so a caller has to rule out 0 before it
    // compares two results.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(UserDefaults, ChangesOfOneTurnAreWrittenOnceAtItsEnd) {
    TestLoop loop;
    TestDataDir dir;
    auto& d = UserDefaults::standardUserDefaults();
    // Posting the changes puts them in a single turn. An ASSERT that fails in here leaves just the
    // lambda, not the test.
    loop.loop().post([&] {
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(d.setInteger(i, "RefreshTime"));
        ASSERT_TRUE(d.setObject(Value("12,,,7"), "ShowRoomKind"));
        // synchronize() reports success although the file does not exist yet; the write still
        // waits for the end of the turn.
        ASSERT_TRUE(d.synchronize());
        EXPECT_FALSE(Files::exists(d.path()));          // not before the turn ends
        EXPECT_EQ(d.integerForKey("RefreshTime"), 19);  // read back from memory meanwhile
    });
    loop.loop().runOnce();
    const ino_t first = inodeOf(d.path());
    ASSERT_NE(first, 0u);
    EXPECT_EQ(UserDefaults(d.path()).integerForKey("RefreshTime"), 19);
    // A turn without changes writes nothing; removing a missing key is no change.
    EXPECT_TRUE(d.removeObjectForKey("Missing"));
    loop.runUntilIdle();
    // The same inode means the file was not replaced, which comparing contents could not show.
    EXPECT_EQ(inodeOf(d.path()), first);
    ASSERT_TRUE(d.removeObjectForKey("ShowRoomKind"));
    loop.runUntilIdle();
    EXPECT_NE(inodeOf(d.path()), first);
    EXPECT_FALSE(UserDefaults(d.path()).hasKey("ShowRoomKind"));
}

TEST(UserDefaults, PendingChangesAreWrittenAtOnceWhenAskedAndWhenTheStoreCloses) {
    TestLoop loop;
    TestDataDir dir;
    const std::string path = Paths::join(Paths::preferences(), "finlive.plist");
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("5"), "UserId"));
    // No loop turn has happened yet, so the value can reach the file only through this call.
    UserDefaults::writePendingChangesOfStandardUserDefaults();  // background, quit
    EXPECT_EQ(UserDefaults(path).stringForKey("UserId"), "5");
    {
        UserDefaults own(path);
        ASSERT_TRUE(own.setObject(Value("6"), "UserId"));
    }  // closed before its turn ended
    EXPECT_EQ(UserDefaults(path).stringForKey("UserId"), "6");
    loop.runUntilIdle();  // the closed store's call finds nothing to do
    EXPECT_EQ(UserDefaults(path).stringForKey("UserId"), "6");
    // A store whose loop went away unturned asks the next loop.
    UserDefaults::resetStandardUserDefaults();
    {
        // The shared store was reset because it still held "5" while the file had moved on to "6".
        // This inner loop is the main one just for the block, so the write requested on it is
        // never run.
        TestLoop gone;
        ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("7"), "UserId"));
    }
    // The store must notice that its earlier request died with the loop and ask again; if it still
    // thought a write was pending, neither "7" nor "8" would reach the file.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("8"), "NickName"));
    loop.runUntilIdle();
    EXPECT_EQ(UserDefaults(path).stringForKey("UserId"), "7");
    EXPECT_EQ(UserDefaults(path).stringForKey("NickName"), "8");
}

TEST(UserDefaults, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
    TestDataDir dir;
    std::string path = Paths::join(Paths::preferences(), "finlive.plist");
    // The broken file, and the log capture after it, are in place before the shared store is first
    // asked for, so the warning is caught whichever call loads the file.
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("<plist><dict><key>x")).isOk());
    LogCapture logs;
    auto& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.dictionaryRepresentation()->count(), 0u);
    EXPECT_TRUE(logs.contains("damaged"));
    bool aside = false;
    for (auto& e : std::filesystem::directory_iterator(Paths::preferences())) {
        // rfind with position 0 is a prefix test; the rest of the name after the dash is left
        // open.
        if (e.path().filename().string().rfind("finlive.plist.damaged-", 0) == 0) aside = true;
    }
    EXPECT_TRUE(aside);
    EXPECT_TRUE(d.setObject(Value(1), "k"));
    // This test has no loop to turn, so the change is written directly. It goes to the original
    // path, which the damaged file no longer occupies.
    EXPECT_TRUE(d.writePendingChanges());
    EXPECT_EQ(UserDefaults(path).integerForKey("k"), 1);
}

TEST(UserDefaults, RemovePersistentDomainEmptiesEverything) {
    TestDataDir dir;
    auto& d = UserDefaults::standardUserDefaults();
    ASSERT_TRUE(d.setObject(Value("x"), "UserId"));
    // The change above has not had a loop turn, so removal has to discard pending changes as well,
    // or a later write would bring the file back.
    ASSERT_TRUE(d.removePersistentDomain());
    EXPECT_FALSE(d.hasKey("UserId"));
    EXPECT_FALSE(Files::exists(d.path()));
    EXPECT_FALSE(UserDefaults(d.path()).hasKey("UserId"));
}

TEST(CredentialStore, OwnerOnlyFileThatSurvivesReopening) {
    TestDataDir dir;
    LogCapture logs;
    auto& c = CredentialStore::shared();
    ASSERT_TRUE(c.set("Token", "secret-token-value"));
    ASSERT_TRUE(c.set("LoginToken", "other-secret"));
    struct stat st {};
    ASSERT_EQ(::stat(c.path().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CredentialStore again(c.path());
    EXPECT_EQ(again.get("Token"), "secret-token-value");
    EXPECT_TRUE(again.remove("Token"));
    // The store that removed the key is still open, so remove() itself must have updated the file.
    // A missing key reads as an empty string.
    EXPECT_EQ(CredentialStore(c.path()).get("Token"), "");
    EXPECT_EQ(CredentialStore(c.path()).get("LoginToken"), "other-secret");
    EXPECT_TRUE(again.clear());
    EXPECT_FALSE(Files::exists(c.path()));
    // Both stored values contain this word, so one search shows that neither was logged.
    EXPECT_FALSE(logs.contains("secret"));
}

TEST(Paths, FoldersUnderTheDataDirectory) {
    TestDataDir dir;
    EXPECT_EQ(Paths::dataDir(), dir.path());
    // The test creates none of these folders, so they must already exist by the time their paths
    // are handed out.
    for (auto p : {Paths::documents(), Paths::caches(), Paths::tmp(), Paths::preferences()}) {
        EXPECT_EQ(p.rfind(dir.path(), 0), 0u);
        EXPECT_TRUE(std::filesystem::is_directory(p)) << p;
    }
    EXPECT_EQ(Paths::caches(), dir.path() + "/Library/Caches");
}

TEST(Files, AtomicWriteReplacesContentAndSetsMode) {
    TestDataDir dir;
    std::string path = Paths::join(dir.path(), "f.bin");
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("one")).isOk());
    // Writes the same path again through the Bytes overload, with a mode, so both the content and
    // the permissions of the existing file have to change.
    ASSERT_TRUE(Files::writeAtomically(path, Bytes{'t', 'w', 'o'}, 0600).isOk());
    EXPECT_EQ(toString(Files::readFile(path).value()), "two");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Files::readFile(path + "x").isError());
    // Missing parent folders are not created; the write reports an error instead.
    EXPECT_TRUE(
        Files::writeAtomically(dir.path() + "/no/such/dir/f", std::string_view("x")).isError());
}

// The data folder, its folders and the files the app writes there are the owner's alone,
// whatever the process's umask lets through.
TEST(Files, DataFolderAndItsFilesAreTheOwnersAlone) {
    // With this mask, files and folders created with default modes would be readable by others
    // (0644 and 0755), so the strict modes below must come from the code under test.
    const mode_t savedMask = ::umask(022);
    TestDataDir dir;
    ::chmod(dir.path().c_str(), 0755);  // as an earlier run left it
    // Setting the same folder again must tighten it from 0755 to 0700. The returned previous path
    // can be ignored, since TestDataDir keeps its own for restoring.
    Paths::setDataDir(dir.path());
    const std::string docs = Paths::documents();
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        // A missing file gives 0, which matches none of the expected modes, so it fails the check
        // below.
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    };
    const std::string written = Paths::join(docs, "atomic.bin");
    ASSERT_TRUE(Files::writeAtomically(written, std::string_view("x")).isOk());
    const std::string plist = Paths::join(docs, "list.plist");
    ASSERT_TRUE(PropertyList::writeFile(sample(), plist).isOk());
    const std::string opened = Paths::join(docs, "voice.amr");
    std::FILE* f = Files::openForWriting(opened);
    ASSERT_TRUE(f);
    std::fclose(f);
    const std::string logFile = Paths::join(docs, "app.log");
    ASSERT_TRUE(Log::setFile(logFile));
    ASSERT_TRUE(Log::setFile(""));
    const std::string nested = Paths::join(docs, "a/b");
    // Creates two levels at once; both are checked, as the intermediate folder could otherwise be
    // left with the default mode.
    ASSERT_TRUE(Files::createDirectories(nested));
    // Folders need the execute bit to be entered, hence 0700 against 0600 for files. The files
    // come from four different writers: atomic write, property list, opened stream and log.
    const struct {
        std::string path;
        unsigned mode;
    } cases[] = {
        {dir.path(), 0700},      {docs, 0700},
        {Paths::caches(), 0700}, {Paths::join(docs, "a"), 0700},
        {nested, 0700},          {written, 0600},
        {plist, 0600},           {opened, 0600},
        {logFile, 0600},
    };
    for (const auto& c : cases) EXPECT_EQ(modeOf(c.path), c.mode) << c.path;
    ::umask(savedMask);
}

TEST(Log, AlsoWritesToAFile) {
    TestDataDir dir;
    std::string path = Paths::join(dir.path(), "app.log");
    ASSERT_TRUE(Log::setFile(path));
    {
        // A capture must not keep the line from the file. The inner scope ends it before the file
        // is read.
        LogCapture quiet;
        log("to the file");
    }
    ASSERT_TRUE(Log::setFile(""));
    // The logger adds the newline and nothing else, such as a time or a level.
    EXPECT_EQ(toString(Files::readFile(path).value()), "to the file\n");
}

TEST(Log, CaptureCollectsLines) {
    LogCapture logs;
    log("plain line");
    logf("code %d", 42);
    // Captured lines come in order, already formatted and without the newline that the file gets.
    EXPECT_EQ(logs.lines(), (std::vector<std::string>{"plain line", "code 42"}));
}

}  // namespace
}  // namespace platform
